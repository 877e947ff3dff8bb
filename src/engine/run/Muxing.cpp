// From encoder to file: sending frames and taking packets (with their quality and picture
// type), the bitstream filter chain, and interleaved writing.
#include "Muxing.h"

#include <cstring>

#include "engine/job/CustomFFmpeg.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/OpenErrorText.h"

namespace qv {
namespace {

// Little-endian: the bytes 01 02 00 00 give 0x0201, which is 513.
std::uint32_t ReadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t ReadLe64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(ReadLe32(p)) | static_cast<std::uint64_t>(ReadLe32(p + 4))
                                                       << 32;
}

}  // namespace

TMuxer::TMuxer(TCustomFFmpeg& job, const TPendingOptions& options, TRunProgress& progress)
    : job_(job), p_(options), progress_(progress), packet_(lib::av_packet_alloc()) {
  if (!packet_) throw FFmpegException("Out of memory");
}

// One filter record per output, indexed by o.Index. This runs before the headers are written, so
// the stream parameters changed here reach the header.
void TMuxer::SetUp(std::vector<TOutputRun>& outputs) {
  streams_.clear();
  streams_.resize(outputs.size());
  for (TOutputRun& o : outputs) SetUpFilters(o, streams_[o.Index]);
}

// Each filter's input is the previous filter's output. The first filter's input comes from the
// encoder's time base when encoding, and from the stream's own time base for stream copy.
void TMuxer::SetUpFilters(TOutputRun& o, TStreamFilters& s) {
  const auto& chain = job_.BitstreamFilters(o.Slot, o.Out->StreamIndex);
  const AVCodecParameters* in = o.Stream->codecpar;
  AVRational tb =
      o.Encoder != nullptr && o.Out->EncodingNeeded ? o.Encoder->time_base : o.Stream->time_base;
  std::vector<BsfContextPtr>& filters = s.Filters;
  for (const AVBitStreamFilter* filter : chain) {
    AVBSFContext* raw = nullptr;
    if (lib::av_bsf_alloc(filter, &raw) < 0) throw FFmpegException("av_bsf_alloc failed");
    BsfContextPtr ctx(raw);
    if (lib::avcodec_parameters_copy(ctx->par_in, in) < 0)
      throw FFmpegException("avcodec_parameters_copy failed");
    ctx->time_base_in = tb;
    const int r = lib::av_bsf_init(ctx.get());
    if (r < 0)
      throw FFmpegException(Format("Error initializing bitstream filter: %s: %s", filter->name,
                                   OpenErrorText(r).c_str()));
    in = ctx->par_out;
    tb = ctx->time_base_out;
    filters.push_back(std::move(ctx));
  }
  // What the last filter gives is what the muxer gets.
  if (!filters.empty()) {
    // The muxer stream takes the last filter's parameters and time base. Packets leaving the chain
    // are later rescaled from that time base.
    if (lib::avcodec_parameters_copy(o.Stream->codecpar, in) < 0)
      throw FFmpegException("avcodec_parameters_copy failed");
    o.Stream->time_base = tb;
  }
}

// A null frame flushes the encoder. On EAGAIN the pending packets are taken and the same frame or
// flush is retried. EOF after a flush is the normal end.
void TMuxer::SendFrame(TOutputRun& o, const AVFrame* frame) {
  const bool video = o.Encoder->codec_type == AVMEDIA_TYPE_VIDEO;
  for (;;) {
    const int r = frame != nullptr ? o.Coder->Send(frame) : o.Coder->Flush();
    if (r == AVERROR(EAGAIN)) {
      ReceivePackets(o);
      continue;
    }
    if (r == AVERROR_EOF && frame == nullptr) break;
    if (r < 0) throw FFmpegException(video ? "Video encoding failed" : "Audio encoding failed");
    break;
  }
  // Whatever the encoder has ready after the send goes on to the file now.
  ReceivePackets(o);
}

void TMuxer::ReceivePackets(TOutputRun& o) {
  AVCodecContext* enc = o.Encoder;
  const bool video = enc->codec_type == AVMEDIA_TYPE_VIDEO;
  AVPacket* pkt = packet_.get();
  for (;;) {
    const int r = o.Coder->Receive(pkt);
    // EAGAIN means the encoder needs more input, and EOF means it is fully drained. Either one
    // ends this round without an error.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
    if (r < 0) throw FFmpegException(video ? "Video encoding failed" : "Audio encoding failed");
    const int size = pkt->size;
    if (video) {
      progress_.AddVideoBytes(size);
      // The coded frame is gone: quality, picture type and errors come with the packet.
      std::size_t sideSize = 0;
      const std::uint8_t* side =
          lib::av_packet_get_side_data(pkt, AV_PKT_DATA_QUALITY_STATS, &sideSize);
      // Layout as read here: a 32-bit quality, one byte of picture type, one byte of error count,
      // then 64-bit error values from offset 8. Error i is read only when its 8 bytes are present,
      // so a short block keeps the earlier values.
      if (side != nullptr && sideSize >= 6) {
        o.Stats.CodedQuality = static_cast<int>(ReadLe32(side));
        o.Stats.PictureType = lib::av_get_picture_type_char(static_cast<AVPictureType>(side[4]));
        const int errors = side[5];
        for (int i = 0; i < 3 && i < errors && sideSize >= 8 + 8u * (i + 1); ++i) {
          o.Stats.FrameError[i] = ReadLe64(side + 8 + 8 * i);
          o.Stats.Error[i] += o.Stats.FrameError[i];
        }
      }
      // A zero duration becomes one tick of the packet time base.
      if (pkt->duration == 0) pkt->duration = 1;
    } else {
      progress_.AddAudioBytes(size);
    }
    // Two-pass logging: the encoder's statistics text for this packet is appended to the pass log.
    if (o.PassLog && enc->stats_out != nullptr) std::fputs(enc->stats_out, o.PassLog.get());
    if (video) progress_.WriteVideoStats(o, size);
    WritePacket(o, pkt);
  }
}

// Without filters the packet goes straight to the muxer in the encoder's or copied stream's time
// base.
void TMuxer::WritePacket(TOutputRun& o, AVPacket* packet) {
  if (streams_[o.Index].Filters.empty()) {
    Mux(o, packet, o.PacketTimeBase);
    return;
  }
  FilterPacket(o, 0, packet);
}

// Recursive: each packet a stage gives is pushed down to the next stage. Passing stage equal to
// the filter count means muxing. A null packet flushes the chain stage by stage.
void TMuxer::FilterPacket(TOutputRun& o, std::size_t stage, AVPacket* packet) {
  TStreamFilters& s = streams_[o.Index];
  if (stage == s.Filters.size()) {
    Mux(o, packet, s.Filters.back()->time_base_out);
    return;
  }
  // One output packet per stage, allocated on first use. Each recursion level then reuses its own
  // packet without overwriting a packet still being read above it.
  if (s.Packets.size() < s.Filters.size()) {
    s.Packets.clear();
    for (std::size_t i = 0; i < s.Filters.size(); ++i) {
      s.Packets.emplace_back(lib::av_packet_alloc());
      if (!s.Packets.back()) throw FFmpegException("Out of memory");
    }
  }
  AVBSFContext* bsf = s.Filters[stage].get();
  auto fail = [&](int r) {
    const char* codec = !o.Out->EncodingNeeded ? "copy" : o.Coder->Name();
    const std::string text = Format("%s failed for stream %d, codec %s: %s", bsf->filter->name,
                                    o.Stream->index, codec, OpenErrorText(r).c_str());
    if (p_.ExitOnError) throw FFmpegException(text);
    GetLogger().Log(&job_, llError, "%s", text.c_str());
  };
  int r = lib::av_bsf_send_packet(bsf, packet);  // takes the packet's reference
  // On failure the packet's data is released here. EOF means the filter was already flushed, so it
  // passes silently. Other errors throw or are logged, depending on the exit-on-error option.
  if (r < 0) {
    if (packet != nullptr) lib::av_packet_unref(packet);
    if (r != AVERROR_EOF) fail(r);
    return;
  }
  AVPacket* out = s.Packets[stage].get();
  while ((r = lib::av_bsf_receive_packet(bsf, out)) >= 0) FilterPacket(o, stage + 1, out);
  if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) fail(r);
  // The flush moves on only after this stage has given all its remaining packets, so nothing is
  // left behind.
  if (packet == nullptr && stage + 1 < s.Filters.size()) FilterPacket(o, stage + 1, nullptr);
}

void TMuxer::Mux(TOutputRun& o, AVPacket* packet, AVRational timeBase) {
  // A null packet at the end of a flushed chain carries nothing to write.
  if (packet == nullptr) return;
  packet->stream_index = o.Stream->index;
  lib::av_packet_rescale_ts(packet, timeBase, o.Stream->time_base);
  // Takes the packet's reference, also on failure.
  job_.PausePoint();  // also while draining: a paused run writes nothing
  const int r = lib::av_interleaved_write_frame(o.Context, packet);
  if (r < 0) throw FFmpegException("av_interleaved_write_frame(): " + OpenErrorText(r));
  // The per-stream count of packets handed to the muxer.
  ++o.Packets;
}

void TMuxer::Drain(TOutputRun& o) {
  // Only filter chains hold packets back. Encoder output has already been drained by the flush.
  if (!streams_[o.Index].Filters.empty()) FilterPacket(o, 0, nullptr);
}

}  // namespace qv
