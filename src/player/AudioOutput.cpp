// Sound: SDL's audio callback, decoding into 16-bit interleaved samples, the audio clock and
// the sample ring the waveform is drawn from.
#include <algorithm>
#include <cstring>

#include "FFPlayer.h"
#include "PlaybackContext.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/LibraryEntries.h"
#include "runtime/StringFormat.h"

namespace qv {

namespace {
// Size of the zeroed block FillAudio plays when no decoded samples are ready, so its loop always
// moves forward.
constexpr int kSilenceBytes = 1024;
}

// Opens the SDL device at the decoder's rate with signed 16-bit samples in host byte order. Mono
// and stereo are kept and any other channel count asks for stereo. Returns false if the device
// fails to open or the packet or frame cannot be allocated.
bool TPlaybackContext::OpenAudioDevice(AVCodecContext* dec) {
  const int channels = dec->ch_layout.nb_channels;
  SDL_AudioSpec want{}, have{};
  want.freq = dec->sample_rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<std::uint8_t>(channels == 1 || channels == 2 ? channels : 2);
  want.silence = 0;
  want.samples = 1024;
  want.callback = &TPlaybackContext::AudioCallback;
  want.userdata = this;
  audioDevice_ = lib::SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audioDevice_ == 0) {
    GetLogger().Log(&player_, llError,
                    std::string("SDL_OpenAudio() failed: ") + lib::SDL_GetError());
    return false;
  }
  // With zero allowed changes SDL converts to the requested spec, so the requested channels and
  // rate are what the callback must produce; ConvertAudio and the clock arithmetic use them.
  audioChannels_ = want.channels;
  audioRate_ = want.freq;
  audioHwBufSize_ = static_cast<int>(have.size);
  audioPkt_.reset(lib::av_packet_alloc());
  audioFrame_.reset(lib::av_frame_alloc());
  std::lock_guard lock(audioMutex_);
  audioBufSize_ = audioBufIndex_ = 0;
  return audioPkt_ && audioFrame_;
}

void TPlaybackContext::CloseAudioDevice() {
  if (audioDevice_ != 0) lib::SDL_CloseAudioDevice(audioDevice_);  // waits for the callback
  audioDevice_ = 0;
  swr_.reset();
  lib::av_channel_layout_uninit(&swrLayout_);
  audioPkt_.reset();
  audioFrame_.reset();
}

// Converts a decoded frame into audioBuffer_; the byte count, or -1 after logging.
int TPlaybackContext::ConvertAudio(const AVFrame* frame) {
  const auto format = static_cast<AVSampleFormat>(frame->format);
  // The resampler is rebuilt whenever the frame's format, rate or channel layout differs from the
  // ones it was built for, so a stream that changes partway still converts.
  if (!swr_ || format != swrFormat_ || frame->sample_rate != swrRate_ ||
      lib::av_channel_layout_compare(&frame->ch_layout, &swrLayout_) != 0) {
    swr_.reset();
    lib::av_channel_layout_uninit(&swrLayout_);
    AVChannelLayout out{};
    lib::av_channel_layout_default(&out, audioChannels_);
    AVChannelLayout in{};
    // An input layout with unspecified order or zero channels is replaced by the default layout
    // for its channel count (at least one), so the resampler gets a usable input layout.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0)
      lib::av_channel_layout_default(&in, std::max(1, frame->ch_layout.nb_channels));
    else
      lib::av_channel_layout_copy(&in, &frame->ch_layout);
    SwrContext* made = nullptr;
    int err = lib::swr_alloc_set_opts2(&made, &out, AV_SAMPLE_FMT_S16, audioRate_, &in, format,
                                       frame->sample_rate, 0, nullptr);
    swr_.reset(made);
    if (err >= 0) err = lib::swr_init(swr_.get());
    lib::av_channel_layout_uninit(&out);
    if (err < 0) {
      lib::av_channel_layout_uninit(&in);
      swr_.reset();
      const char* from = lib::av_get_sample_fmt_name(format);
      GetLogger().Log(
          &player_, llError,
          Format("Cannot convert %s sample format to %s sample format", from ? from : "?", "s16"));
      return -1;
    }
    // The input layout now belongs to swrLayout_ until the next rebuild or CloseAudioDevice, and
    // the comparison above checks against it.
    swrLayout_ = in;
    swrFormat_ = format;
    swrRate_ = frame->sample_rate;
  }
  // An upper bound that includes samples held back inside the resampler. For example, 1024 stereo
  // samples need 1024*2*2 = 4096 bytes.
  const int outSamples = lib::swr_get_out_samples(swr_.get(), frame->nb_samples);
  if (outSamples <= 0) return 0;
  const std::size_t need = static_cast<std::size_t>(outSamples) * audioChannels_ * 2;
  if (audioBuffer_.size() < need) audioBuffer_.resize(need);
  std::uint8_t* out = audioBuffer_.data();
  const int n =
      lib::swr_convert(swr_.get(), &out, outSamples,
                       const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
  if (n < 0) {
    GetLogger().Log(&player_, llError, std::string("av_audio_convert() failed"));
    return -1;
  }
  return n * audioChannels_ * 2;
}

// The byte count of the next decoded samples in audioBuffer_, or -1 when there are none now.
int TPlaybackContext::DecodeAudio() {
  AVCodecContext* dec = audioDec_.get();
  const AVRational tb = audioSt_->time_base;
  // Each pass first resends a pending packet, then takes a decoded frame if there is one. Only
  // when the decoder has nothing left and no packet is pending does it take the next queue entry.
  for (;;) {
    if (audioPktPending_) {
      const int ret = lib::avcodec_send_packet(dec, audioPkt_.get());
      // EAGAIN means the decoder will not take input until frames are received, so the packet
      // stays pending and is sent again on a later pass. Any other result, success or error, uses
      // the packet up.
      if (ret != AVERROR(EAGAIN)) {
        if (ret < 0)
          GetLogger().Log(&player_, llInfo, std::string("avcodec_decode_audio2() failed"));
        lib::av_packet_unref(audioPkt_.get());
        audioPktPending_ = false;
      }
    }
    const int ret = lib::avcodec_receive_frame(dec, audioFrame_.get());
    if (ret >= 0) {
      const int bytes = ConvertAudio(audioFrame_.get());
      lib::av_frame_unref(audioFrame_.get());
      // A frame that converts to nothing or fails is skipped, and decoding goes on.
      if (bytes <= 0) continue;
      std::lock_guard lock(audioMutex_);
      // The clock moves forward by the length of the converted data. For example, 4096 bytes of
      // stereo at 44100 Hz add 4096/(2*2*44100) ≈ 0.0232 s.
      audioClock_ += static_cast<double>(bytes) / (2.0 * audioChannels_ * audioRate_);
      return bytes;
    }
    if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
      GetLogger().Log(&player_, llInfo, std::string("avcodec_decode_audio2() failed"));
    if (audioPktPending_) continue;
    // While paused or aborted it returns -1, and the callback then plays silence.
    if (paused_.load() || audioq_.Aborted()) return -1;
    TQueuedPacket q;
    if (audioq_.Get(q, false) <= 0) return -1;
    // A flush entry resets the decoder, so frames queued before it are not decoded together with
    // packets after it.
    if (q.Flush) {
      lib::avcodec_flush_buffers(dec);
      continue;
    }
    if (!q.Packet) continue;
    lib::av_packet_move_ref(audioPkt_.get(), q.Packet.get());
    audioPktPending_ = true;
    if (audioPkt_->pts != AV_NOPTS_VALUE) {
      std::lock_guard lock(audioMutex_);
      // A timestamped packet sets the clock to its time in seconds. For example, pts 90000 in a
      // 1/90000 time base gives 1.0 s. Later frames add their lengths to that.
      audioClock_ = static_cast<double>(audioPkt_->pts) * tb.num / tb.den;
    }
  }
}

void TPlaybackContext::AudioCallback(void* opaque, std::uint8_t* stream, int len) {
  static_cast<TPlaybackContext*>(opaque)->FillAudio(stream, len);
}

// Runs on SDL's audio thread. It copies audioBuffer_ into the stream in chunks and refills the
// buffer from DecodeAudio whenever it has all been played. The index and size are read and written
// under audioMutex_, so AudioClock and DrawWaveform see matching values, while decoding itself
// runs outside the lock.
void TPlaybackContext::FillAudio(std::uint8_t* stream, int len) {
  {
    std::lock_guard lock(audioMutex_);
    // Time of this callback; DrawWaveform uses it to estimate how much has been played since.
    audioCallbackTime_ = lib::av_gettime_relative();
  }
  // SDL 2 hands over an uninitialised buffer: silence first, then mix onto it.
  std::memset(stream, 0, static_cast<std::size_t>(len));
  while (len > 0) {
    int index, size;
    {
      std::lock_guard lock(audioMutex_);
      index = audioBufIndex_;
      size = audioBufSize_;
    }
    if (index >= size) {
      const int n = DecodeAudio();
      // After an abort the rest of the stream stays zeroed, that is, silent.
      if (audioq_.Aborted()) return;
      std::lock_guard lock(audioMutex_);
      // With nothing decoded, a zeroed 1024-byte block is played and flagged as silence, which
      // AudioClock and AudioDrained read.
      if (n < 0) {
        if (audioBuffer_.size() < static_cast<std::size_t>(kSilenceBytes))
          audioBuffer_.resize(kSilenceBytes);
        std::memset(audioBuffer_.data(), 0, kSilenceBytes);
        audioBufSize_ = kSilenceBytes;
        audioSilence_ = true;
      } else {
        audioBufSize_ = n;
        audioSilence_ = false;
        if (showAudio_) {
          const auto* samples = reinterpret_cast<const std::int16_t*>(audioBuffer_.data());
          // Every 16-bit sample, with channels interleaved, goes into the waveform ring, and the
          // index wraps at kSampleRing.
          for (int i = 0, count = n / 2; i < count; ++i) {
            sampleArray_[sampleArrayIndex_] = samples[i];
            if (++sampleArrayIndex_ >= kSampleRing) sampleArrayIndex_ = 0;
          }
        }
      }
      audioBufIndex_ = 0;
      index = 0;
      size = audioBufSize_;
    }
    const int chunk = std::min(len, size - index);
    // When muted the stream keeps its zeros, but the index still moves forward, so the clock keeps
    // time.
    if (!player_.Mute())
      lib::SDL_MixAudioFormat(stream, audioBuffer_.data() + index, AUDIO_S16SYS,
                              static_cast<std::uint32_t>(chunk), player_.AudioVolume());
    {
      std::lock_guard lock(audioMutex_);
      audioBufIndex_ = index + chunk;
    }
    len -= chunk;
    stream += chunk;
  }
}

double TPlaybackContext::AudioClock() {
  std::lock_guard lock(audioMutex_);
  // Silence played while nothing is decoded is no part of the stream: counting it as still to
  // be heard would move the clock back.
  const int left = audioSilence_ ? 0 : audioBufSize_ - audioBufIndex_;
  // Subtracts what is buffered but not yet heard. For example, 2048 bytes left of stereo at 48000
  // Hz put the clock 2048/192000 ≈ 0.0107 s behind audioClock_.
  return audioClock_ - static_cast<double>(left) / (2.0 * audioChannels_ * audioRate_);
}

}  // namespace qv

namespace qv {

// True while the callback is playing silence because no decoded samples were ready.
bool TPlaybackContext::AudioDrained() {
  std::lock_guard lock(audioMutex_);
  return audioSilence_;
}

}  // namespace qv
