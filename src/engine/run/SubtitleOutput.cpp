// Subtitle output: encoding, DVB subtitles as two packets.
#include "SubtitleOutput.h"

#include "engine/job/FFmpegException.h"
#include "engine/options/PendingOptions.h"
#include "runtime/FFmpegLogger.h"

namespace qv {
namespace {

constexpr std::size_t kSubtitleBufferSize = 1048576;
// The microsecond time base, the unit of the subtitle's pts and of the start time.
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

}  // namespace

TSubtitleOut::TSubtitleOut(TCustomFFmpeg& job, const TPendingOptions& options, TMuxer& muxer)
    : job_(job), p_(options), muxer_(muxer), packet_(lib::av_packet_alloc()) {
  if (!packet_) throw FFmpegException("Out of memory");
}

void TSubtitleOut::Output(TOutputRun& o, AVSubtitle* subtitle) {
  // Without a pts the subtitle is dropped: with exit-on-error it throws, otherwise it is logged
  // and skipped.
  if (subtitle->pts == AV_NOPTS_VALUE) {
    if (p_.ExitOnError) throw FFmpegException("Subtitle packets must have a pts");
    GetLogger().Log(&job_, llError, "Subtitle packets must have a pts");
    return;
  }
  if (buffer_.empty()) buffer_.resize(kSubtitleBufferSize);
  const bool dvb = o.Encoder->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
  // DVB needs a second packet that clears the screen; every other codec gets one packet.
  const int packets = dvb ? 2 : 1;
  // The subtitle is changed in place for the encoder; its own copy of the times is kept.
  const std::int64_t basePts = subtitle->pts;
  const std::uint32_t start = subtitle->start_display_time, end = subtitle->end_display_time;
  for (int i = 0; i < packets; ++i) {
    // The start display time is folded into the pts: pts 10000000 µs with a start of 500 ms gives
    // 10500000 µs. The display window then runs from 0 to end minus start.
    subtitle->pts = basePts + lib::av_rescale_q(start, AVRational{1, 1000}, kMicroseconds);
    subtitle->end_display_time = end - start;
    subtitle->start_display_time = 0;
    // The second DVB packet clears the screen.
    const unsigned rects = subtitle->num_rects;
    if (dvb && i == 1) subtitle->num_rects = 0;
    const int size = lib::avcodec_encode_subtitle(o.Encoder, buffer_.data(),
                                                  static_cast<int>(buffer_.size()), subtitle);
    // The rect count is put back before the error check, so the caller's subtitle keeps its rects
    // even when encoding fails.
    subtitle->num_rects = rects;
    if (size < 0) throw FFmpegException("Subtitle encoding failed");
    AVPacket* pkt = packet_.get();
    if (lib::av_new_packet(pkt, size) < 0) throw FFmpegException("Out of memory");
    std::copy_n(buffer_.data(), size, pkt->data);
    // The output starts at the start time, as for pictures and sound.
    pkt->pts = lib::av_rescale_q(subtitle->pts - p_.StartTime, kMicroseconds, o.PacketTimeBase);
    if (dvb) {
      // The clearing packet comes one display duration later, converted from milliseconds to 90
      // kHz: 2000 ms gives 180000 ticks.
      const std::int64_t shown = i == 0 ? 0 : 90LL * (end - start);
      pkt->pts += lib::av_rescale_q(shown, AVRational{1, 90000}, o.PacketTimeBase);
    }
    pkt->dts = pkt->pts;
    // The duration is the display window, in milliseconds, rescaled to the packet time base.
    pkt->duration = lib::av_rescale_q(end - start, AVRational{1, 1000}, o.PacketTimeBase);
    ++o.Out->FrameNumber;
    muxer_.WritePacket(o, pkt);
  }
  // The caller's times are restored, so each output stream encodes from the same values.
  subtitle->pts = basePts;
  subtitle->start_display_time = start;
  subtitle->end_display_time = end;
}

}  // namespace qv
