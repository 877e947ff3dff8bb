// An audio stream added to an output file.
#include <bit>
#include <cstdlib>

#include "engine/job/CustomFFmpeg.h"
#include "engine/run/EncoderAdapter.h"
#include "runtime/FFmpegLogger.h"

namespace qv {
namespace {

// Limits the holders' options to those that are both audio and encoding parameters.
constexpr int kEncodeAudio = AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_ENCODING_PARAM;

// The pending layout when it has the pending number of channels, else the usual layout for
// that number (encoders refuse a bare channel count).
void SetLayout(AVCodecContext* enc, std::uint64_t mask, int channels) {
  // The old layout is released first, because both branches below write a new one over it.
  lib::av_channel_layout_uninit(&enc->ch_layout);
  // The mask is used only when its bit count matches the channel count: a two-bit mask with 2
  // channels is kept, but with 6 channels the default six-channel layout is used instead.
  if (mask != 0 && std::popcount(mask) == channels &&
      lib::av_channel_layout_from_mask(&enc->ch_layout, mask) >= 0)
    return;
  lib::av_channel_layout_default(&enc->ch_layout, channels);
}

}  // namespace

void TCustomFFmpeg::NewAudioStream(AVFormatContext* oc, int fileIndex) {
  TPendingOptions& p = pending_;
  AVCodecID id = AV_CODEC_ID_NONE;
  const AVCodec* codec = nullptr;
  const TEncoderAdapter* adapter = nullptr;
  // With stream copy no codec is looked up, so codec stays null and the id stays AV_CODEC_ID_NONE.
  if (!p.AudioStreamCopy)
    codec = OutputCodec(oc, p.AudioCodecName, AVMEDIA_TYPE_AUDIO, htAudio, &id, &adapter);

  TOutputStream& s = NewStreamRecord(oc, fileIndex, AVMEDIA_TYPE_AUDIO, fkAudio);
  s.Encoder.reset(lib::avcodec_alloc_context3(codec));
  if (!s.Encoder) throw FFmpegException("avcodec_alloc_context3 failed");
  AVCodecContext* enc = s.Encoder.get();
  enc->codec_type = AVMEDIA_TYPE_AUDIO;
  enc->codec_id = id;
  enc->thread_count = p.ThreadCount;
  s.Codec = codec;
  // A codec named in the options counts as forced; without one, OutputCodec's choice is used.
  s.ForcedCodec = !p.AudioCodecName.empty();
  s.Adapter = adapter;

  if (p.AudioCodecTag != 0) enc->codec_tag = p.AudioCodecTag;
  const int headerFlags =
      (oc->oformat->flags & AVFMT_GLOBALHEADER) != 0 ? AV_CODEC_FLAG_GLOBAL_HEADER : 0;
  enc->flags |= headerFlags;

  if (p.AudioStreamCopy) {
    s.StreamCopy = true;
    SetLayout(enc, 0, p.AudioChannels);
    enc->sample_rate = p.AudioSampleRate;
  } else {
    AVDictionary* privateOptions = nullptr;
    holders_->ApplyToCodec(enc, htAudio, kEncodeAudio, codec != nullptr ? codec->name : "",
                           &privateOptions);
    s.EncoderOptions.reset(privateOptions);
    // The global-header flag is set again after the holders have applied their options, so it
    // stays on whatever they wrote to flags.
    enc->flags |= headerFlags;
    // Only a scale above -99999 turns on fixed quality; the quality is kept in lambda units,
    // FF_QP2LAMBDA times the scale.
    if (p.AudioQScale > -99999.0f) {
      enc->flags |= AV_CODEC_FLAG_QSCALE;
      s.Quality = FF_QP2LAMBDA * p.AudioQScale;
      enc->global_quality = static_cast<int>(s.Quality);
    }
    SetLayout(enc, p.ChannelLayout, p.AudioChannels);

    // The pending format is kept if the codec lists it, else the codec's first one. Without a
    // list, the adapter's format applies, or S16 when no format is pending.
    AVSampleFormat format = static_cast<AVSampleFormat>(p.AudioSampleFmt);
    if (codec != nullptr && codec->sample_fmts != nullptr) {
      const AVSampleFormat* f = codec->sample_fmts;
      while (*f != AV_SAMPLE_FMT_NONE && *f != format) ++f;
      if (*f == AV_SAMPLE_FMT_NONE) format = codec->sample_fmts[0];
    } else if (adapter != nullptr) {
      format = adapter->SampleFormat;
    } else if (format == AV_SAMPLE_FMT_NONE) {
      format = AV_SAMPLE_FMT_S16;
    }
    enc->sample_fmt = format;

    int rate = p.AudioSampleRate;
    // The adapter's fixed rate overrides a different requested rate, with a warning.
    if (adapter != nullptr && adapter->SampleRate != 0 && rate != adapter->SampleRate) {
      GetLogger().Log(this, llWarning,
                      "Requested sampling rate unsupported using closest supported (%d)",
                      adapter->SampleRate);
      rate = adapter->SampleRate;
    }
    if (codec != nullptr && codec->supported_samplerates != nullptr) {
      int best = 0;
      bool listed = false;
      // The nearest listed rate wins, and on a tie the earlier one: a request of 44100 against
      // 48000 and 32000 picks 48000.
      for (const int* r = codec->supported_samplerates; *r != 0; ++r) {
        if (*r == rate) listed = true;
        if (best == 0 || std::abs(*r - rate) < std::abs(best - rate)) best = *r;
      }
      if (!listed) {
        GetLogger().Log(this, llWarning,
                        "Requested sampling rate unsupported using closest supported (%d)", best);
        rate = best;
      }
    }
    enc->sample_rate = rate;
    // A time base of 1/rate makes one tick one sample, the unit that Position reads from
    // SyncPosition.
    enc->time_base = {1, rate};
  }
  // Both branches copy the context's parameters into the stream.
  lib::avcodec_parameters_from_context(s.Stream->codecpar, enc);

  if (!p.AudioLanguage.empty()) {
    lib::av_dict_set(&s.Stream->metadata, "language", p.AudioLanguage.c_str(), 0);
    // The language and the audio choices below are reset, so they apply to this stream only.
    p.AudioLanguage.clear();
  }
  p.AudioDisable = false;
  p.AudioCodecName.clear();
  p.AudioStreamCopy = false;
}

}  // namespace qv
