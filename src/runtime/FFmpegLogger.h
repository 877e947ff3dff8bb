// The single logger: media-library messages (reassembled per thread into whole lines, with
// the "[name @ address]" prefix of the library object) and the program's own messages, both
// delivered to OnLog, by default on the main thread.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "FFBaseComponent.h"
#include "LogLevel.h"
#include "StringFormat.h"

namespace qv {

using TLogEvent = std::function<void(const void* sender, std::uint32_t threadId, TLogLevel level,
                                     const std::string& msg)>;

// The level last given to the library (initially 32).
int LibraryLevel();

// Names the calling thread's task in the prefix of library lines ("[libx264 @ task 1 0x...]")
// while several tasks run at once; empty (the default) keeps the plain prefix.
void SetThreadLogLabel(std::string label);
const std::string& ThreadLogLabel();

class TFFLogger : public TFFBaseComponent {
 public:
  // Throws std::logic_error("Allow creating only one instance of TFFLogger.") when a logger
  // exists already.
  TFFLogger();
  ~TFFLogger() override;

  TLogLevel LogLevel() const { return logLevel_.load(); }
  void SetLogLevel(TLogLevel level);
  bool TriggerEventInMainThread() const { return triggerInMainThread_.load(); }
  void SetTriggerEventInMainThread(bool value) { triggerInMainThread_.store(value); }
  void SetOnLog(TLogEvent handler);

  // Needs the utility library bound; installs LogCallback and applies the level.
  void InstallLogCallback();
  void ApplyLogLevel();
  // Throws std::invalid_argument for a text that is neither a level name nor an integer.
  void SetLogLevelByName(const std::string& name);

  void Log(const void* sender, TLogLevel level, const std::string& msg);
  // printf-style; formats only when the message passes the level test.
  template <typename... Args>
  requires(sizeof...(Args) > 0) void Log(const void* sender, TLogLevel level, const char* fmt,
                                         Args... args) {
    if (!Passes(level) || !HasHandler()) return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    Log(sender, level, Format(fmt, args...));
#pragma GCC diagnostic pop
  }

  void LogFromLibrary(std::uint32_t threadId, int numericLevel, const std::string& msg);

  // The callback given to the media library.
  static void LogCallback(void* ctx, int level, const char* fmt, va_list args);

 private:
  struct TLogRecord {
    const void* Sender;
    std::uint32_t ThreadID;
    TLogLevel Level;
    std::string Msg;
  };
  bool Passes(TLogLevel level) const;
  bool HasHandler() const;
  void Deliver(const TLogRecord& record);
  void CallOnLog(const TLogRecord& record);

  std::atomic<TLogLevel> logLevel_;
  std::atomic<bool> triggerInMainThread_{true};
  mutable std::mutex handlerMutex_;  // guards onLog_
  TLogEvent onLog_;
};

// The single logger; creates an ownerless one when none exists.
TFFLogger& GetLogger();

}  // namespace qv
