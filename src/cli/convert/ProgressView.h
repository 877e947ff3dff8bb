// The progress display of quorvex-convert: on a terminal one line per running task, redrawn
// in place; otherwise plain lines, one per report.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "component/EncorixEvents.h"

namespace qv::cli {

class TProgressView {
 public:
  TProgressView(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

  // "  3%  00:00:01.20  fps  25  speed 2.31x  clip.avi"
  static std::string LineText(const TProgressInfo& info, double speed, const std::string& name);

  // The task began converting now (its speed counts from here).
  void Started(int taskIndex);
  void Update(const TProgressInfo& info, const std::string& name);
  // The task ended: its line leaves the live block and the text is printed once.
  void Finish(int taskIndex, const std::string& text);
  // A message that must not be drawn over (log lines).
  void Message(const std::string& text);

 private:
  struct TLine {
    std::string Text;
  };
  void Erase();
  void Draw();

  std::FILE* out_;
  bool terminal_;
  std::map<int, TLine> live_;  // running tasks by index
  std::map<int, std::chrono::steady_clock::time_point> started_;
  int drawn_ = 0;              // lines of the live block on screen
};

// "HH:MM:SS.hh" of microseconds.
std::string TimeText(std::int64_t us);

}  // namespace qv::cli
