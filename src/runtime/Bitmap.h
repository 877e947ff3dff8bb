// The picture the engine hands to the custom hook and to previews, and the player to its hook: a
// plain top-down 24-bit BGR image. Rows are padded to a multiple of 4 bytes, as the component's
// bitmaps are.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

class TBitmap {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Bytes from one row to the next: Width * 3 rounded up to a multiple of 4.
  int Stride() const { return stride_; }
  static int RowSize(int width) { return (width * 3 + 3) & ~3; }

  // Row Y (0 is the top row), Stride bytes; pixels are B, G, R.
  std::uint8_t* ScanLine(int y) { return pixels_.data() + static_cast<std::size_t>(y) * stride_; }
  const std::uint8_t* ScanLine(int y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * stride_;
  }

  // Gives the bitmap that size; the pixel store only grows.
  void SetSize(int width, int height) {
    width_ = width;
    height_ = height;
    stride_ = RowSize(width);
    const std::size_t need = static_cast<std::size_t>(stride_) * height;
    if (pixels_.size() < need) pixels_.resize(need);
  }

 private:
  int width_ = 0, height_ = 0, stride_ = 0;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace qv
