#include "OptionRecords.h"

#include <cmath>
#include <ctime>
#include <mutex>

namespace qv {

int TimeZoneBiasMinutes() {
  // tzset() and the global 'timezone' are process-wide; serialise our reads.
  static std::mutex m;
  std::lock_guard lock(m);
  tzset();
  return static_cast<int>(timezone / 60);  // seconds west of UTC, standard time
}

std::int64_t StreamInfoTimestampToUnix(double timestamp) {
  return std::llround((timestamp - 25569.0 + TimeZoneBiasMinutes() / 1440.0) * 86400.0);
}

}  // namespace qv
