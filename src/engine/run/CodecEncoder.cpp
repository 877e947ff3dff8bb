// libavcodec's encoders behind the run's encoder interface, and the choice of an encoder.
#include <algorithm>

#include "CodecOpen.h"
#include "Encoder.h"
#include "EncoderAdapter.h"
#include "runtime/StringFormat.h"

namespace qv {
namespace {

// Wraps one libavcodec encoder context. Open picks the codec and opens the stream's own settings
// in place; after that, Send, Flush and Receive pass straight through to the library's
// send/receive calls.
class TCodecEncoder final : public TEncoder {
 public:
  void Open(const TEncoderTarget& target) override {
    ctx_ = target.Settings;
    const TOutputStream& out = *target.Stream;
    const AVCodec* codec = out.Codec;
    // When the stream names no codec, the encoder registered for the context's codec id is used.
    if (codec == nullptr) codec = lib::avcodec_find_encoder(ctx_->codec_id);
    if (codec == nullptr)
      throw TEncoderRefused(Format("Encoder (codec id %d) not found for output stream #%d.%d (%s)",
                                   ctx_->codec_id, target.Slot, out.StreamIndex, target.TypeName),
                            true);
    if (ctx_->codec_type == AVMEDIA_TYPE_SUBTITLE && target.SourceDecoder) {
      // Text subtitle encoders need the style header their source's decoder makes when it
      // opens, so that decoder opens first.
      const AVCodecContext* decoder = target.SourceDecoder();
      // The header is copied only when the target has none yet, so a header already set is kept.
      // The extra zeroed byte from av_mallocz ends the copy with a terminator.
      if (decoder->subtitle_header != nullptr && ctx_->subtitle_header == nullptr) {
        ctx_->subtitle_header =
            static_cast<std::uint8_t*>(lib::av_mallocz(decoder->subtitle_header_size + 1));
        if (ctx_->subtitle_header == nullptr) throw FFmpegException("av_mallocz fail");
        std::copy_n(decoder->subtitle_header, decoder->subtitle_header_size, ctx_->subtitle_header);
        ctx_->subtitle_header_size = decoder->subtitle_header_size;
      }
    }
    std::string refusal;
    // A non-empty refusal from OpenCodec is passed on unchanged with false. Any other open failure
    // gets the generic message with true.
    if (OpenCodec(ctx_, codec, out.EncoderOptions, &refusal) < 0) {
      if (!refusal.empty()) throw TEncoderRefused(refusal, false);
      throw TEncoderRefused(Format("Error while opening encoder for output stream #%d.%d (%s) - "
                                   "maybe incorrect parameters such as "
                                   "bit_rate, rate, width or height. Please check error log "
                                   "message to find out more detail "
                                   "information.",
                                   target.Slot, out.StreamIndex, target.TypeName),
                            true);
    }
  }
  int Send(const AVFrame* frame) override { return lib::avcodec_send_frame(ctx_, frame); }
  // A null frame starts draining: Receive then gives the held packets until it returns
  // AVERROR_EOF.
  int Flush() override { return lib::avcodec_send_frame(ctx_, nullptr); }
  int Receive(AVPacket* packet) override { return lib::avcodec_receive_packet(ctx_, packet); }
  // Name and Id read the codec from the context, so they are valid only after Open has succeeded.
  const char* Name() const override { return ctx_->codec->name; }
  AVCodecID Id() const override { return ctx_->codec->id; }

 private:
  AVCodecContext* ctx_ = nullptr;  // the stream's, owned by the job once open
};

}  // namespace

std::unique_ptr<TEncoder> MakeCodecEncoder() { return std::make_unique<TCodecEncoder>(); }

std::unique_ptr<TEncoder> MakeEncoder(const TOutputStream& stream) {
  // Streams with an adapter get that adapter's encoder; all others get the libavcodec one.
  return stream.Adapter != nullptr ? stream.Adapter->Make() : MakeCodecEncoder();
}

}  // namespace qv
