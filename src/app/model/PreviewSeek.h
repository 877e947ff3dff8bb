// The preview's seek bar as a time in the file.
#pragma once

#include <cstdint>

namespace qv::app {

// duration × position ÷ maximum in 64 bits (microseconds); 0 for a bar without a range.
inline std::int64_t SeekBarTarget(std::int64_t duration, int position, int maximum) {
  if (maximum <= 0) return 0;
  return duration * position / maximum;
}

}  // namespace qv::app
