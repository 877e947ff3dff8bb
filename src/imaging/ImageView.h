// A read-only view of a 24-bit picture as the snapshot writers take it: top-down rows of
// B, G, R bytes, `stride` bytes apart (the layout of the player's and engine's bitmaps).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::imaging {

struct TImageView {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes from one row to the next, at least width * 3
  const std::uint8_t* pixels = nullptr;

  const std::uint8_t* Row(int y) const { return pixels + static_cast<std::size_t>(y) * stride; }
  bool Valid() const {
    return pixels != nullptr && width > 0 && height > 0 && stride >= width * 3 && width <= 65535 &&
           height <= 65535;
  }
};

// Each writer returns true when the whole file was written; otherwise false with the reason in
// *error, and no file of that name is left behind.
using WriteFn = bool (*)(const TImageView& image, const std::string& path, std::string* error);

}  // namespace qv::imaging
