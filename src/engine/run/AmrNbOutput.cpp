// The AMR-NB adapter behind the run's encoder interface: fed whole 160-sample frames by the
// audio FIFO, its packets going the way of any encoder's.
#include <string>

#include "AmrNbEncoder.h"
#include "Encoder.h"
#include "EncoderAdapter.h"
#include "runtime/StringFormat.h"

namespace qv {
namespace {

class TAmrNbOutputEncoder final : public TEncoder {
 public:
  void Open(const TEncoderTarget& target) override {
    AVCodecContext* enc = target.Settings;
    const int stream = target.Stream->StreamIndex;
    // The muxers take whatever they are given, so the encoder's limits are checked here.
    if (enc->ch_layout.nb_channels != 1)
      throw TEncoderRefused(Format("AMR-NB encodes mono only: output stream #%d.%d has %d channels",
                                   target.Slot, stream, enc->ch_layout.nb_channels),
                            false);
    if (enc->sample_rate != kAmrNbSampleRate || enc->sample_fmt != AV_SAMPLE_FMT_S16)
      throw TEncoderRefused(
          Format("AMR-NB encodes 8000 Hz 16-bit audio only: output stream #%d.%d has %d Hz",
                 target.Slot, stream, enc->sample_rate),
          false);
    if (std::string(target.File->oformat->name) == "amr" && target.File->nb_streams != 1)
      throw TEncoderRefused(
          Format("The amr container holds one audio stream: output file #%d has %u streams",
                 target.Slot, target.File->nb_streams),
          false);
    coder_ = std::make_unique<TAmrNbEncoder>(enc->bit_rate);
    held_.reset(lib::av_packet_alloc());
    if (!held_) throw FFmpegException("Out of memory");
    enc->frame_size = kAmrNbFrameSamples;
    enc->time_base = {1, kAmrNbSampleRate};
  }
  // Each frame makes one packet at once; nothing is held back at the end.
  int Send(const AVFrame* frame) override {
    if (holding_) return AVERROR(EAGAIN);
    coder_->Encode(frame, held_.get());
    holding_ = true;
    return 0;
  }
  int Flush() override {
    flushed_ = true;
    return 0;
  }
  int Receive(AVPacket* packet) override {
    if (!holding_) return flushed_ ? AVERROR_EOF : AVERROR(EAGAIN);
    lib::av_packet_unref(packet);
    lib::av_packet_move_ref(packet, held_.get());
    holding_ = false;
    return 0;
  }
  const char* Name() const override { return kAmrNbEncoderName; }
  AVCodecID Id() const override { return AV_CODEC_ID_AMR_NB; }

 private:
  std::unique_ptr<TAmrNbEncoder> coder_;
  PacketPtr held_;
  bool holding_ = false, flushed_ = false;
};

}  // namespace

extern const TEncoderAdapter kAmrNbAdapter;  // extern: a const at namespace scope is file-local
const TEncoderAdapter kAmrNbAdapter{
    kAmrNbEncoderName,
    AVMEDIA_TYPE_AUDIO,
    AV_CODEC_ID_AMR_NB,
    "libopencore-amrnb",
    AV_SAMPLE_FMT_S16,
    kAmrNbSampleRate,
    [](std::string* why) { return LoadAmrNbLibrary(why); },
    [] { return std::unique_ptr<TEncoder>(std::make_unique<TAmrNbOutputEncoder>()); }};

}  // namespace qv
