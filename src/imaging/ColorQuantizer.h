// Median-cut colour quantisation for the GIF writer: a palette of at most 256 colours made for
// one picture, and each pixel's index into it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/ImageView.h"

namespace qv::imaging {

struct TPalettedImage {
  std::vector<std::array<std::uint8_t, 3>> palette;  // R, G, B; 1 to 256 entries
  std::vector<std::uint8_t> indices;                 // width * height, top-down
};

// A picture with at most `maxColors` distinct colours keeps them exactly; otherwise the colours
// are split by median cut over a 15-bit histogram, each palette entry being the mean of the
// pixels of its box, and every pixel takes the nearest entry.
TPalettedImage Quantize(const TImageView& image, int maxColors = 256);

}  // namespace qv::imaging
