// What the encoder reported of the last packet of a stream and the sums over the run:
// written as packets come out of the encoder (Muxing.cpp), read by the progress report.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

struct TEncodeStats {
  int CodedQuality = 0;
  char PictureType = '?';
  std::array<std::uint64_t, 3> Error{};  // PSNR sums
  std::array<std::uint64_t, 3> FrameError{};
};

}  // namespace qv
