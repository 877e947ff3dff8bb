/*
 * Wraps one cached swscale context that converts pictures to and from 24-bit BGR bitmaps with
 * bicubic scaling. Each call passes the old context to sws_getCachedContext, which reuses it while
 * sizes and formats match and rebuilds it otherwise.
 */
#include "PictureConvert.h"

#include "runtime/LibraryEntries.h"

namespace qv {

TScaler::~TScaler() { lib::sws_freeContext(sws_); }

bool TScaler::ToBitmap(const AVFrame* frame, TBitmap& bitmap) {
  sws_ = lib::sws_getCachedContext(
      sws_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), bitmap.Width(),
      bitmap.Height(), AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!sws_) return false;
  // A packed BGR bitmap has a single plane, so only the first pointer and stride are set.
  std::uint8_t* dst[4] = {bitmap.ScanLine(0), nullptr, nullptr, nullptr};
  int dstStride[4] = {bitmap.Stride(), 0, 0, 0};
  // sws_scale returns the output slice height, so a positive value means rows were written.
  return lib::sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, dst, dstStride) > 0;
}

bool TScaler::FromBitmap(const TBitmap& bitmap, AVFrame* frame) {
  sws_ = lib::sws_getCachedContext(
      sws_, bitmap.Width(), bitmap.Height(), AV_PIX_FMT_BGR24, frame->width, frame->height,
      static_cast<AVPixelFormat>(frame->format), SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!sws_) return false;
  const std::uint8_t* src[4] = {bitmap.ScanLine(0), nullptr, nullptr, nullptr};
  int srcStride[4] = {bitmap.Stride(), 0, 0, 0};
  return lib::sws_scale(sws_, src, srcStride, 0, bitmap.Height(), frame->data, frame->linesize) > 0;
}

}  // namespace qv
