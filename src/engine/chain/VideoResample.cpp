/*
 * Crops and scales the pictures of one video output. SetUpVideoChain records the encoder's size
 * and format, the bands and the source size. It then chooses a scaler with a reusable temporary
 * frame, or a filter graph that does both steps itself. CropAndScale checks each picture against
 * the recorded cropped size and format. On a change it rebuilds the graph or the scaler with bands
 * rescaled to the new size. It then crops by reference and scales into the temporary frame.
 */
#include "VideoResample.h"

#include <cstdint>
#include <utility>

#include "engine/job/FFmpegException.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/StringFormat.h"

namespace qv {
namespace {

// False when the frame or its buffer cannot be allocated; alignment 0 lets the library choose.
bool AllocTempPicture(TVideoStreamChain& chain) {
  chain.TempPicture.reset(lib::av_frame_alloc());
  if (!chain.TempPicture) return false;
  AVFrame* f = chain.TempPicture.get();
  f->format = chain.EncoderPixFmt;
  f->width = chain.EncoderWidth;
  f->height = chain.EncoderHeight;
  return lib::av_frame_get_buffer(f, 0) >= 0;
}

// Scaling runs on the converting thread, which the decoder and encoder threads wait on: the
// scaler gets slice threads, one per core ("threads" 0).
bool MakeScaler(TVideoStreamChain& chain, int flags) {
  chain.Scaler.reset(lib::sws_alloc_context());
  SwsContext* sws = chain.Scaler.get();
  if (sws == nullptr) return false;
  // The source is the cropped picture, so any change of ResampleWidth, ResampleHeight or
  // ResamplePixFmt needs a new scaler.
  const std::pair<const char*, std::int64_t> options[] = {
      {"srcw", chain.ResampleWidth},
      {"srch", chain.ResampleHeight},
      {"src_format", chain.ResamplePixFmt},
      {"dstw", chain.EncoderWidth},
      {"dsth", chain.EncoderHeight},
      {"dst_format", chain.EncoderPixFmt},
      {"sws_flags", flags},
      {"threads", 0},
  };
  bool ok = true;
  for (const auto& [name, value] : options)
    ok = ok && lib::av_opt_set_int(sws, name, value, 0) >= 0;
  // An unusable context is not kept.
  if (!ok || lib::sws_init_context(sws, nullptr, nullptr) < 0) chain.Scaler.reset();
  return chain.Scaler != nullptr;
}

// A band scaled to the new source size, rounded down to an even number.
int RescaledBand(int band, int size, int originalSize) {
  // A non-positive original size yields band 0 instead of a division by zero.
  if (originalSize <= 0) return 0;
  // Computed in 64 bits, then the lowest bit cleared: band 30 of height 480 on a new height 720
  // gives 21600 / 480 = 45, stored as 44.
  return static_cast<int>(static_cast<std::int64_t>(size) * band / originalSize) & ~1;
}

void RescaleBands(TVideoStreamChain& chain, const AVFrame* picture) {
  if (chain.CropActive) {
    chain.TopBand = RescaledBand(chain.OrigTopBand, picture->height, chain.OriginalHeight);
    chain.BottomBand = RescaledBand(chain.OrigBottomBand, picture->height, chain.OriginalHeight);
    chain.LeftBand = RescaledBand(chain.OrigLeftBand, picture->width, chain.OriginalWidth);
    chain.RightBand = RescaledBand(chain.OrigRightBand, picture->width, chain.OriginalWidth);
  }
}

std::string OpeningFailure(const std::string& reason) {
  return reason.empty() ? std::string("Error opening filters!")
                        : "Error opening filters: " + reason;
}

// A graph built for the old size would crop and scale a picture it was not made for.
void RebuildFilterGraph(TVideoStreamChain& chain, const AVFrame* picture) {
  RescaleBands(chain, picture);
  // Starts from the set-up description, so filters, aspect, frame rate and encoder target stay as
  // built; only the input side changes.
  TFilterGraphSetup g = chain.GraphSetup;
  g.InputWidth = picture->width;
  g.InputHeight = picture->height;
  g.InputPixFmt = picture->format;
  g.CropTop = chain.TopBand;
  g.CropBottom = chain.BottomBand;
  g.CropLeft = chain.LeftBand;
  g.CropRight = chain.RightBand;
  std::string reason;
  int width = 0, height = 0;
  if (!BuildFilterGraph(chain.Filters, g, &width, &height, &reason))
    throw FFmpegException(OpeningFailure(reason));
  // The encoder keeps the size recorded at set-up, so a graph that gives another output size is
  // refused.
  if (width != chain.EncoderWidth || height != chain.EncoderHeight)
    throw FFmpegException(OpeningFailure(
        Format("the filters give %dx%d for a picture of %dx%d, the encoder takes %dx%d", width,
               height, picture->width, picture->height, chain.EncoderWidth, chain.EncoderHeight)));
  // Recording the new cropped size lets later pictures of that size pass CropAndScale's check
  // without another rebuild.
  chain.ResampleWidth = picture->width - chain.LeftBand - chain.RightBand;
  chain.ResampleHeight = picture->height - chain.TopBand - chain.BottomBand;
  chain.ResamplePixFmt = picture->format;
}

void OnSizeChange(TVideoStreamChain& chain, const AVFrame* picture, int scalerFlags) {
  // A source that matched the encoder at set-up has neither TempPicture nor Scaler. For example, a
  // 640x480 source for a 640x480 encoder that turns into 1280x720 needs both now.
  if (!chain.ResampleNeeded) {
    // Set up without a scaler: the encoder still wants its size, so start scaling now.
    chain.ResampleNeeded = true;
    if (!AllocTempPicture(chain))
      throw FFmpegException("Cannot allocate temp picture, check pix fmt");
  }
  RescaleBands(chain, picture);
  chain.ResampleWidth = picture->width - chain.LeftBand - chain.RightBand;
  chain.ResampleHeight = picture->height - chain.TopBand - chain.BottomBand;
  chain.ResamplePixFmt = picture->format;
  if (!MakeScaler(chain, scalerFlags)) throw FFmpegException("Cannot get resampling context");
}

}  // namespace

void SetUpVideoChain(TVideoStreamChain& chain, const TVideoChainSetup& setup,
                     AVCodecContext* encoder) {
  chain.EncoderWidth = encoder->width;
  chain.EncoderHeight = encoder->height;
  chain.EncoderPixFmt = encoder->pix_fmt;
  // 720x576 with top and bottom bands of 72 gives 720x432; resampling is needed unless the encoder
  // takes exactly 720x432 in the source format.
  const int croppedWidth = setup.InputWidth - setup.CropLeft - setup.CropRight;
  const int croppedHeight = setup.InputHeight - setup.CropTop - setup.CropBottom;
  chain.CropActive =
      setup.CropTop != 0 || setup.CropBottom != 0 || setup.CropLeft != 0 || setup.CropRight != 0;
  chain.ResampleNeeded = croppedWidth != encoder->width || croppedHeight != encoder->height ||
                         setup.InputPixFmt != encoder->pix_fmt;
  if (chain.CropActive) {
    // Orig* keep the set-up bands, so each rescale starts from them and not from an already
    // rounded value.
    chain.TopBand = chain.OrigTopBand = setup.CropTop;
    chain.BottomBand = chain.OrigBottomBand = setup.CropBottom;
    chain.LeftBand = chain.OrigLeftBand = setup.CropLeft;
    chain.RightBand = chain.OrigRightBand = setup.CropRight;
  }
  chain.OriginalWidth = setup.InputWidth;
  chain.OriginalHeight = setup.InputHeight;
  chain.ResampleWidth = croppedWidth;
  chain.ResampleHeight = croppedHeight;
  chain.ResamplePixFmt = setup.InputPixFmt;
  chain.UseFilterGraph = !setup.VideoFilters.empty();

  if (chain.ResampleNeeded) {
    // The graph crops and scales by itself.
    if (!chain.UseFilterGraph) {
      if (!AllocTempPicture(chain))
        throw FFmpegException("Cannot allocate temp picture, check pix fmt");
      if (!MakeScaler(chain, setup.ScalerFlags))
        throw FFmpegException("Cannot get resampling context");
    }
    // The encoder then gets no raw sample depth copied from the source.
    encoder->bits_per_raw_sample = 0;
  }

  if (chain.UseFilterGraph) {
    TFilterGraphSetup g;
    g.InputWidth = setup.InputWidth;
    g.InputHeight = setup.InputHeight;
    g.InputPixFmt = setup.InputPixFmt;
    g.SampleAspect = setup.SampleAspect;
    g.FrameRate = setup.FrameRate;
    g.CropActive = chain.CropActive;
    g.CropTop = setup.CropTop;
    g.CropBottom = setup.CropBottom;
    g.CropLeft = setup.CropLeft;
    g.CropRight = setup.CropRight;
    g.EncoderWidth = encoder->width;
    g.EncoderHeight = encoder->height;
    g.EncoderPixFmt = encoder->pix_fmt;
    g.ScalerFlags = setup.ScalerFlags;
    g.Filters = setup.VideoFilters;
    std::string reason;
    int width = 0, height = 0;
    if (!BuildFilterGraph(chain.Filters, g, &width, &height, &reason))
      throw FFmpegException(OpeningFailure(reason));
    chain.GraphSetup = std::move(g);
    // The graph's output size replaces the size the encoder was given.
    encoder->width = chain.EncoderWidth = width;
    encoder->height = chain.EncoderHeight = height;
  }
}

AVFrame* CropAndScale(TVideoStreamChain& chain, AVFrame* picture, const TPictureSource& source,
                      int scalerFlags, bool exitOnError) {
  // The check uses the current bands, so after a rescale pictures of the new size pass.
  if (picture->width - chain.LeftBand - chain.RightBand != chain.ResampleWidth ||
      picture->height - chain.TopBand - chain.BottomBand != chain.ResampleHeight ||
      picture->format != chain.ResamplePixFmt) {
    const char* name = lib::av_get_pix_fmt_name(static_cast<AVPixelFormat>(picture->format));
    GetLogger().Log(source.LogSender, llQuiet,
                    "Input Stream #%d.%d frame size changed to %dx%d, %s", source.FileIndex,
                    source.StreamIndex, picture->width, picture->height, name ? name : "none");
    if (chain.UseFilterGraph) {
      RebuildFilterGraph(chain, picture);
    } else {
      OnSizeChange(chain, picture, scalerFlags);
    }
  }
  if (chain.UseFilterGraph) return picture;

  AVFrame* result = picture;
  if (chain.CropActive) {
    // Cropped is allocated once and reused; each call drops its previous reference before
    // referencing the new picture.
    if (!chain.Cropped) chain.Cropped.reset(lib::av_frame_alloc());
    AVFrame* cropped = chain.Cropped.get();
    if (cropped != nullptr) lib::av_frame_unref(cropped);
    if (cropped == nullptr || lib::av_frame_ref(cropped, picture) < 0) {
      if (exitOnError) throw FFmpegException("error cropping picture");
      GetLogger().Log(source.LogSender, llError, "error cropping picture");
      return nullptr;
    }
    // Cropping adjusts the reference's data pointers and size without copying pixels; unaligned
    // cropping keeps the exact bands.
    cropped->crop_top = chain.TopBand;
    cropped->crop_bottom = chain.BottomBand;
    cropped->crop_left = chain.LeftBand;
    cropped->crop_right = chain.RightBand;
    if (lib::av_frame_apply_cropping(cropped, AV_FRAME_CROP_UNALIGNED) < 0) {
      lib::av_frame_unref(cropped);
      if (exitOnError) throw FFmpegException("error cropping picture");
      GetLogger().Log(source.LogSender, llError, "error cropping picture");
      return nullptr;
    }
    result = cropped;
  }
  if (!chain.ResampleNeeded) return result;

  AVFrame* temp = chain.TempPicture.get();
  // An encoder may still hold the previous picture: never draw over it.
  if (!lib::av_frame_is_writable(temp)) {
    // A fresh buffer of the encoder's format and size replaces the shared one, which its other
    // holder keeps.
    lib::av_frame_unref(temp);
    temp->format = chain.EncoderPixFmt;
    temp->width = chain.EncoderWidth;
    temp->height = chain.EncoderHeight;
    if (lib::av_frame_get_buffer(temp, 0) < 0)
      throw FFmpegException("Cannot allocate temp picture, check pix fmt");
  }
  // The frame API is the one that uses the scaler's slice threads.
  if (lib::sws_scale_frame(chain.Scaler.get(), temp, result) < 0) {
    if (exitOnError) throw FFmpegException("error scaling picture");
    GetLogger().Log(source.LogSender, llError, "error scaling picture");
    return nullptr;
  }
  // The scaled picture takes the source picture's timestamps and other properties.
  lib::av_frame_copy_props(temp, picture);
  return temp;
}

}  // namespace qv
