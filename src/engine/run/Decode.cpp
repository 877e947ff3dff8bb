// Packet processing: decoding (or the end of input), the audio volume, rate emulation, the
// start-time gate, handing frames and subtitles to the outputs, and stream copy.
#include "Decode.h"

#include <algorithm>

#include "engine/job/CustomFFmpeg.h"
#include "runtime/FFmpegLogger.h"

namespace qv {

// Other sample formats pass through 16 bits so that the volume works on every decoder.
struct TDecodeStage::TVolume {
  SwrContextPtr Converter;
  FramePtr Frame, View;  // the reused 16-bit buffer, and its filled part
};

namespace {

constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

// The duration of one picture of the stream in microseconds, repeats included.
std::int64_t PictureDuration(const AVCodecContext* dec, const AVStream* st, int repeat) {
  AVRational rate = dec != nullptr && dec->framerate.num > 0 ? dec->framerate : st->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = st->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) return 0;
  return static_cast<std::int64_t>(1000000.0 * rate.den / rate.num * (1.0 + repeat * 0.5));
}

void ScaleSamples(AVFrame* frame, int volume, int planes, int perPlane) {
  for (int p = 0; p < planes; ++p) {
    auto* s = reinterpret_cast<std::int16_t*>(frame->extended_data[p]);
    for (int i = 0; i < perPlane; ++i) {
      const int v = (s[i] * volume + 128) >> 8;
      s[i] = static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
    }
  }
}

}  // namespace

TDecodeStage::TDecodeStage(TCustomFFmpeg& job, const TPendingOptions& options, TRunTables& tables,
                           TRunOutcome& outcome, TRunProgress& progress, TOutputs outputs)
    : job_(job),
      p_(options),
      tables_(tables),
      outcome_(outcome),
      progress_(progress),
      outputs_(outputs) {}
TDecodeStage::~TDecodeStage() = default;

void TDecodeStage::Start() {
  decoded_.reset(lib::av_frame_alloc());
  copied_.reset(lib::av_packet_alloc());
  if (!decoded_ || !copied_) throw FFmpegException("Out of memory");
  volumes_.clear();
  volumes_.resize(tables_.Inputs.size());
  multipleFramesWarned_.assign(tables_.Inputs.size(), false);
  copySeenFrame_.assign(tables_.Outputs.size(), false);
}

int TDecodeStage::ProcessPacket(TInputRun& in, int inputIndex, AVPacket* packet) {
  TInputStream& s = *in.In;
  const AVStream* st = s.Stream;
  // The stream's clock from the packet's decoding time.
  if (s.NextPts == AV_NOPTS_VALUE) s.NextPts = s.Pts;
  if (packet != nullptr && packet->dts != AV_NOPTS_VALUE)
    s.NextPts = s.Pts = lib::av_rescale_q(packet->dts, st->time_base, kMicroseconds);

  if (!s.DecodingNeeded) {
    if (packet == nullptr) return 0;
    s.Pts = s.NextPts;
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->sample_rate > 0 && par->frame_size > 0)
      s.NextPts += static_cast<std::int64_t>(par->frame_size) * 1000000 / par->sample_rate;
    else if (packet->duration > 0)
      s.NextPts += lib::av_rescale_q(packet->duration, st->time_base, kMicroseconds);
    else if (par->codec_type == AVMEDIA_TYPE_VIDEO)
      s.NextPts += PictureDuration(nullptr, st, 0);
    RateEmulation(in);
    // The cover is one picture at the start that serves the whole file.
    const bool cover = (st->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    if (p_.StartTime == 0 || s.Pts >= p_.StartTime || cover) CopyPacket(in, inputIndex, packet);
    return 0;
  }

  // Send/receive replaces the old per-packet decode calls: a packet may give none, one or
  // several frames, and the end of input is an empty packet that drains the decoder.
  switch (st->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
    case AVMEDIA_TYPE_AUDIO: {
      for (;;) {
        const int r = lib::avcodec_send_packet(in.Decoder, packet);
        if (r == AVERROR(EAGAIN)) {
          if (ReceiveFrames(in, inputIndex, false) < 0) return -1;
          continue;
        }
        if (r == AVERROR_EOF && packet == nullptr) break;
        if (r < 0) return -1;
        break;
      }
      return ReceiveFrames(in, inputIndex, packet == nullptr);
    }
    case AVMEDIA_TYPE_SUBTITLE:
      if (packet == nullptr) return 0;
      return DecodeSubtitle(in, inputIndex, packet);
    default:
      return -1;
  }
}

int TDecodeStage::ReceiveFrames(TInputRun& in, int inputIndex, bool draining) {
  AVFrame* frame = decoded_.get();
  int frames = 0;
  for (;;) {
    const int r = lib::avcodec_receive_frame(in.Decoder, frame);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
    if (r < 0) return -1;
    if ((frame->flags & AV_FRAME_FLAG_CORRUPT) != 0 ||
        (frame->decode_error_flags &
         (FF_DECODE_ERROR_INVALID_BITSTREAM | FF_DECODE_ERROR_CONCEALMENT_ACTIVE)) != 0)
      outcome_.NoteDamage(in.In->FileIndex);
    if (++frames > 1 && !draining &&
        ((!multipleFramesWarned_[inputIndex] && p_.Verbose > 0) || p_.Verbose > 1)) {
      GetLogger().Log(&job_, llError, "Multiple frames in a packet from stream %d",
                      in.In->StreamIndex);
      multipleFramesWarned_[inputIndex] = true;
    }
    struct TUnref {
      AVFrame* f;
      ~TUnref() { lib::av_frame_unref(f); }
    } unref{frame};
    HandleFrame(in, inputIndex, frame);
  }
}

void TDecodeStage::HandleFrame(TInputRun& in, int inputIndex, AVFrame* frame) {
  TInputStream& s = *in.In;
  const AVStream* st = s.Stream;
  // The decoder's own timestamp when it has one: with frame threading and reordering the
  // counted clock alone drifts from the pictures actually given back.
  s.Pts = s.NextPts;
  if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
    s.Pts = lib::av_rescale_q(frame->best_effort_timestamp, st->time_base, kMicroseconds);
  AVFrame* picture = frame;
  if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
    in.Quality = frame->quality;
    s.NextPts = s.Pts + PictureDuration(in.Decoder, st, frame->repeat_pict);
    // Pictures go through the frame chain first.
    picture = job_.EnterFrameChain(frame, s.Pts);
    if (picture == nullptr) return;
  } else {
    if (frame->sample_rate > 0)
      s.NextPts =
          s.Pts + static_cast<std::int64_t>(frame->nb_samples) * 1000000 / frame->sample_rate;
    // Sound gets the volume.
    picture = ApplyVolume(inputIndex, frame);
  }
  // Real-time pacing, then frames before the start time are dropped.
  RateEmulation(in);
  if (p_.StartTime != 0 && s.Pts < p_.StartTime) return;
  PassFrame(in, inputIndex, picture);
}

int TDecodeStage::DecodeSubtitle(TInputRun& in, int inputIndex, const AVPacket* packet) {
  AVSubtitle subtitle{};
  int got = 0;
  const int r =
      lib::avcodec_decode_subtitle2(in.Decoder, &subtitle, &got, const_cast<AVPacket*>(packet));
  if (r < 0) return -1;
  if (got == 0) return 0;
  SubtitleContentsPtr owner(&subtitle);
  in.In->Pts = packet->pts != AV_NOPTS_VALUE
                   ? lib::av_rescale_q(packet->pts, in.In->Stream->time_base, kMicroseconds)
                   : in.In->Pts;
  if (subtitle.pts == AV_NOPTS_VALUE && packet->pts != AV_NOPTS_VALUE) subtitle.pts = in.In->Pts;
  RateEmulation(in);
  if (p_.StartTime != 0 && in.In->Pts < p_.StartTime) return 0;
  for (TOutputRun& o : tables_.Outputs)
    if (o.Source == inputIndex && o.Out->EncodingNeeded) outputs_.Subtitle.Output(o, &subtitle);
  return 0;
}

void TDecodeStage::PassFrame(TInputRun& in, int inputIndex, AVFrame* frame) {
  // Every output stream encoding from this input.
  for (TOutputRun& o : tables_.Outputs) {
    if (o.Source != inputIndex || !o.Out->EncodingNeeded) continue;
    switch (o.Encoder->codec_type) {
      case AVMEDIA_TYPE_AUDIO:
        outputs_.Audio.Output(o, frame);
        break;
      case AVMEDIA_TYPE_VIDEO:
        outputs_.Video.Picture(o, in, frame);
        break;
      default:
        throw FFmpegException("invalid codec_type");
    }
  }
}

AVFrame* TDecodeStage::ApplyVolume(int inputIndex, AVFrame* frame) {
  if (p_.AudioVolume == 256) return frame;
  const int channels = frame->ch_layout.nb_channels;
  const auto format = static_cast<AVSampleFormat>(frame->format);
  if (format == AV_SAMPLE_FMT_S16 || format == AV_SAMPLE_FMT_S16P) {
    if (lib::av_frame_make_writable(frame) < 0) throw FFmpegException("Out of memory");
    const bool planar = format == AV_SAMPLE_FMT_S16P;
    ScaleSamples(frame, p_.AudioVolume, planar ? channels : 1,
                 frame->nb_samples * (planar ? 1 : channels));
    return frame;
  }
  // Other formats go to 16 bits first, so that the volume means the same on every decoder.
  std::unique_ptr<TVolume>& volume = volumes_[inputIndex];
  if (!volume) volume = std::make_unique<TVolume>();
  TVolume& v = *volume;
  if (!v.Converter) {
    SwrContext* made = nullptr;
    const int r =
        lib::swr_alloc_set_opts2(&made, &frame->ch_layout, AV_SAMPLE_FMT_S16, frame->sample_rate,
                                 &frame->ch_layout, format, frame->sample_rate, 0, nullptr);
    v.Converter.reset(made);
    if (r < 0 || lib::swr_init(v.Converter.get()) < 0) {
      v.Converter.reset();
      throw FFmpegException(Format("Cannot convert %s sample format to %s sample format",
                                   lib::av_get_sample_fmt_name(format), "s16"));
    }
    v.Frame.reset(lib::av_frame_alloc());
    v.View.reset(lib::av_frame_alloc());
    if (!v.Frame || !v.View) throw FFmpegException("Out of memory");
  }
  // The 16-bit buffer is reused; it only grows.
  lib::av_frame_unref(v.View.get());
  AVFrame* out = v.Frame.get();
  if (out->nb_samples < frame->nb_samples || out->ch_layout.nb_channels != channels) {
    lib::av_frame_unref(out);
    out->format = AV_SAMPLE_FMT_S16;
    out->sample_rate = frame->sample_rate;
    out->nb_samples = std::max(frame->nb_samples, 4096);
    if (lib::av_channel_layout_copy(&out->ch_layout, &frame->ch_layout) < 0 ||
        lib::av_frame_get_buffer(out, 0) < 0)
      throw FFmpegException("Out of memory");
  }
  out->nb_samples = std::max(out->nb_samples, frame->nb_samples);
  const int n =
      lib::swr_convert(v.Converter.get(), out->extended_data, out->nb_samples,
                       const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
  if (n < 0) throw FFmpegException("av_audio_convert() failed");
  ScaleSamples(out, p_.AudioVolume, 1, n * channels);
  // A view of the first N samples with the decoded frame's timing.
  AVFrame* view = v.View.get();
  lib::av_frame_unref(view);
  if (lib::av_frame_ref(view, out) < 0) throw FFmpegException("Out of memory");
  view->nb_samples = n;
  view->pts = frame->pts;
  return view;
}

void TDecodeStage::RateEmulation(const TInputRun& in) const {
  if (!p_.RateEmulation) return;
  const std::int64_t wait = in.In->Pts - (lib::av_gettime() - in.In->Start);
  if (wait > 1000) lib::av_usleep(static_cast<unsigned>(wait));
}

void TDecodeStage::CopyPacket(TInputRun& in, int inputIndex, const AVPacket* packet) {
  const AVStream* ist = in.In->Stream;
  const std::int64_t start = lib::av_rescale_q(p_.StartTime, kMicroseconds, ist->time_base);
  for (TOutputRun& o : tables_.Outputs) {
    if (o.Source != inputIndex || o.Out->EncodingNeeded) continue;
    const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    if (!copySeenFrame_[o.Index] && !key && p_.CopyInitialNonKeyFrames == 0) continue;
    const bool video = ist->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    if (video) {
      progress_.AddVideoBytes(packet->size);
      ++o.Out->SyncPosition;
    } else {
      progress_.AddAudioBytes(packet->size);
    }
    AVPacket* out = copied_.get();
    if (lib::av_packet_ref(out, packet) < 0) throw FFmpegException("Out of memory");
    // The packet stays in the input's time base until the muxer; the parser-based header
    // rewriting of the old library is gone (the dump_extra bitstream filter does it now).
    if (out->pts != AV_NOPTS_VALUE) out->pts -= start;
    out->dts = (packet->dts != AV_NOPTS_VALUE
                    ? packet->dts
                    : lib::av_rescale_q(in.In->Pts, kMicroseconds, ist->time_base)) -
               start;
    if (o.Out->CoverArt) out->pts = out->dts = 0;
    const std::int64_t end =
        std::max(out->dts, out->pts == AV_NOPTS_VALUE ? out->dts : out->pts) + out->duration;
    o.CopyEnd = std::max(o.CopyEnd, end * av_q2d(ist->time_base));
    ++o.Out->FrameNumber;
    copySeenFrame_[o.Index] = true;
    outputs_.Muxer.WritePacket(o, out);
  }
}

}  // namespace qv
