// Conversions between the player's YUV pictures and 24-bit bitmaps (hook, CurrentFrame).
#pragma once

#include "runtime/Bitmap.h"
#include "runtime/MediaHeaders.h"

namespace qv {

// A cached scaler with its free function.
class TScaler {
 public:
  TScaler() = default;
  TScaler(const TScaler&) = delete;
  TScaler& operator=(const TScaler&) = delete;
  ~TScaler();
  // The picture scaled into the bitmap's size; false when no scaler could be made.
  bool ToBitmap(const AVFrame* frame, TBitmap& bitmap);
  // The bitmap scaled into the picture (which must be writable); false as above.
  bool FromBitmap(const TBitmap& bitmap, AVFrame* frame);

 private:
  SwsContext* sws_ = nullptr;
};

}  // namespace qv
