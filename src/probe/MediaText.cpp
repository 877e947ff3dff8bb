/*
 * Formats times in microseconds and byte counts as text for the report. Both use integer division,
 * so parts are truncated, not rounded.
 */
#include "MediaText.h"

#include <limits>

#include "runtime/StringFormat.h"

namespace qv {

std::string DurationText(std::int64_t microseconds) {
  if (microseconds == std::numeric_limits<std::int64_t>::min()) return "N/A";
  const std::int64_t seconds = microseconds / 1000000;
  const std::int64_t hours = seconds / 3600;
  const std::int64_t minutes = seconds / 60 % 60;
  // Example: 3,723,456,789 µs is 3723 s, shown as 01:02:03.456.
  const std::int64_t millis = microseconds % 1000000 * 1000 / 1000000;
  return Format("%.2lld:%.2lld:%.2lld.%.3lld", static_cast<long long>(hours),
                static_cast<long long>(minutes), static_cast<long long>(seconds % 60),
                static_cast<long long>(millis));
}

std::string FormatFileSize(std::int64_t bytes) {
  constexpr std::int64_t kKiB = 1024;
  constexpr std::int64_t kMiB = kKiB * 1024;
  constexpr std::int64_t kGiB = kMiB * 1024;
  const double value = static_cast<double>(bytes);
  // The comparisons are strict, so exactly 1024 bytes stays "1024 Byte". Example: 1,572,864 bytes
  // gives "1.50 MB".
  if (bytes > kGiB) return Format("%.2f GB", value / static_cast<double>(kGiB));
  if (bytes > kMiB) return Format("%.2f MB", value / static_cast<double>(kMiB));
  if (bytes > kKiB) return Format("%.2f KB", value / static_cast<double>(kKiB));
  return Format("%lld Byte", static_cast<long long>(bytes));
}

}  // namespace qv
