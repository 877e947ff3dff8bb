/*
 * Fits an encoder's width and height to a size its codec accepts, and rescales the sample aspect
 * ratio so that the displayed shape stays the same.
 */
#include "EncoderSize.h"

#include <array>
#include <climits>
#include <cstdlib>

namespace qv {
namespace {

struct TSize {
  int Width, Height;
};

constexpr std::array<TSize, 2> kH261Sizes{{{176, 144}, {352, 288}}};
constexpr std::array<TSize, 5> kH263Sizes{
    {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}}};

// The grid step for both width and height. A step of 1 leaves the sizes of other codecs unchanged.
int Multiple(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_RV10:
      return 16;
    case AV_CODEC_ID_RV20:
    case AV_CODEC_ID_H263P:
    case AV_CODEC_ID_CINEPAK:
      return 4;
    default:
      return 1;
  }
}

// The largest standard size that fits inside the asked one, else the smallest.
template <std::size_t N>
TSize Standard(const std::array<TSize, N>& sizes, int width, int height) {
  // Both lists run from small to large in both dimensions, so the last entry that fits is the
  // largest one. The front entry covers an asked size below every standard size.
  TSize best = sizes.front();
  for (const TSize& s : sizes)
    if (s.Width <= width && s.Height <= height) best = s;
  return best;
}

// The result is never below one step: 10 with a step of 16 gives 16, and 37 with 16 gives 32.
int RoundDown(int value, int multiple) { return std::max(multiple, value / multiple * multiple); }

}  // namespace

bool FitEncoderSize(AVCodecContext* enc) {
  const int width = enc->width, height = enc->height;
  if (width <= 0 || height <= 0) return false;
  TSize fit{width, height};
  if (enc->codec_id == AV_CODEC_ID_H261) {
    fit = Standard(kH261Sizes, width, height);
  } else if (enc->codec_id == AV_CODEC_ID_H263) {
    fit = Standard(kH263Sizes, width, height);
  } else {
    const int m = Multiple(enc->codec_id);
    fit = {RoundDown(width, m), RoundDown(height, m)};
  }
  if (fit.Width == width && fit.Height == height) return false;
  // The same picture shape on the new grid: sar' = sar x (w x h') / (w' x h).
  AVRational sar = enc->sample_aspect_ratio.num > 0 && enc->sample_aspect_ratio.den > 0
                       ? enc->sample_aspect_ratio
                       : AVRational{1, 1};
  int num = 0, den = 0;
  // Example: 720x576 at 1:1 for H.263 fits to 704x576, so the ratio is 720·576 / (704·576), which
  // reduces to 45:44. Terms are kept at most 255.
  lib::av_reduce(&num, &den, std::int64_t{sar.num} * width * fit.Height,
                 std::int64_t{sar.den} * fit.Width * height, 255);
  enc->sample_aspect_ratio = {num, den};
  enc->width = fit.Width;
  enc->height = fit.Height;
  return true;
}

}  // namespace qv
