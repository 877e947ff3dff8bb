// A video stream added to an output file.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/job/CustomFFmpeg.h"
#include "runtime/FFmpegLogger.h"

namespace qv {
namespace {

// The option filter that ApplyToCodec receives for a video encoder.
constexpr int kEncodeVideo = AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM;

// The pixel shape for a frame aspect ratio, in the legacy precision (terms up to 255).
AVRational SampleAspect(float frameAspect, int width, int height) {
  // Example: 16/9 at 1280x720 gives 16/9*720/1280 = 1, so 1/1; 4/3 at 720x576 gives 1.0667, which
  // comes out as 16/15. With no size, the ratio is taken against a 4:3 frame.
  const double ratio =
      width != 0 && height != 0 ? frameAspect * height / width : frameAspect * 3.0 / 4.0;
  return lib::av_d2q(ratio, 255);
}

// The list must end with AV_PIX_FMT_NONE; a format of AV_PIX_FMT_NONE itself is never reported as
// listed.
bool Listed(const AVPixelFormat* list, int format) {
  for (; *list != AV_PIX_FMT_NONE; ++list)
    if (*list == format) return true;
  return false;
}

// The encoder's formats; MJPEG takes the limited-range ones only when the strictness
// allows unofficial extensions.
std::vector<AVPixelFormat> SupportedPixelFormats(const AVCodec* codec, int strict) {
  std::vector<AVPixelFormat> formats;
  for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
    const bool fullRange =
        *p == AV_PIX_FMT_YUVJ420P || *p == AV_PIX_FMT_YUVJ422P || *p == AV_PIX_FMT_YUVJ444P;
    // For MJPEG, formats other than the three YUVJ ones are kept only when strict is at or below
    // FF_COMPLIANCE_UNOFFICIAL.
    if (codec->id == AV_CODEC_ID_MJPEG && !fullRange && strict > FF_COMPLIANCE_UNOFFICIAL) continue;
    formats.push_back(*p);
  }
  // The terminator lets Listed walk the copy like the codec's own list.
  formats.push_back(AV_PIX_FMT_NONE);
  return formats;
}

// Copies 64 entries into an av_malloc buffer, the allocator libavcodec uses for the context's
// matrix fields.
std::uint16_t* MatrixCopy(const TQuantMatrix& matrix) {
  auto* copy = static_cast<std::uint16_t*>(lib::av_malloc(sizeof(std::uint16_t) * 64));
  if (copy == nullptr) throw FFmpegException("Not enough memory");
  std::memcpy(copy, matrix.data(), sizeof(std::uint16_t) * 64);
  return copy;
}

// "start,end,q/start,end,q...": q above 0 is a quantiser, else a quality factor of -q %.
std::vector<RcOverride> ParseRateControlOverride(const std::string& text) {
  std::vector<RcOverride> entries;
  if (text.empty()) return entries;
  std::size_t at = 0;
  // The last entry ends at the text's end, so at becomes size + 1 and the loop stops; a trailing
  // slash leaves an empty entry, which throws.
  while (at <= text.size()) {
    const std::size_t slash = std::min(text.find('/', at), text.size());
    const std::string entry = text.substr(at, slash - at);
    int start = 0, end = 0, q = 0, used = 0;
    // %n counts the consumed characters, so trailing text such as "0,99,5x" is rejected.
    if (std::sscanf(entry.c_str(), "%d,%d,%d%n", &start, &end, &q, &used) != 3 ||
        static_cast<std::size_t>(used) != entry.size())
      throw FFmpegException("error parsing rc_override");
    RcOverride o{};
    o.start_frame = start;
    o.end_frame = end;
    o.qscale = q > 0 ? q : 0;
    o.quality_factor = q > 0 ? 1.0f : -q / 100.0f;
    entries.push_back(o);
    at = slash + 1;
  }
  return entries;
}

void SetRateControlOverride(AVCodecContext* enc, const std::vector<RcOverride>& entries) {
  if (entries.empty()) return;
  // The context receives its own av_malloc copy; nothing is set when there are no entries.
  auto* table = static_cast<RcOverride*>(lib::av_malloc(sizeof(RcOverride) * entries.size()));
  if (table == nullptr) throw FFmpegException("Not enough memory");
  std::memcpy(table, entries.data(), sizeof(RcOverride) * entries.size());
  enc->rc_override = table;
  enc->rc_override_count = static_cast<int>(entries.size());
}

}  // namespace

// Builds one video stream of file fileIndex from pending_: either a copy stream with only the
// aspect set, or an encoder set up from the frame, rate and quality options. The settings are then
// written into the stream's codecpar, and the per-stream options are reset for the next stream.
void TCustomFFmpeg::NewVideoStream(AVFormatContext* oc, int fileIndex) {
  TPendingOptions& p = pending_;
  AVCodecID id = AV_CODEC_ID_NONE;
  const AVCodec* codec = nullptr;
  // For stream copy codec stays null and id stays AV_CODEC_ID_NONE, so the context gets plain
  // defaults.
  if (!p.VideoStreamCopy)
    codec = OutputCodec(oc, p.VideoCodecName, AVMEDIA_TYPE_VIDEO, htVideo, &id);
  // Checked before the stream exists, so that a bad text leaves the file as it was.
  const std::vector<RcOverride> overrides = p.VideoStreamCopy || !p.RcOverride
                                                ? std::vector<RcOverride>{}
                                                : ParseRateControlOverride(*p.RcOverride);

  // The stream record and its encoder.
  TOutputStream& s = NewStreamRecord(oc, fileIndex, AVMEDIA_TYPE_VIDEO, fkVideo);
  s.Encoder.reset(lib::avcodec_alloc_context3(codec));
  if (!s.Encoder) throw FFmpegException("avcodec_alloc_context3 failed");
  AVCodecContext* enc = s.Encoder.get();
  enc->codec_type = AVMEDIA_TYPE_VIDEO;
  enc->codec_id = id;
  enc->thread_count = p.ThreadCount;
  s.Codec = codec;
  // True whenever a codec name was given, even one matching the default.
  s.ForcedCodec = !p.VideoCodecName.empty();

  // Header flags, kept apart so that a "flags" option applied below cannot take them away.
  if (p.VideoCodecTag != 0) enc->codec_tag = p.VideoCodecTag;
  // Bit 1 of VideoGlobalHeader forces a global header and bit 2 a local one; only 0 defers to the
  // muxer's AVFMT_GLOBALHEADER, so a value of 2 drops the global header even for such a muxer.
  int headerFlags = 0, headerFlags2 = 0;
  if ((p.VideoGlobalHeader & 1) != 0 ||
      (p.VideoGlobalHeader == 0 && (oc->oformat->flags & AVFMT_GLOBALHEADER) != 0))
    headerFlags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((p.VideoGlobalHeader & 2) != 0) headerFlags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
  enc->flags |= headerFlags;
  enc->flags2 |= headerFlags2;

  if (p.VideoStreamCopy) {
    // Stream copy.
    s.StreamCopy = true;
    enc->sample_aspect_ratio = s.Stream->sample_aspect_ratio =
        SampleAspect(p.FrameAspectRatio, p.FrameWidth, p.FrameHeight);
  } else {
    // Encoding parameters.
    AVRational rate = p.FrameRate.Num > 0 && p.FrameRate.Den > 0
                          ? AVRational{p.FrameRate.Num, p.FrameRate.Den}
                          : AVRational{25, 1};
    // Whatever ApplyToCodec leaves here becomes owned by s.EncoderOptions.
    AVDictionary* privateOptions = nullptr;
    holders_->ApplyToCodec(enc, htVideo, kEncodeVideo, codec != nullptr ? codec->name : "",
                           &privateOptions);
    s.EncoderOptions.reset(privateOptions);
    // Re-applied because the applied options may have rewritten flags and flags2.
    enc->flags |= headerFlags;
    enc->flags2 |= headerFlags2;
    // Unless the rate is forced, it snaps to the nearest rate the encoder lists; e.g. 26/1 against
    // a list with 25/1 and 30/1 becomes 25/1.
    if (codec != nullptr && codec->supported_framerates != nullptr && !p.ForceFrameRate)
      rate =
          codec
              ->supported_framerates[lib::av_find_nearest_q_idx(rate, codec->supported_framerates)];
    // The time base is the inverse rate, e.g. 30000/1001 fps gives 1001/30000.
    enc->time_base = {rate.den, rate.num};
    enc->framerate = rate;
    s.Stream->avg_frame_rate = rate;
    enc->width = p.FrameWidth;
    enc->height = p.FrameHeight;
    enc->sample_aspect_ratio = s.Stream->sample_aspect_ratio =
        SampleAspect(p.FrameAspectRatio, p.FrameWidth, p.FrameHeight);
    // An unset FramePixFmt of -1 is AV_PIX_FMT_NONE, which Listed never matches, so the encoder's
    // first usable format is chosen.
    enc->pix_fmt = static_cast<AVPixelFormat>(p.FramePixFmt);
    if (codec != nullptr && codec->pix_fmts != nullptr) {
      // Read after ApplyToCodec so that a user-set strictness counts.
      const std::vector<AVPixelFormat> supported =
          SupportedPixelFormats(codec, enc->strict_std_compliance);
      if (!Listed(supported.data(), enc->pix_fmt)) enc->pix_fmt = supported.front();
    }
    // A GOP size of 0 makes every frame a key frame.
    if (p.IntraOnly) enc->gop_size = 0;
    if (p.VideoQScale != 0 || p.SameQuality) {
      enc->flags |= AV_CODEC_FLAG_QSCALE;
      // Example: qscale 3 gives lambda 3 * FF_QP2LAMBDA (118) = 354; SameQuality with qscale 0
      // gives 0.
      s.Quality = FF_QP2LAMBDA * p.VideoQScale;
      enc->global_quality = static_cast<int>(std::lround(s.Quality));
      s.SameQuality = p.SameQuality;
    }
    if (p.IntraMatrix) enc->intra_matrix = MatrixCopy(*p.IntraMatrix);
    if (p.InterMatrix) enc->inter_matrix = MatrixCopy(*p.InterMatrix);
    SetRateControlOverride(enc, overrides);
    // Defaults to three quarters of the buffer, e.g. 1000000 gives 750000; a zero buffer leaves 0.
    if (enc->rc_initial_buffer_occupancy == 0)
      enc->rc_initial_buffer_occupancy = enc->rc_buffer_size * 3 / 4;
    // The motion-estimation threshold is gone from the library; nothing to hand on.
    enc->intra_dc_precision = p.IntraDcPrecision - 8;
    if (p.Psnr) enc->flags |= AV_CODEC_FLAG_PSNR;
    // Pass values other than 1 or 2 set neither flag.
    if (p.Pass == 1) enc->flags |= AV_CODEC_FLAG_PASS1;
    if (p.Pass == 2) enc->flags |= AV_CODEC_FLAG_PASS2;
  }
  // Done after both branches so codecpar reflects the final context in copy mode too.
  lib::avcodec_parameters_from_context(s.Stream->codecpar, enc);

  // The language.
  if (!p.VideoLanguage.empty()) {
    lib::av_dict_set(&s.Stream->metadata, "language", p.VideoLanguage.c_str(), 0);
    // Cleared so the language applies to this stream only.
    p.VideoLanguage.clear();
  }
  // These options hold for one stream; the next stream starts from their defaults.
  p.VideoDisable = false;
  p.VideoCodecName.clear();
  p.VideoStreamCopy = false;
  p.FramePixFmt = -1;
}

}  // namespace qv
