#include "FFmpegLogger.h"

#include <cassert>
#include <cinttypes>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "LibraryEntries.h"
#include "LogList.h"
#include "MainThread.h"
#include "Threads.h"

namespace qv {
namespace {

std::atomic<int> gLibraryLevel{32};

std::mutex& LoggerMutex() {
  static std::mutex m;
  return m;
}
// The single logger (guarded by LoggerMutex for creation; read atomically).
std::atomic<TFFLogger*> gLogger{nullptr};
std::unique_ptr<TFFLogger>& OwnerlessLogger() {
  static std::unique_ptr<TFFLogger> logger;
  return logger;
}

// Drops the thread's pending library text when the thread ends.
struct TThreadItemGuard {
  std::uint32_t threadId = 0;
  ~TThreadItemGuard() {
    if (threadId != 0) detail::LogList().Drop(threadId);
  }
};

constexpr size_t kFragmentBufferSize = 2048;

}  // namespace

int LibraryLevel() { return gLibraryLevel.load(); }

TFFLogger::TFFLogger() {
  std::lock_guard lock(LoggerMutex());
  if (gLogger.load() != nullptr)
    throw std::logic_error("Allow creating only one instance of TFFLogger.");
  logLevel_.store(FromLibraryLevel(gLibraryLevel.load()));
  gLogger.store(this);
}

TFFLogger::~TFFLogger() {
  TFFLogger* self = this;
  gLogger.compare_exchange_strong(self, nullptr);
}

void TFFLogger::SetLogLevel(TLogLevel level) {
  if (logLevel_.exchange(level) != level) ApplyLogLevel();
}

void TFFLogger::SetOnLog(TLogEvent handler) {
  std::lock_guard lock(handlerMutex_);
  onLog_ = std::move(handler);
}

bool TFFLogger::HasHandler() const {
  std::lock_guard lock(handlerMutex_);
  return static_cast<bool>(onLog_);
}

void TFFLogger::InstallLogCallback() {
  assert(lib::av_log_set_callback != nullptr && lib::av_log_set_level != nullptr);
  lib::av_log_set_callback(&TFFLogger::LogCallback);
  ApplyLogLevel();
}

void TFFLogger::ApplyLogLevel() {
  if (lib::av_log_set_level == nullptr) return;  // applied by the next InstallLogCallback
  gLibraryLevel.store(ToLibraryLevel(logLevel_.load()));
  lib::av_log_set_level(gLibraryLevel.load());
}

void TFFLogger::SetLogLevelByName(const std::string& name) {
  SetLogLevel(FromLibraryLevel(LibraryLevelFromName(name)));
}

bool TFFLogger::Passes(TLogLevel level) const {
  const TLogLevel current = logLevel_.load();
  return level <= current || (level == llVerbose && current != llQuiet);
}

void TFFLogger::Log(const void* sender, TLogLevel level, const std::string& msg) {
  if (!HasHandler() || !Passes(level)) return;
  Deliver({sender, CurrentThreadId(), level, msg});
}

void TFFLogger::LogFromLibrary(std::uint32_t threadId, int numericLevel, const std::string& msg) {
  // The library and LogCallback have filtered by LibraryLevel already.
  if (!HasHandler()) return;
  Deliver({this, threadId, FromLibraryLevel(numericLevel), msg});
}

// Each delivery carries its own record into the handler, so deliveries from several threads
// can never overwrite one another's contents, and the main thread's own deliveries never wait.
void TFFLogger::Deliver(const TLogRecord& record) {
  auto call = [this, &record] { CallOnLog(record); };
  if (!TriggerEventInMainThread()) {
    call();
  } else if (MainThreadWaitForbidden() && !IsMainThread()) {
    // Inside a lock the main thread may wait for (a library logging in avcodec_open2 under
    // the codec lock): queued in order with every other delivery, never waited for. The
    // handler then runs after the call that logged has returned, so Sender may be gone.
    // A logger freed meanwhile gets nothing.
    PostToMainThread([copy = record] {
      if (TFFLogger* logger = gLogger.load()) logger->CallOnLog(copy);
    });
  } else {
    RunInMainThread(call);
  }
}

void TFFLogger::CallOnLog(const TLogRecord& record) {
  TLogEvent handler;
  {
    std::lock_guard lock(handlerMutex_);
    handler = onLog_;
  }
  if (handler) handler(record.Sender, record.ThreadID, record.Level, record.Msg);
}

namespace {
thread_local std::string gThreadLogLabel;
}  // namespace

void SetThreadLogLabel(std::string label) { gThreadLogLabel = std::move(label); }
const std::string& ThreadLogLabel() { return gThreadLogLabel; }

void TFFLogger::LogCallback(void* ctx, int level, const char* fmt, va_list args) {
  if (level > gLibraryLevel.load()) return;

  std::string prefix;
  if (ctx != nullptr) {
    // The first field of every library object points to its class description.
    const AVClass* cls = nullptr;
    std::memcpy(&cls, ctx, sizeof cls);
    if (cls != nullptr && cls->item_name != nullptr) {
      char head[128];
      const std::string& label = gThreadLogLabel;
      std::snprintf(head, sizeof head, "[%s @ %s%s%0*" PRIXPTR "]", cls->item_name(ctx),
                    label.c_str(), label.empty() ? "" : " ", static_cast<int>(sizeof(void*) * 2),
                    reinterpret_cast<std::uintptr_t>(ctx));
      prefix = head;
    }
  }

  // A fragment longer than the buffer is cut; vsnprintf never writes past it.
  char buffer[kFragmentBufferSize] = {};
  va_list copy;
  va_copy(copy, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  if (lib::vsnprintf != nullptr)
    lib::vsnprintf(buffer, sizeof buffer, fmt, copy);
  else
    std::vsnprintf(buffer, sizeof buffer, fmt, copy);
#pragma GCC diagnostic pop
  va_end(copy);

  static thread_local TThreadItemGuard guard;
  const std::uint32_t tid = CurrentThreadId();
  guard.threadId = tid;
  const std::vector<std::string> lines = detail::LogList().Append(tid, prefix, buffer);
  for (const std::string& line : lines) GetLogger().LogFromLibrary(tid, level, line);
}

TFFLogger& GetLogger() {
  if (TFFLogger* logger = gLogger.load()) return *logger;
  static std::mutex creation;  // the constructor itself takes LoggerMutex
  std::lock_guard lock(creation);
  if (TFFLogger* logger = gLogger.load()) return *logger;
  OwnerlessLogger() = std::make_unique<TFFLogger>();
  return *OwnerlessLogger();
}

}  // namespace qv
