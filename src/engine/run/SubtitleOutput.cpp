// Subtitles: decoding (no send/receive for subtitles in this library generation) and
// encoding, DVB subtitles as two packets.
#include "Transcoder.h"
#include "runtime/FFmpegLogger.h"

namespace qv {
namespace {

constexpr std::size_t kSubtitleBufferSize = 1048576;
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

}  // namespace

int TTranscoder::DecodeSubtitle(TInputRun& in, int inputIndex, const AVPacket* packet) {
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
    if (o.Source == inputIndex && o.Out->EncodingNeeded) SubtitleOutput(o, in, &subtitle);
  return 0;
}

void TTranscoder::SubtitleOutput(TOutputRun& o, const TInputRun& /*in*/, AVSubtitle* subtitle) {
  if (subtitle->pts == AV_NOPTS_VALUE) {
    if (p_.ExitOnError) throw FFmpegException("Subtitle packets must have a pts");
    GetLogger().Log(&job_, llError, "Subtitle packets must have a pts");
    return;
  }
  if (subtitleBuffer_.empty()) subtitleBuffer_.resize(kSubtitleBufferSize);
  const bool dvb = o.Encoder->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
  const int packets = dvb ? 2 : 1;
  // The subtitle is changed in place for the encoder; its own copy of the times is kept.
  const std::int64_t basePts = subtitle->pts;
  const std::uint32_t start = subtitle->start_display_time, end = subtitle->end_display_time;
  for (int i = 0; i < packets; ++i) {
    subtitle->pts = basePts + lib::av_rescale_q(start, AVRational{1, 1000}, kMicroseconds);
    subtitle->end_display_time = end - start;
    subtitle->start_display_time = 0;
    // The second DVB packet clears the screen.
    const unsigned rects = subtitle->num_rects;
    if (dvb && i == 1) subtitle->num_rects = 0;
    const int size = lib::avcodec_encode_subtitle(
        o.Encoder, subtitleBuffer_.data(), static_cast<int>(subtitleBuffer_.size()), subtitle);
    subtitle->num_rects = rects;
    if (size < 0) throw FFmpegException("Subtitle encoding failed");
    AVPacket* pkt = outPacket_.get();
    if (lib::av_new_packet(pkt, size) < 0) throw FFmpegException("Out of memory");
    std::copy_n(subtitleBuffer_.data(), size, pkt->data);
    // The output starts at the start time, as for pictures and sound.
    pkt->pts = lib::av_rescale_q(subtitle->pts - p_.StartTime, kMicroseconds, o.PacketTimeBase);
    if (dvb) {
      const std::int64_t shown = i == 0 ? 0 : 90LL * (end - start);
      pkt->pts += lib::av_rescale_q(shown, AVRational{1, 90000}, o.PacketTimeBase);
    }
    pkt->dts = pkt->pts;
    pkt->duration = lib::av_rescale_q(end - start, AVRational{1, 1000}, o.PacketTimeBase);
    ++o.Out->FrameNumber;
    muxer_.WritePacket(o, pkt);
  }
  subtitle->pts = basePts;
  subtitle->start_display_time = start;
  subtitle->end_display_time = end;
}

}  // namespace qv
