/*
 * Moves a frame's picture into the bitmap a frame hook draws on, and back again. ConvertToBitmap
 * copies the picture straight across when it is already in the working format with even size and
 * matching rows; otherwise it scales it into the context's buffer first. It records which path it
 * took in LastConverted and LastWasBuffer, which WriteBackBitmap needs, so a write-back must
 * follow a convert of the same picture and size.
 */
#include "BitmapConvert.h"

#include <algorithm>
#include <cstring>

namespace qv {
namespace {

// sws_getCachedContext frees the old context when it cannot reuse it.
SwsContext* CachedScaler(SwsContextPtr& slot, int width, int height, int from, int to) {
  // release hands the old context to the library, which reuses it or frees it; a null result
  // leaves the slot empty.
  slot.reset(lib::sws_getCachedContext(
      slot.release(), width, height, static_cast<AVPixelFormat>(from), width, height,
      static_cast<AVPixelFormat>(to), TBitmapContext::kScalerFlags, nullptr, nullptr, nullptr));
  return slot.get();
}

}  // namespace

// Copies only the four plane pointers and line sizes, so the picture stays valid only as long as
// the frame's buffers.
TFrameHookPicture PictureOf(const AVFrame* frame) {
  TFrameHookPicture picture{};
  for (int i = 0; i < 4; ++i) {
    picture.data[i] = frame->data[i];
    picture.linesize[i] = frame->linesize[i];
  }
  return picture;
}

bool ConvertToBitmap(TBitmapContext& context, const TFrameHookPicture& picture, int pixFmt,
                     int width, int height) {
  if (width <= 0 || height <= 0) return false;
  context.HasBitmap = true;
  context.Bitmap.SetSize(width, height);

  // A 641-pixel-wide picture, for example, is converted even in the working format, because its
  // width is odd.
  const bool convert = pixFmt != TBitmapContext::kWorkPixFmt || width % 2 != 0 || height % 2 != 0 ||
                       TBitmap::RowSize(width) != picture.linesize[0];
  if (convert) {
    const int size = lib::av_image_get_buffer_size(AV_PIX_FMT_BGR24, width, height, 1);
    if (size < 0) return false;
    // The buffer only grows, so it is reused across frames.
    if (context.Buffer.size() < static_cast<std::size_t>(size)) context.Buffer.resize(size);
    context.BufferPicture = {};
    if (lib::av_image_fill_arrays(context.BufferPicture.data, context.BufferPicture.linesize,
                                  context.Buffer.data(), AV_PIX_FMT_BGR24, width, height, 1) < 0)
      return false;
    SwsContext* sws =
        CachedScaler(context.ToRgb, width, height, pixFmt, TBitmapContext::kWorkPixFmt);
    if (sws == nullptr) return false;
    lib::sws_scale(sws, picture.data, picture.linesize, 0, height, context.BufferPicture.data,
                   context.BufferPicture.linesize);
    context.LastConverted = context.BufferPicture;
    context.LastWasBuffer = true;
  } else {
    context.LastConverted = picture;
    context.LastWasBuffer = false;
  }

  // Each row copies the smaller of the source line size and the bitmap stride, so neither side is
  // overrun.
  const std::size_t row =
      std::min<std::size_t>(context.LastConverted.linesize[0], context.Bitmap.Stride());
  for (int y = 0; y < height; ++y)
    std::memcpy(context.Bitmap.ScanLine(y),
                context.LastConverted.data[0] +
                    static_cast<std::ptrdiff_t>(y) * context.LastConverted.linesize[0],
                row);
  return true;
}

bool WriteBackBitmap(TBitmapContext& context, const TFrameHookPicture& picture, int pixFmt,
                     int width, int height) {
  const TFrameHookPicture& target = context.LastConverted;
  const std::size_t row = std::min<std::size_t>(target.linesize[0], context.Bitmap.Stride());
  for (int y = 0; y < height; ++y)
    std::memcpy(target.data[0] + static_cast<std::ptrdiff_t>(y) * target.linesize[0],
                context.Bitmap.ScanLine(y), row);
  // With a direct copy the target was the frame's own plane, so the frame is already updated.
  if (!context.LastWasBuffer) return true;

  SwsContext* sws =
      CachedScaler(context.FromRgb, width, height, TBitmapContext::kWorkPixFmt, pixFmt);
  if (sws == nullptr) return false;
  lib::sws_scale(sws, target.data, target.linesize, 0, height, picture.data, picture.linesize);
  return true;
}

void ResetBitmapContext(TBitmapContext& context) { context = TBitmapContext{}; }

}  // namespace qv
