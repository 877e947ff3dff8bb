// The progress display of quorvex-convert: on a terminal one line per running task, fitted
// to its width and redrawn in place; otherwise plain lines, one per report; nothing when
// quiet. Optionally one JSON object per report on another stream, for scripts.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "component/EncorixEvents.h"

namespace qv::cli {

enum class TProgressMode {
  Terminal,  // redrawn in place with escape codes
  Lines,     // a pipe, a file or a dumb terminal: a plain line per report
  Quiet,     // no progress (results and errors still go out)
};

// Terminal when `out` is a terminal whose TERM is set and not "dumb", Lines otherwise.
TProgressMode ModeOf(std::FILE* out);
// The terminal's width in columns, 80 when it cannot be told.
int TerminalColumns(std::FILE* out);
// Columns a UTF-8 text takes on a terminal: wide East Asian characters count two, combining
// marks none; a stray byte counts one.
int DisplayWidth(const std::string& text);
// Head and name within `columns` columns; a cut keeps the head and the end of the name (a
// file's own name) behind "…".
std::string FitToColumns(const std::string& head, const std::string& name, int columns);

class TProgressView {
 public:
  // `json`: where the JSON reports go (null: none). `columns`: 0 asks the terminal each time.
  TProgressView(std::FILE* out, TProgressMode mode, std::FILE* json = nullptr, int columns = 0)
      : out_(out), json_(json), mode_(mode), columns_(columns) {}

  // "[1]  50%  00:00:01.50  fps  25  speed 2.50x  ETA 00:00:01  a.avi"; fps < 0 and
  // speed <= 0 leave their fields out, an unknown total gives "?" and no ETA.
  static std::string LineText(int number, const TProgressInfo& info, double fps, double speed,
                              double etaSeconds, const std::string& name);
  static std::vector<std::string> Fields(int number, const TProgressInfo& info, double fps,
                                         double speed, double etaSeconds);
  // The fields and the name within `columns`: the last fields go first, then the name is cut.
  static std::string FitLine(const std::vector<std::string>& fields, const std::string& name,
                             int columns);

  // --no-progress: results and the summary only.
  void SetProgressLines(bool on) { progressLines_ = on; }
  // The task began converting now (its speed counts from here).
  void Started(int taskIndex, const std::string& input, const std::string& output);
  void Update(const TProgressInfo& info);
  // The task ended in `state` ("done", "failed", "stopped"): its line leaves the live block
  // and `text` is printed once (not when quiet).
  void Finish(int taskIndex, const std::string& state, const std::string& text);
  // An input left out (its output exists).
  void Skipped(const std::string& input, const std::string& output);
  // A message that must not be drawn over (log lines); printed even when quiet.
  void Message(const std::string& text);
  // "done 3, failed 1, skipped 0 in 00:00:12.40, speed 2.50x" (media time written per second).
  void Summary(int done, int failed, int skipped);

 private:
  struct TTask {
    std::string Input, Output;
    std::vector<std::string> Fields;  // of the last report
    std::chrono::steady_clock::time_point Start;
    std::int64_t OutputTime = 0;
    bool Live = false;
  };
  void Erase();
  void Draw();
  void Json(int taskIndex, const TTask& task, const TProgressInfo* info, double fps, double speed,
            const std::string& state);

  std::FILE* out_;
  std::FILE* json_;
  TProgressMode mode_;
  int columns_;
  bool progressLines_ = true;
  std::map<int, TTask> tasks_;  // by index
  std::chrono::steady_clock::time_point runStart_ = std::chrono::steady_clock::now();
  int drawn_ = 0;  // lines of the live block on screen
};

// "HH:MM:SS.hh" of microseconds.
std::string TimeText(std::int64_t us);
// A JSON string literal of a text (quotes, backslashes and control characters escaped).
std::string JsonString(const std::string& text);

}  // namespace qv::cli
