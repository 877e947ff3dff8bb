// The texts and numbers a run shows in the file list, and the run selectors' meanings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/job/ThreadPriority.h"

namespace qv::app {

// Row states (column "状态").
inline constexpr const char* kRowReady = "准备";
inline constexpr const char* kRowConverting = "转换中...";
inline constexpr const char* kRowPaused = "暂停";
inline constexpr const char* kRowStopped = "停止";
inline constexpr const char* kRowDone = "完成";

// The progress cell's percent: outputTime x 100 div totalDuration in 64-bit arithmetic, not
// limited to 100; nothing when the duration is unknown (0 or less).
std::optional<std::int64_t> ProgressPercent(std::int64_t outputTimeUs,
                                            std::int64_t totalDurationUs);
// Column "当前时间" during a run: whole seconds and "   (秒)".
std::string ElapsedSecondsText(std::int64_t outputTimeUs);

// The CPU-usage selector ("闲置时进行", "CPU占用最低", "CPU占用一般", "正常转换").
TThreadPriority PriorityForCpuUsage(int selectorIndex);
// Files converted at once: the concurrency selector's index + 1, at most the number of rows.
int ConcurrentFiles(int selectorIndex, int rowCount);

// Beyond the design: the time a task still needs, from how fast its output time grew while
// it was running (pauses are not counted). Shown only after a few seconds of running, when the
// rate has settled.
class RemainingTimeEstimate {
 public:
  static constexpr std::int64_t kSettleMs = 3000;

  // A progress report at wall time nowMs.
  void Report(std::int64_t nowMs, std::int64_t outputTimeUs, std::int64_t totalDurationUs);
  void Pause(std::int64_t nowMs);
  void Resume(std::int64_t nowMs);
  // Seconds left, when known.
  std::optional<std::int64_t> RemainingSeconds() const;

 private:
  std::int64_t startMs_ = -1;
  std::int64_t pausedSinceMs_ = -1;
  std::int64_t pausedTotalMs_ = 0;
  std::int64_t runningMs_ = 0;
  std::int64_t outputTimeUs_ = 0;
  std::int64_t totalDurationUs_ = 0;
};

// "剩余 1:05" / "剩余 1:02:03".
std::string RemainingText(std::int64_t seconds);

}  // namespace qv::app
