// Video options.
#include <cstdlib>

#include "OptionValues.h"
#include "engine/job/CustomFFmpeg.h"
#include "runtime/FFmpegLogger.h"

namespace qv {
namespace {

using J = TCustomFFmpeg;
using S = const std::string&;

// Thrown by SetCropBand when a vertical band would use up the whole pending height.
constexpr const char* kVerticalCrop =
    "Vertical crop dimensions are outside the range of the original image.\n"
    "Remember to crop first and scale second.";
constexpr const char* kHorizontalCrop =
    "Horizontal crop dimensions are outside the range of the original image.\n"
    "Remember to crop first and scale second.";

// Four characters, the first in the lowest byte.
std::uint32_t CodecTag(const std::string& value, const char* kind) {
  // The four characters are packed with the first in the lowest byte, so "ABCD" becomes
  // 0x44434241. Any other length throws, and the message names the stream kind.
  if (value.size() != 4) throw FFmpegException(Format("%s tag parameter must be 4 chars", kind));
  // Each char passes through unsigned char first, so bytes above 0x7F are not sign-extended into
  // the upper bits.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(value[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(value[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(value[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(value[3])) << 24;
}

}  // namespace

void TCustomFFmpeg::SetBitrateOption(const std::string& name, const std::string& value,
                                     THolderType holder) {
  // The value goes to SetOptionDefault first. If that refuses it, or no codec holders exist yet,
  // no check follows.
  if (!SetOptionDefault(name, value) || !holders_) return;
  std::int64_t bitrate = 0;
  // The stored "b" is read back from the holder's codec context, whichever of b or vb was given.
  // Anything under 1000 is taken as a kbit/s slip, so "-b 64" warns.
  if (lib::av_opt_get_int(holders_->Codec(holder), "b", 0, &bitrate) >= 0 && bitrate < 1000)
    GetLogger().Log(
        this, llWarning,
        "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s");
}

void TCustomFFmpeg::SetFrameSize(const std::string& text) {
  RequireLibraries();
  int w = 0, h = 0;
  // The parsed sizes are only stored, with no range check here.
  if (!ParseFrameSize(text, &w, &h)) throw FFmpegException("Incorrect frame size");
  SetFrameSize(w, h);
}

void TCustomFFmpeg::SetFrameSize(int width, int height) {
  pending_.FrameWidth = width;
  pending_.FrameHeight = height;
}

void TCustomFFmpeg::SetFrameRate(const std::string& text) {
  RequireLibraries();
  AVRational rate{0, 0};
  // The library accepts both numbers and abbreviations: "25" gives 25/1 and "ntsc" gives
  // 30000/1001.
  if (lib::av_parse_video_rate(&rate, text.c_str()) < 0)
    throw FFmpegException("Incorrect frame rate");
  pending_.FrameRate = {rate.num, rate.den};
}

void TCustomFFmpeg::SetFrameAspectRatio(const std::string& text) {
  double ratio = 0;
  // "16:9" is read as two integers, giving about 1.778, while "1.5" is read as a real. A zero or
  // negative denominator turns the ratio into 0, which the check below refuses.
  const auto colon = text.find(':');
  if (colon != std::string::npos) {
    const int n = IntegerValue(text.substr(0, colon));
    const int d = IntegerValue(text.substr(colon + 1));
    ratio = d > 0 ? static_cast<double>(n) / d : 0;
  } else {
    ratio = RealValue(text);
  }
  // A negative ratio is as meaningless as 0.
  if (!(ratio > 0)) throw FFmpegException("Incorrect aspect ratio specification.");
  pending_.FrameAspectRatio = static_cast<float>(ratio);
}

void TCustomFFmpeg::SetCropBand(int band, int* store, int* dimension, bool vertical) {
  // A zero or negative band is ignored and leaves earlier crops intact.
  if (band <= 0) return;
  // The band is checked against the pending dimension as already reduced by earlier crops, so the
  // frame size must be set first. While FrameHeight is still 0, any positive band throws. With a
  // height of 576, a croptop of 16 leaves 560, after which a cropbottom of 560 throws.
  if (band >= *dimension) throw FFmpegException(vertical ? kVerticalCrop : kHorizontalCrop);
  GetLogger().Log(this, llWarning, "CropXXX is deprecated in favor of the crop avfilter");
  *store = band;
  *dimension -= band;
}

// Top and bottom reduce the height, and left and right the width. Each band keeps its own field
// but shares that dimension.
void TCustomFFmpeg::SetCropTop(int band) {
  SetCropBand(band, &pending_.CropTop, &pending_.FrameHeight, true);
}
void TCustomFFmpeg::SetCropBottom(int band) {
  SetCropBand(band, &pending_.CropBottom, &pending_.FrameHeight, true);
}
void TCustomFFmpeg::SetCropLeft(int band) {
  SetCropBand(band, &pending_.CropLeft, &pending_.FrameWidth, false);
}
void TCustomFFmpeg::SetCropRight(int band) {
  SetCropBand(band, &pending_.CropRight, &pending_.FrameWidth, false);
}

void TCustomFFmpeg::SetCodecName(const std::string& name, std::string* codec, bool* streamCopy) {
  // The codec name is cleared on both paths. "copy" therefore leaves an empty name and the
  // stream-copy flag raised; any other name is stored as given.
  codec->clear();
  if (name == "copy")
    *streamCopy = true;
  else
    *codec = name;
}

void TCustomFFmpeg::SetVideoCodec(const std::string& name) {
  SetCodecName(name, &pending_.VideoCodecName, &pending_.VideoStreamCopy);
}

void TCustomFFmpeg::SetVideoTag(const std::string& tag) {
  pending_.VideoCodecTag = CodecTag(tag, "video");
}
void TCustomFFmpeg::SetAudioTag(const std::string& tag) {
  pending_.AudioCodecTag = CodecTag(tag, "audio");
}
void TCustomFFmpeg::SetSubtitleTag(const std::string& tag) {
  pending_.SubtitleCodecTag = CodecTag(tag, "subtitle");
}

void TCustomFFmpeg::SetVideoFilters(const std::string& filters) {
  // An empty list leaves earlier filters in place. vf and vfilters both land here, and the later
  // one replaces the earlier.
  if (!filters.empty()) pending_.VideoFilters = filters;
}

void TCustomFFmpeg::SetPixelFormat(const std::string& value) {
  // "list" only logs a table of name, component count and bits per pixel for every descriptor the
  // library iterates. It then returns without setting a format.
  if (value == "list") {
    GetLogger().Log(this, llInfo, "%s",
                    TrimText(Format("%-11s %7s %10s", "name", "nb_components", "nb_bits")).c_str());
    for (const AVPixFmtDescriptor* d = lib::av_pix_fmt_desc_next(nullptr); d != nullptr;
         d = lib::av_pix_fmt_desc_next(d))
      GetLogger().Log(this, llInfo, "%s",
                      TrimText(Format("%-11s %7d %10d", d->name, d->nb_components,
                                      lib::av_get_bits_per_pixel(d)))
                          .c_str());
    return;
  }
  // Names are resolved by the library. An unknown name throws instead of keeping the previous
  // format.
  const AVPixelFormat format = lib::av_get_pix_fmt(value.c_str());
  if (format == AV_PIX_FMT_NONE)
    throw FFmpegException(Format("Unknown pixel format requested: %s", value.c_str()));
  pending_.FramePixFmt = format;
}

void TCustomFFmpeg::SetMatrix(const std::string& value, std::optional<TQuantMatrix>* matrix) {
  // The optional is created on first use and zeroed every time, so no coefficient from an earlier
  // matrix survives.
  if (!*matrix) *matrix = TQuantMatrix{};
  (*matrix)->fill(0);
  const char* p = value.c_str();
  // Exactly 64 comma-separated coefficients are read with atoi and cast to 16 bits. Fewer throw,
  // naming the index of the last one read. Anything after the 64th is ignored, and non-numeric
  // text becomes 0.
  for (int i = 0;; ++i) {
    (**matrix)[i] = static_cast<std::uint16_t>(std::atoi(p));
    // Breaking before the search means the 64th value needs no comma after it.
    if (i == 63) break;
    p = std::strchr(p, ',');
    if (p == nullptr)
      throw FFmpegException(Format("Syntax error in matrix \"%s\" at coeff %d", value.c_str(), i));
    ++p;
  }
}

void TCustomFFmpeg::SetStreamId(const std::string& option, const std::string& value) {
  const auto colon = value.find(':');
  // There must be text on both sides of the colon. "1:100" maps stream 1 to id 100, while "1",
  // ":100" and "1:" throw.
  if (colon == std::string::npos || colon == 0 || colon + 1 == value.size())
    throw FFmpegException(
        Format("Invalid value \"%s\" for option \"%s\", required syntax is \"index:value\"",
               value.c_str(), option.c_str()));
  const int index = IntegerValue(value.substr(0, colon));
  const int id = IntegerValue(value.substr(colon + 1));
  // Only the index is range-checked, against 0..19. The id is stored as parsed, and a later
  // streamid for the same index overwrites it.
  if (index < 0 || index >= kMaxStreams)
    throw FFmpegException(Format("Invalid stream index %d for option \"%s\", it must lie in 0..%d",
                                 index, option.c_str(), kMaxStreams - 1));
  streamIdMap_[index] = id;
}

void TCustomFFmpeg::NewStreamOption(AVMediaType type) {
  // A new stream attaches to an existing output, so newvideo before any output file throws.
  if (outputCount_ == 0) throw FFmpegException("At least one output file must be specified");
  NewOutputStream(type);
}

std::vector<TOptionRow> TCustomFFmpeg::VideoOptions() {
  using P = TPendingOptions;
  return {
      HandlerRow("b", okText, [](J& j, S n, S v) { j.SetBitrateOption(n, v, htVideo); }),
      HandlerRow("vb", okText, [](J& j, S n, S v) { j.SetBitrateOption(n, v, htVideo); }),
      FrameLimitRow("vframes", fkVideo),
      HandlerRow("r", okText, [](J& j, S, S v) { j.SetFrameRate(v); }),
      HandlerRow("s", okText, [](J& j, S, S v) { j.SetFrameSize(v); }),
      HandlerRow("aspect", okText, [](J& j, S, S v) { j.SetFrameAspectRatio(v); }),
      HandlerRow("pix_fmt", okText, [](J& j, S, S v) { j.SetPixelFormat(v); }),
      HandlerRow("croptop", okInteger, [](J& j, S, S v) { j.SetCropTop(IntegerValue(v)); }),
      HandlerRow("cropbottom", okInteger, [](J& j, S, S v) { j.SetCropBottom(IntegerValue(v)); }),
      HandlerRow("cropleft", okInteger, [](J& j, S, S v) { j.SetCropLeft(IntegerValue(v)); }),
      HandlerRow("cropright", okInteger, [](J& j, S, S v) { j.SetCropRight(IntegerValue(v)); }),
      FlagRow("intra", &P::IntraOnly),
      FlagRow("vn", &P::VideoDisable),
      IntegerRow("vdt", &P::VideoDiscard),
      RealRow("qscale", &P::VideoQScale,
              {rrRefuse, 0, 255, true, "qscale must be > 0.0 and <= 255"}),
      TextRow("rc_override", &P::RcOverride),
      HandlerRow("vcodec", okText, [](J& j, S, S v) { j.SetVideoCodec(v); }),
      IntegerRow("me_threshold", &P::MeThreshold),
      FlagRow("sameq", &P::SameQuality),
      FlagRow("deinterlace", &P::Deinterlace),
      FlagRow("psnr", &P::Psnr),
      HandlerRow("vhook", okText,
                 [](J& j, S, S v) {
                   // Each vhook adds one more hook to the frame chain, in command-line order. It
                   // also keeps its spec text and marks the pending options as using hooks.
                   j.frameChain_.FrameHooks.Add(v);
                   j.frameHookSpecs_.push_back(v);
                   j.pending_.UsingFrameHooks = true;
                 }),
      HandlerRow("vfilters", okText, [](J& j, S, S v) { j.SetVideoFilters(v); }),
      HandlerRow("vf", okText, [](J& j, S, S v) { j.SetVideoFilters(v); }),
      HandlerRow("intra_matrix", okText,
                 [](J& j, S, S v) { j.SetMatrix(v, &j.pending_.IntraMatrix); }),
      HandlerRow("inter_matrix", okText,
                 [](J& j, S, S v) { j.SetMatrix(v, &j.pending_.InterMatrix); }),
      IntegerRow("top", &P::TopFieldFirst),
      IntegerRow("dc", &P::IntraDcPrecision),
      HandlerRow("vtag", okText, [](J& j, S, S v) { j.SetVideoTag(v); }),
      HandlerRow("newvideo", okAny, [](J& j, S, S) { j.NewStreamOption(AVMEDIA_TYPE_VIDEO); }),
      TextRow("vlang", &P::VideoLanguage),
      FlagRow("qphist", &P::QpHistogram),
      FlagRow("force_fps", &P::ForceFrameRate),
      HandlerRow("streamid", okText, [](J& j, S n, S v) { j.SetStreamId(n, v); }),
      IntegerRow("vc", &P::VideoChannel),
      TextRow("tvstd", &P::VideoStandard),
      HandlerRow("vbsf", okText, [](J& j, S n, S v) { j.AddBitstreamFilter(n, v); }),
  };
}

}  // namespace qv
