// The run outline and one iteration of the transcoding loop: choosing the input, reading a
// packet, timestamps, the join-mode segment switch, draining and the trailers.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "Transcoder.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/OpenErrorText.h"

namespace qv {

void TCustomFFmpeg::TranscodeLoop() {
  TTranscoder run(*this, RunPlan());
  finished_ = run.Run();
}

TTranscoder::TTranscoder(TCustomFFmpeg& job, TRunPlan plan)
    : job_(job),
      plan_(std::move(plan)),
      p_(plan_.Options),
      setup_(job_, plan_, tables_),
      progress_(job_, plan_, tables_),
      outcome_(plan_, tables_),
      muxer_(job_, p_, progress_),
      audio_(job_, p_, tables_, muxer_),
      video_(job_, p_, plan_.ScalerFlags, tables_, muxer_, progress_),
      subtitle_(job_, p_, muxer_),
      decode_(job_, p_, tables_, outcome_, progress_, {muxer_, audio_, video_, subtitle_}) {}
TTranscoder::~TTranscoder() = default;

bool TTranscoder::Run() {
  // Run-start setup.
  // The total is what will be written: from the output's start time on (a total that came
  // from the recording time already is).
  if (p_.StartTime > 0 && plan_.TotalDuration > 0 && plan_.TotalDuration != p_.RecordingTime)
    plan_.TotalDuration = std::max<std::int64_t>(plan_.TotalDuration - p_.StartTime, 0);
  plan_.EnterStage(rsSetup);
  setup_.SetUpStreams();
  setup_.OpenCodecs();
  progress_.AddHeaderBytes(setup_.HeaderBytes());
  setup_.InitialTimestamps();
  setup_.MapMetadata();
  setup_.CopyChapters();
  for (TOutputRun& o : tables_.Outputs)
    o.PacketTimeBase = o.Out->EncodingNeeded ? o.Encoder->time_base
                                             : tables_.Inputs[o.Source].In->Stream->time_base;
  muxer_.SetUp(tables_.Outputs);
  // The files are created only now that everything before could be set up.
  const int files = plan_.JoinMode ? 1 : plan_.OutputCount;
  for (int f = 0; f < files; ++f)
    if (const std::string why = plan_.OpenOutput(f); !why.empty()) throw FFmpegException(why);
  job_.PausePoint();
  setup_.WriteHeaders();
  setup_.ListStreams();

  packet_.reset(lib::av_packet_alloc());
  if (!packet_) throw FFmpegException("Out of memory");
  audio_.Start();
  video_.Start();
  decode_.Start();
  firstInputOf_.assign(plan_.InputCount, -1);
  for (std::size_t i = tables_.Inputs.size(); i-- > 0;)
    firstInputOf_[tables_.Inputs[i].In->FileIndex] = static_cast<int>(i);

  progress_.Start();
  noPacket_.assign(plan_.InputCount, false);
  noPacketCount_ = 0;
  segment_ = 0;
  drained_.assign(tables_.Inputs.size(), false);

  // Between packets: the run's pause point (a paused run waits here holding no lock).
  plan_.EnterStage(rsLoop);
  while (!job_.PausePoint())
    if (!Iteration()) break;

  plan_.EnterStage(rsDrain);
  DrainAll();
  plan_.EnterStage(rsTrailer);
  WriteTrailers();
  plan_.EnterStage(rsEnded);
  progress_.Report(-1, true);
  if (!job_.StopRequested()) outcome_.Check();
  return !job_.StopRequested();
}

int TTranscoder::ChooseInput() {
  if (plan_.JoinMode) {
    for (const TOutputRun& o : tables_.Outputs) {
      const int kind = o.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO   ? fkVideo
                       : o.Stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? fkAudio
                                                                              : fkSubtitle;
      if (o.Out->FrameNumber >= p_.MaxFrames[kind]) return -1;
    }
    return segment_;
  }
  // A job of single pictures ends once each has its picture.
  if (std::all_of(tables_.Outputs.begin(), tables_.Outputs.end(), [](const TOutputRun& o) {
        return o.Out->SinglePicture && o.Out->FrameNumber >= 1;
      }))
    return -1;
  double ipstMin = 1e100, optsMin = 1e100;
  int file = -1;
  for (const TOutputRun& o : tables_.Outputs) {
    const TInputRun& in = tables_.Inputs[o.Source];
    const int f = in.In->FileIndex;
    if (in.In->PastRecordingTime || noPacket_[f]) continue;
    const double opts = tables_.Position(o);
    const double ipts = static_cast<double>(in.In->Pts);
    if (!outcome_.Ended(f)) {
      if (ipts < ipstMin) {
        ipstMin = ipts;
        if (p_.InputSync) file = f;
      }
      if (opts < optsMin) {
        optsMin = opts;
        if (!p_.InputSync) file = f;
      }
    }
    const AVMediaType type = o.Stream->codecpar->codec_type;
    const int kind = type == AVMEDIA_TYPE_VIDEO   ? fkVideo
                     : type == AVMEDIA_TYPE_AUDIO ? fkAudio
                                                  : fkSubtitle;
    if (o.Out->FrameNumber >= p_.MaxFrames[kind]) return -1;
  }
  return file;
}

bool TTranscoder::Iteration() {
  // The input whose streams lag most.
  const int file = ChooseInput();
  if (file < 0) {
    if (plan_.JoinMode || noPacketCount_ == 0) return false;
    noPacket_.assign(noPacket_.size(), false);
    noPacketCount_ = 0;
    lib::av_usleep(10000);
    return true;
  }
  // The file size limit.
  if (p_.FileSizeLimit != 0) {
    AVIOContext* pb = plan_.Slots[0].Context->pb;
    if (pb != nullptr &&
        lib::avio_seek(pb, 0, SEEK_CUR) >= static_cast<std::int64_t>(p_.FileSizeLimit))
      return false;
  }
  // The next packet.
  AVFormatContext* ic = plan_.Inputs[file];
  AVPacket* pkt = packet_.get();
  const int r = lib::av_read_frame(ic, pkt);
  if (r == AVERROR(EAGAIN)) {
    noPacket_[file] = true;
    ++noPacketCount_;
    return true;
  }
  if (r < 0) {
    outcome_.NoteEnd(file, r);
    if (p_.Shortest && !plan_.JoinMode) return false;
    if (plan_.JoinMode) return SwitchSegment(file);
    return true;
  }
  // A packet read: every input may be tried again.
  noPacket_.assign(noPacket_.size(), false);
  noPacketCount_ = 0;
  struct TUnref {
    AVPacket* p;
    ~TUnref() { lib::av_packet_unref(p); }
  } unref{pkt};
  if (p_.PacketDump)
    lib::av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, pkt, p_.HexDump ? 1 : 0,
                          ic->streams[pkt->stream_index]);

  // The stream it belongs to.
  const int first = firstInputOf_[file];
  if (first < 0 || pkt->stream_index < 0 ||
      static_cast<unsigned>(pkt->stream_index) >= ic->nb_streams)
    return true;
  const int index = first + pkt->stream_index;
  // A stream the demuxer found only while reading has no entry.
  if (index >= static_cast<int>(tables_.Inputs.size()) ||
      tables_.Inputs[index].In->FileIndex != file ||
      tables_.Inputs[index].In->StreamIndex != pkt->stream_index)
    return true;
  TInputRun& in = tables_.Inputs[index];
  if (in.In->Unused) return true;
  AVStream* st = in.In->Stream;
  outcome_.NotePacketRead(file, pkt, st);

  // The input's timestamp offset and scale.
  const std::int64_t offset =
      lib::av_rescale_q(plan_.InputTsOffset[file], AVRational{1, AV_TIME_BASE}, st->time_base);
  if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += offset;
  if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += offset;
  const double scale = job_.InputTsScale(file, pkt->stream_index);
  if (scale != 0.0) {
    if (pkt->dts != AV_NOPTS_VALUE) pkt->dts = std::llround(pkt->dts * scale);
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts = std::llround(pkt->pts * scale);
  }
  // Timestamp discontinuities of formats that allow them.
  if (pkt->dts != AV_NOPTS_VALUE && in.In->NextPts != AV_NOPTS_VALUE &&
      (ic->iformat->flags & AVFMT_TS_DISCONT) != 0 && !p_.CopyTs) {
    const std::int64_t dtsUs =
        lib::av_rescale_q(pkt->dts, st->time_base, AVRational{1, AV_TIME_BASE});
    const std::int64_t delta = dtsUs - in.In->NextPts;
    if (std::llabs(delta) > static_cast<std::int64_t>(p_.DtsDeltaThreshold * 1000000) ||
        dtsUs + 1 < in.In->Pts) {
      plan_.InputTsOffset[file] -= delta;
      const std::int64_t shift =
          lib::av_rescale_q(delta, AVRational{1, AV_TIME_BASE}, st->time_base);
      pkt->dts -= shift;
      if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= shift;
      if (p_.Verbose > 2)
        GetLogger().Log(&job_, llVerbose, "timestamp discontinuity %lld, new offset= %lld",
                        static_cast<long long>(delta),
                        static_cast<long long>(plan_.InputTsOffset[file]));
    }
  }
  // Past the recording time the stream ends.
  if (p_.RecordingTime != INT64_MAX && pkt->pts != AV_NOPTS_VALUE &&
      lib::av_compare_ts(pkt->pts, st->time_base, p_.RecordingTime + p_.StartTime,
                         AVRational{1, AV_TIME_BASE}) >= 0) {
    in.In->PastRecordingTime = true;
    return true;
  }
  // Decode it, or copy it.
  if (decode_.ProcessPacket(in, index, pkt) < 0) {
    const std::string text = Format("Error while decoding stream #%d.%d (%s)", file,
                                    pkt->stream_index, MediaTypeName(st->codecpar->codec_type));
    outcome_.NoteDamage(file);
    if (p_.ExitOnError) throw FFmpegException(text);
    if (p_.Verbose >= 0) GetLogger().Log(&job_, llVerbose, "%s", text.c_str());
  }
  // Progress now and then.
  progress_.ReportWhenDue(file);
  return true;
}

bool TTranscoder::SwitchSegment(int file) {
  // The decoders of this segment give what they still hold.
  for (std::size_t i = 0; i < tables_.Inputs.size(); ++i) {
    TInputRun& in = tables_.Inputs[i];
    if (in.In->FileIndex != file || !in.In->DecodingNeeded || drained_[i]) continue;
    decode_.ProcessPacket(in, static_cast<int>(i), nullptr);
    lib::avcodec_flush_buffers(in.Decoder);
    drained_[i] = true;
  }
  // The encoders go on across segments: a drained encoder of this library cannot be
  // flushed or reopened without starting a new stream in the middle of the file, so the
  // segments feed one encoder each and the sync positions and frame numbers simply
  // continue (the stream records are shared by the segments).
  if (file >= plan_.InputCount - 1) return false;
  // The next segment starts where the outputs stand.
  double latest = 0.0;
  for (const TOutputRun& o : tables_.Outputs) latest = std::max(latest, tables_.Position(o));
  plan_.InputTsOffset[file + 1] += std::llround(latest * 1000000.0);
  segment_ = file + 1;
  const std::size_t n = tables_.Outputs.size();
  for (std::size_t i = 0; i < n; ++i) {
    TOutputRun& o = tables_.Outputs[i];
    const std::array<int, 2>& sources = tables_.JoinSources[segment_ * n + i];
    o.Source = o.Out->Source = sources[0];
    o.SyncSource = o.Out->SyncSource = sources[1];
  }
  return true;
}

void TTranscoder::DrainAll() {
  for (std::size_t i = 0; i < tables_.Inputs.size(); ++i) {
    TInputRun& in = tables_.Inputs[i];
    if (!in.In->DecodingNeeded || drained_[i]) continue;
    if (decode_.ProcessPacket(in, static_cast<int>(i), nullptr) < 0 && p_.Verbose >= 0)
      GetLogger().Log(&job_, llVerbose, "Error while decoding stream #%d.%d (%s)", in.In->FileIndex,
                      in.In->StreamIndex, MediaTypeName(in.In->Stream->codecpar->codec_type));
    drained_[i] = true;
  }
  for (TOutputRun& o : tables_.Outputs) {
    if (!o.Out->EncodingNeeded) continue;
    if (o.Encoder->codec_type == AVMEDIA_TYPE_AUDIO)
      audio_.Flush(o);
    else if (o.Encoder->codec_type == AVMEDIA_TYPE_VIDEO)
      video_.Flush(o);
  }
  for (TOutputRun& o : tables_.Outputs) muxer_.Drain(o);
}

void TTranscoder::WriteTrailers() {
  const int outputs = plan_.JoinMode ? 1 : plan_.OutputCount;
  for (int f = 0; f < outputs; ++f) {
    AVFormatContext* oc = plan_.Slots[f].Context;
    job_.PausePoint();
    const int r = lib::av_write_trailer(oc);
    // A write that failed on the way (a full disk) surfaces here at the latest.
    const int error = r < 0 ? r : (oc->pb != nullptr ? oc->pb->error : 0);
    if (error < 0)
      throw FFmpegException(Format("Could not write trailer for output file #%d: %s", f,
                                   OpenErrorText(error).c_str()));
  }
}

}  // namespace qv
