/*
 * Turns a run's raw progress into the file list's cells and estimates. Percentages and seconds
 * come from output times in microseconds, and thread priority and concurrency come from selector
 * indexes. RemainingTimeEstimate is fed by Report, Pause and Resume in wall-clock milliseconds.
 * RemainingSeconds reads only the state the last Report left, and RemainingText formats its
 * result.
 */
#include "app/model/RunTexts.h"

#include <algorithm>
#include <cstdio>

namespace qv::app {

std::optional<std::int64_t> ProgressPercent(std::int64_t outputTimeUs,
                                            std::int64_t totalDurationUs) {
  if (totalDurationUs <= 0) return std::nullopt;
  // Output times run far below INT64_MAX / 100 (that would be 2900 years of media).
  if (outputTimeUs > INT64_MAX / 100 || outputTimeUs < INT64_MIN / 100) return std::nullopt;
  // Example: 45,000,000 µs of 90,000,000 gives 50. Integer division truncates, so 99.9 percent
  // shows as 99.
  return outputTimeUs * 100 / totalDurationUs;
}

std::string ElapsedSecondsText(std::int64_t outputTimeUs) {
  return std::to_string(outputTimeUs / 1000000) + "   (秒)";
}

TThreadPriority PriorityForCpuUsage(int selectorIndex) {
  // Index 3 and any index outside 0..2, negative ones included, run at normal priority.
  switch (selectorIndex) {
    case 0:
      return tpIdle;
    case 1:
      return tpLowest;
    case 2:
      return tpLower;
    default:
      return tpNormal;
  }
}

int ConcurrentFiles(int selectorIndex, int rowCount) {
  // Index 3 with 2 rows gives min(4, 2) = 2. An index above 9 counts as 9, so at most 10 files run
  // at once, and a negative row count gives 0.
  return std::min(std::clamp(selectorIndex, 0, 9) + 1, std::max(rowCount, 0));
}

void RemainingTimeEstimate::Report(std::int64_t nowMs, std::int64_t outputTimeUs,
                                   std::int64_t totalDurationUs) {
  // The first report fixes the start. A Pause before any report is ignored because startMs_ is
  // still -1.
  if (startMs_ < 0) startMs_ = nowMs;
  if (pausedSinceMs_ >= 0) Resume(nowMs);  // a report means the task runs again
  // Running time leaves out every finished pause: start 0, paused from 2000 to 5000, report at
  // 10000 gives 7000.
  runningMs_ = nowMs - startMs_ - pausedTotalMs_;
  outputTimeUs_ = outputTimeUs;
  totalDurationUs_ = totalDurationUs;
}

void RemainingTimeEstimate::Pause(std::int64_t nowMs) {
  if (startMs_ >= 0 && pausedSinceMs_ < 0) pausedSinceMs_ = nowMs;
}

void RemainingTimeEstimate::Resume(std::int64_t nowMs) {
  if (pausedSinceMs_ < 0) return;
  pausedTotalMs_ += nowMs - pausedSinceMs_;
  pausedSinceMs_ = -1;
}

std::optional<std::int64_t> RemainingTimeEstimate::RemainingSeconds() const {
  if (runningMs_ < kSettleMs || outputTimeUs_ <= 0 || totalDurationUs_ <= 0) return std::nullopt;
  const std::int64_t leftUs = std::max<std::int64_t>(totalDurationUs_ - outputTimeUs_, 0);
  // Wall milliseconds per output microsecond so far, applied to what is left; rounded up.
  const double leftMs = static_cast<double>(leftUs) * static_cast<double>(runningMs_) /
                        static_cast<double>(outputTimeUs_);
  // Example: 30 s of output left after 10 s of output in 5000 ms gives 15000 ms, shown as 15;
  // 15001 ms would give 16.
  return static_cast<std::int64_t>((leftMs + 999.0) / 1000.0);
}

std::string RemainingText(std::int64_t seconds) {
  char text[64];
  // 3725 seconds gives 1:02:05. Below an hour only minutes and seconds appear, so 125 gives 2:05.
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "剩余 %lld:%02lld:%02lld",
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "剩余 %lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

}  // namespace qv::app
