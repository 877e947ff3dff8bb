// A bitmap context: turns a picture of any pixel format into the engine's BGR24 bitmap and,
// for the custom hook, the bitmap back into the picture. The job keeps one for the custom
// hook and one for the previews; buffers only grow and the scalers are cached.
#pragma once

#include <cstdint>
#include <vector>

#include "FrameHookAbi.h"
#include "runtime/Bitmap.h"
#include "runtime/LibraryPtr.h"

namespace qv {

struct TBitmapContext {
  static constexpr int kWorkPixFmt = AV_PIX_FMT_BGR24;
  static constexpr int kBitsPerPixel = 24;
  static constexpr int kScalerFlags = SWS_BICUBIC;

  TBitmap Bitmap;
  bool HasBitmap = false;            // created on first use
  std::vector<std::uint8_t> Buffer;  // conversion buffer (BGR24, packed rows)
  TFrameHookPicture BufferPicture{};
  // The picture last converted: the caller's picture, or BufferPicture.
  TFrameHookPicture LastConverted{};
  bool LastWasBuffer = false;
  SwsContextPtr ToRgb, FromRgb;
};

// Fills Context.Bitmap from the picture; false when no scaler can be made for the format.
// The picture is only read.
bool ConvertToBitmap(TBitmapContext& context, const TFrameHookPicture& picture, int pixFmt,
                     int width, int height);
// Copies Context.Bitmap back into the picture last converted and, when that was the
// conversion buffer, converts it into Picture (same size, format PixFmt); false when no
// scaler can be made.
bool WriteBackBitmap(TBitmapContext& context, const TFrameHookPicture& picture, int pixFmt,
                     int width, int height);
// Frees the bitmap, the buffer and the scalers.
void ResetBitmapContext(TBitmapContext& context);

// The first four planes of a frame.
TFrameHookPicture PictureOf(const AVFrame* frame);

}  // namespace qv
