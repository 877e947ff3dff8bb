// Audio output: resampling and sample-format conversion (libswresample), the sync rules
// (silence, dropping, drift compensation), the sample FIFO and encoding in whole frames.
#include "AudioOutput.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/job/FFmpegException.h"
#include "engine/options/PendingOptions.h"
#include "runtime/FFmpegLogger.h"

namespace qv {
namespace {

constexpr int kPcmChunk = 4096;  // samples per packet for encoders that take any size

// Truncation to int for the messages, safe for absurd timestamps.
int TruncInt(double v) {
  return static_cast<int>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// A reused frame of the encoder's format holding at least the given samples.
AVFrame* Scratch(FramePtr& frame, const AVCodecContext* enc, int samples) {
  if (frame && frame->nb_samples >= samples) return frame.get();
  FramePtr fresh(lib::av_frame_alloc());
  if (!fresh) throw FFmpegException("Out of memory in do_audio_out");
  fresh->format = enc->sample_fmt;
  fresh->sample_rate = enc->sample_rate;
  fresh->nb_samples = std::max(samples, 1024);
  if (lib::av_channel_layout_copy(&fresh->ch_layout, &enc->ch_layout) < 0 ||
      lib::av_frame_get_buffer(fresh.get(), 0) < 0)
    throw FFmpegException("Out of memory in do_audio_out");
  frame = std::move(fresh);
  return frame.get();
}

}  // namespace

// The audio path of one output stream: resampler, FIFO and the frames they fill.
struct TAudioOut::TStreamState {
  SwrContextPtr Resampler;
  AudioFifoPtr Fifo;
  FramePtr AudioFrame;                      // one encoder frame, reused
  std::int64_t NextAudioPts = 0;            // never lets the encoder's timestamps go back
  FramePtr Converted;                       // resampler output before the FIFO, reused
  std::vector<const std::uint8_t*> Planes;  // input planes past dropped samples
  int InFormat = -1, InRate = 0;            // what the resampler was made for
  AVChannelLayout InLayout{};
  ~TStreamState() { lib::av_channel_layout_uninit(&InLayout); }
};

TAudioOut::TAudioOut(TCustomFFmpeg& job, const TPendingOptions& options, const TRunTables& tables,
                     TMuxer& muxer)
    : job_(job), p_(options), tables_(tables), muxer_(muxer) {}
TAudioOut::~TAudioOut() = default;

void TAudioOut::Start() {
  streams_.clear();
  streams_.resize(tables_.Outputs.size());
}

TAudioOut::TStreamState& TAudioOut::State(const TOutputRun& o) {
  std::unique_ptr<TStreamState>& state = streams_[o.Index];
  if (!state) state = std::make_unique<TStreamState>();
  return *state;
}

void TAudioOut::MakeResampler(TOutputRun& o, TStreamState& a, const AVFrame* frame) {
  const AVCodecContext* enc = o.Encoder;
  const auto format = static_cast<AVSampleFormat>(frame->format);
  // The old s16 intermediate format of resampling is gone: libswresample converts directly.
  // A decoder that only knows its channel count gets the usual layout for that count.
  AVChannelLayout inLayout{};
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    lib::av_channel_layout_default(&inLayout, frame->ch_layout.nb_channels);
  else if (lib::av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0)
    throw FFmpegException("Out of memory");
  const ChannelLayoutContentsPtr freeLayout(&inLayout);
  SwrContext* made = nullptr;
  const int r = lib::swr_alloc_set_opts2(&made, const_cast<AVChannelLayout*>(&enc->ch_layout),
                                         enc->sample_fmt, enc->sample_rate, &inLayout, format,
                                         frame->sample_rate, 0, nullptr);
  SwrContextPtr swr(made);
  if (r < 0 || lib::swr_init(swr.get()) < 0) {
    const bool resampling = o.ResampleNeeded || frame->sample_rate != enc->sample_rate ||
                            frame->ch_layout.nb_channels != enc->ch_layout.nb_channels;
    if (resampling)
      throw FFmpegException(Format("Can not resample %d channels @ %d Hz to %d channels @ %d Hz",
                                   frame->ch_layout.nb_channels, frame->sample_rate,
                                   enc->ch_layout.nb_channels, enc->sample_rate));
    throw FFmpegException(Format("Cannot convert %s sample format to %s sample format",
                                 lib::av_get_sample_fmt_name(format),
                                 lib::av_get_sample_fmt_name(enc->sample_fmt)));
  }
  a.Resampler = std::move(swr);
  a.InFormat = frame->format;
  a.InRate = frame->sample_rate;
  lib::av_channel_layout_uninit(&a.InLayout);
  if (lib::av_channel_layout_copy(&a.InLayout, &frame->ch_layout) < 0)
    throw FFmpegException("Out of memory");
  if (!a.Fifo) {
    a.Fifo.reset(lib::av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels,
                                          std::max(enc->frame_size, 1024) * 2));
    if (!a.Fifo) throw FFmpegException("av_fifo_alloc fail");
  }
}

void TAudioOut::WriteSilence(TOutputRun& o, TStreamState& a, std::int64_t samples) {
  // A long gap is filled and encoded piece by piece, so that it never sits in memory whole.
  constexpr int kPiece = 65536;
  const AVCodecContext* enc = o.Encoder;
  while (samples > 0) {
    const int n = static_cast<int>(std::min<std::int64_t>(samples, kPiece));
    AVFrame* scratch = Scratch(a.Converted, enc, n);
    lib::av_samples_set_silence(scratch->extended_data, 0, n, enc->ch_layout.nb_channels,
                                enc->sample_fmt);
    if (lib::av_audio_fifo_write(a.Fifo.get(), reinterpret_cast<void**>(scratch->extended_data),
                                 n) < n)
      throw FFmpegException("av_fifo_realloc2() failed");
    samples -= n;
    if (samples > 0) EncodeFifo(o, a, false);
  }
}

void TAudioOut::Resample(TOutputRun& o, TStreamState& a, const AVFrame* frame, int skip) {
  const AVCodecContext* enc = o.Encoder;
  const std::uint8_t* const* input = nullptr;
  int count = 0;
  if (frame != nullptr) {
    count = frame->nb_samples - skip;
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const int bytes = lib::av_get_bytes_per_sample(format);
    const bool planar = lib::av_sample_fmt_is_planar(format) != 0;
    const int channels = frame->ch_layout.nb_channels;
    a.Planes.resize(planar ? channels : 1);
    for (std::size_t p = 0; p < a.Planes.size(); ++p)
      a.Planes[p] = frame->extended_data[p] +
                    static_cast<std::size_t>(skip) * bytes * (planar ? 1 : channels);
    input = a.Planes.data();
  }
  const int room = lib::swr_get_out_samples(a.Resampler.get(), count);
  if (room <= 0) return;
  AVFrame* scratch = Scratch(a.Converted, enc, room);
  const int n = lib::swr_convert(a.Resampler.get(), scratch->extended_data, room,
                                 const_cast<const std::uint8_t**>(input), count);
  if (n < 0) {
    if (p_.ExitOnError) throw FFmpegException("av_audio_convert() failed");
    GetLogger().Log(&job_, llError, "av_audio_convert() failed");
    return;
  }
  if (n > 0 && lib::av_audio_fifo_write(a.Fifo.get(),
                                        reinterpret_cast<void**>(scratch->extended_data), n) < n)
    throw FFmpegException("av_fifo_realloc2() failed");
}

void TAudioOut::Output(TOutputRun& o, AVFrame* frame) {
  TStreamState& a = State(o);
  AVCodecContext* enc = o.Encoder;
  TOutputStream& out = *o.Out;
  // libswresample does resampling, layout and format in one.
  if (!a.Resampler || a.InFormat != frame->format || a.InRate != frame->sample_rate ||
      lib::av_channel_layout_compare(&a.InLayout, &frame->ch_layout) != 0)
    MakeResampler(o, a, frame);

  // Sync: drop or pad samples where the stream's position and the input's clock part.
  TInputStream& sync = *tables_.Inputs[o.SyncSource].In;
  const int rate = enc->sample_rate;
  const std::int64_t buffered =
      lib::av_audio_fifo_size(a.Fifo.get()) + lib::swr_get_delay(a.Resampler.get(), rate);
  const double ipts = static_cast<double>(sync.Pts - p_.StartTime) / 1000000.0 * rate;
  int skip = 0;
  if (p_.AudioSyncMethod != 0) {
    const double delta =
        ipts - static_cast<double>(out.SyncPosition) - static_cast<double>(buffered);
    const double idelta = delta * frame->sample_rate / rate;
    if (std::fabs(delta) > 50) {
      if (sync.IsStart || std::fabs(delta) > p_.AudioDriftThreshold * rate) {
        if (idelta < 0) {
          skip = static_cast<int>(std::min(-idelta, static_cast<double>(frame->nb_samples)));
          if (p_.Verbose > 2)
            GetLogger().Log(&job_, llVerbose, "discarding %d audio samples", TruncInt(-delta));
        } else if (delta >= 1) {
          if (p_.Verbose > 2)
            GetLogger().Log(&job_, llVerbose, "adding %d audio samples of silence",
                            TruncInt(delta));
          WriteSilence(o, a, static_cast<std::int64_t>(delta));
        }
        sync.IsStart = false;
        if (skip >= frame->nb_samples) return;
      } else if (p_.AudioSyncMethod > 1) {
        const int comp =
            static_cast<int>(std::clamp(std::trunc(delta), -static_cast<double>(p_.AudioSyncMethod),
                                        static_cast<double>(p_.AudioSyncMethod)));
        if (p_.Verbose > 2)
          GetLogger().Log(&job_, llVerbose,
                          "compensating audio timestamp drift:%f compensation:%d in:%d", delta,
                          comp, rate);
        if (lib::swr_set_compensation(a.Resampler.get(), comp, rate) < 0)
          throw FFmpegException("swr_set_compensation failed");
      }
    }
  } else {
    out.SyncPosition = std::llround(ipts) - buffered;
    // Samples before the output's time zero (the lead-in of a seek) are left out instead
    // of being written with negative timestamps.
    if (out.SyncPosition < 0 && buffered == 0) {
      skip = static_cast<int>(
          std::min<std::int64_t>(-out.SyncPosition * frame->sample_rate / rate, frame->nb_samples));
      out.SyncPosition += static_cast<std::int64_t>(skip) * rate / frame->sample_rate;
      if (skip >= frame->nb_samples) return;
    }
  }
  // Into the FIFO through the resampler,
  Resample(o, a, frame, skip);
  // then out of it in encoder frames.
  EncodeFifo(o, a, false);
}

void TAudioOut::EncodeFifo(TOutputRun& o, TStreamState& a, bool flush) {
  AVCodecContext* enc = o.Encoder;
  TOutputStream& out = *o.Out;
  const bool anySize =
      enc->frame_size <= 1 ||
      (enc->codec != nullptr && (enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0);
  const int chunk = anySize ? kPcmChunk : enc->frame_size;
  for (;;) {
    const int available = lib::av_audio_fifo_size(a.Fifo.get());
    if (available == 0 || (available < chunk && !(flush || anySize))) return;
    const int n = std::min(chunk, available);
    if (!a.AudioFrame) {
      a.AudioFrame.reset(lib::av_frame_alloc());
      if (!a.AudioFrame) throw FFmpegException("Out of memory in do_audio_out");
      a.AudioFrame->format = enc->sample_fmt;
      a.AudioFrame->sample_rate = enc->sample_rate;
      a.AudioFrame->nb_samples = chunk;
      if (lib::av_channel_layout_copy(&a.AudioFrame->ch_layout, &enc->ch_layout) < 0 ||
          lib::av_frame_get_buffer(a.AudioFrame.get(), 0) < 0)
        throw FFmpegException("Out of memory in do_audio_out");
    }
    AVFrame* f = a.AudioFrame.get();
    f->nb_samples = chunk;
    if (lib::av_frame_make_writable(f) < 0) throw FFmpegException("Out of memory in do_audio_out");
    if (lib::av_audio_fifo_read(a.Fifo.get(), reinterpret_cast<void**>(f->extended_data), n) < n)
      throw FFmpegException("av_audio_fifo_read failed");
    f->nb_samples = n;
    // The encoder needs rising timestamps even when the sync position steps back a little.
    const std::int64_t pts = std::max(out.SyncPosition, a.NextAudioPts);
    f->pts = pts;
    muxer_.SendFrame(o, f);
    out.SyncPosition = pts + n;
    a.NextAudioPts = pts + n;
    ++out.FrameNumber;
  }
}

void TAudioOut::Flush(TOutputRun& o) {
  if (streams_[o.Index] && streams_[o.Index]->Resampler) {
    TStreamState& a = *streams_[o.Index];
    Resample(o, a, nullptr, 0);
    EncodeFifo(o, a, true);
  }
  muxer_.SendFrame(o, nullptr);
}

}  // namespace qv
