// Run-start setup: encoders and decoders, initial timestamps, metadata
// maps, chapters, headers and the stream-mapping listing.
#include <algorithm>
#include <mutex>

#include "CodecOpen.h"
#include "Encoder.h"
#include "RunSetup.h"
#include "engine/setup/RunPlan.h"
#include "runtime/CodecLock.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/OpenErrorText.h"

namespace qv {

// Encoders open first because an encoder may open its source decoder through SourceDecoder;
// OpenDecoders then opens only the decoders still closed.
void TRunSetup::OpenCodecs() {
  OpenEncoders();
  OpenDecoders();
}

void TRunSetup::OpenEncoders() {
  // Encoders; in join mode the streams of every segment are the first segment's: one each.
  for (TOutputRun& o : tables_.Outputs) {
    if (!o.Out->EncodingNeeded) continue;
    const AVMediaType type = o.Encoder->codec_type;
    o.Coder = MakeEncoder(*o.Out);
    TEncoderTarget target;
    target.Settings = o.Encoder;
    // A thread count of 0 takes the job's CodecThreads before the encoder opens.
    if (o.Encoder->thread_count == 0) o.Encoder->thread_count = job_.CodecThreads;
    target.File = o.Context;
    target.Stream = o.Out;
    target.Slot = o.Slot;
    target.TypeName = MediaTypeName(type);
    // Called by the encoder while it opens, to read its source decoder's parameters; the decoder
    // opens at most once, since OpenDecoder sets in.Decoder.
    target.SourceDecoder = [this, &o]() -> const AVCodecContext* {
      TInputRun& in = tables_.Inputs[o.Source];
      if (in.Decoder == nullptr) OpenDecoder(in);
      return in.Decoder;
    };
    try {
      o.Coder->Open(target);
    } catch (const TEncoderRefused& e) {
      if (e.ShowStreams) ListStreams();
      GetLogger().Log(&job_, llError, "%s", e.what());
      throw FFmpegException(e.what());
    }
    // The job closes what it opened, also after a failure further on.
    job_.OpenEncoders.push_back(std::move(o.Out->Encoder));
    // The encoder's global header, summed into HeaderBytes for the final byte counts.
    headerBytes_ += o.Encoder->extradata_size;
    // The muxer learns the parameters only now that the encoder has made its headers.
    if (lib::avcodec_parameters_from_context(o.Stream->codecpar, o.Encoder) < 0)
      throw FFmpegException("avcodec_parameters_from_context failed");
    o.Stream->time_base = o.Encoder->time_base;
    if (type == AVMEDIA_TYPE_VIDEO) {
      o.Stream->avg_frame_rate = o.Encoder->framerate;
      o.Stream->sample_aspect_ratio = o.Encoder->sample_aspect_ratio;
    }
  }
}

void TRunSetup::OpenDecoders() {
  // Decoders.
  for (TInputRun& in : tables_.Inputs)
    if (in.In->DecodingNeeded && in.Decoder == nullptr) OpenDecoder(in);
}

// Throws when no decoder codec or context was made for the stream. Once open, the job owns the
// context and in.Decoder keeps the raw pointer that marks it as open.
void TRunSetup::OpenDecoder(TInputRun& in) {
  const AVMediaType type = in.In->Stream->codecpar->codec_type;
  const AVCodec* codec = in.In->Codec;
  if (codec == nullptr || !in.In->Decoder)
    throw FFmpegException(Format("Decoder (codec id %d) not found for input stream #%d.%d (%s)",
                                 in.In->Stream->codecpar->codec_id, in.In->FileIndex,
                                 in.In->StreamIndex, MediaTypeName(type)));
  if (in.In->Decoder->thread_count == 0) in.In->Decoder->thread_count = job_.CodecThreads;
  if (OpenCodec(in.In->Decoder.get(), codec, in.In->DecoderOptions) < 0)
    throw FFmpegException(Format("Error while opening decoder for input stream #%d.%d (%s)",
                                 in.In->FileIndex, in.In->StreamIndex, MediaTypeName(type)));
  in.Decoder = in.In->Decoder.get();
  job_.OpenDecoders.push_back(std::move(in.In->Decoder));
}

// Pts starts the stream's video_delay frames before zero, in microseconds: a delay of 2 at 25/1
// gives -80000; streams without a frame rate start at 0.
void TRunSetup::InitialTimestamps() {
  // Each input stream's first timestamps.
  for (TInputRun& in : tables_.Inputs) {
    const AVStream* st = in.In->Stream;
    const AVRational rate = st->avg_frame_rate;
    in.In->Pts = rate.num != 0 && rate.den != 0
                     ? -static_cast<std::int64_t>(st->codecpar->video_delay * 1000000.0 * rate.den /
                                                  rate.num)
                     : 0;
    in.In->NextPts = AV_NOPTS_VALUE;
    in.In->IsStart = true;
    in.In->PastRecordingTime = false;
  }
}

// Both indices are checked before anything is copied. Keys the output already has are kept, so of
// two maps into one file the earlier wins for a shared key.
void TRunSetup::MapMetadata() {
  // Metadata maps; the libraries translate generic keys themselves.
  for (const TMetaDataMap& m : plan_.MetaDataMaps) {
    if (m.OutFile < 0 || m.OutFile >= plan_.OutputCount)
      throw FFmpegException(Format("Invalid output file index %d map_meta_data(%d,%d)", m.OutFile,
                                   m.OutFile, m.InFile));
    if (m.InFile < 0 || m.InFile >= plan_.InputCount)
      throw FFmpegException(Format("Invalid input file index %d map_meta_data(%d,%d)", m.InFile,
                                   m.OutFile, m.InFile));
    lib::av_dict_copy(&plan_.Slots[m.OutFile].Context->metadata, plan_.Inputs[m.InFile]->metadata,
                      AV_DICT_DONT_OVERWRITE);
  }
}

void TRunSetup::CopyChapters() {
  // Chapters of the inputs.
  const int outputs = plan_.JoinMode ? 1 : plan_.OutputCount;
  for (int i = 0; i < plan_.InputCount; ++i) {
    const AVFormatContext* ic = plan_.Inputs[i];
    if (ic->nb_chapters == 0) continue;
    for (int f = 0; f < outputs; ++f) {
      AVFormatContext* oc = plan_.Slots[f].Context;
      for (unsigned c = 0; c < ic->nb_chapters; ++c) {
        const AVChapter* in = ic->chapters[c];
        // offset is where the run starts in this input and limit the recorded length, both
        // rescaled from microseconds to the chapter's time base.
        const std::int64_t offset = lib::av_rescale_q(p_.StartTime - plan_.InputTsOffset[i],
                                                      AVRational{1, AV_TIME_BASE}, in->time_base);
        const std::int64_t limit =
            p_.RecordingTime == INT64_MAX
                ? INT64_MAX
                : lib::av_rescale_q(p_.RecordingTime, AVRational{1, AV_TIME_BASE}, in->time_base);
        // A chapter ending before the start is skipped; the first one starting past the recorded
        // range ends the loop for this input.
        if (in->end < offset) continue;
        if (limit != INT64_MAX && in->start > limit + offset) break;
        auto** grown = static_cast<AVChapter**>(
            lib::av_realloc_array(oc->chapters, oc->nb_chapters + 1, sizeof(AVChapter*)));
        if (grown == nullptr) throw FFmpegException("av_mallocz fail");
        oc->chapters = grown;
        auto* out = static_cast<AVChapter*>(lib::av_mallocz(sizeof(AVChapter)));
        if (out == nullptr) throw FFmpegException("av_mallocz fail");
        out->id = in->id;
        out->time_base = in->time_base;
        // Chapters are shifted to the run's start and clipped: with a 1/1000 time base, start
        // 60000, end 120000 and a start time of 90 s, the copy runs from 0 to 30000.
        out->start = std::max<std::int64_t>(0, in->start - offset);
        out->end = std::min(limit, in->end - offset);
        lib::av_dict_copy(&out->metadata, in->metadata, 0);
        oc->chapters[oc->nb_chapters++] = out;
      }
    }
  }
}

void TRunSetup::WriteHeaders() {
  // Headers.
  const int outputs = plan_.JoinMode ? 1 : plan_.OutputCount;
  // The SDP is printed only when every output file is RTP.
  bool allRtp = true;
  for (int f = 0; f < outputs; ++f) {
    AVFormatContext* oc = plan_.Slots[f].Context;
    if (std::string(oc->oformat->name) != "rtp") allRtp = false;
    const int r = lib::avformat_write_header(oc, nullptr);
    // The log line carries the library's error text; the exception only the general message.
    if (r < 0) {
      const std::string text =
          Format("Could not write header for output file #%d (incorrect codec parameters ?)", f);
      GetLogger().Log(&job_, llError, "%s: %s", text.c_str(), OpenErrorText(r).c_str());
      throw FFmpegException(text);
    }
    // On disk at once: a run killed now leaves a file with a header, never an empty one.
    if (oc->pb != nullptr) lib::avio_flush(oc->pb);
  }
  if (allRtp) {
    std::vector<AVFormatContext*> contexts;
    for (int f = 0; f < outputs; ++f) contexts.push_back(plan_.Slots[f].Context);
    char sdp[2048] = {};
    // A failing av_sdp_create prints nothing; trailing CR, LF and spaces are trimmed before
    // logging.
    if (lib::av_sdp_create(contexts.data(), static_cast<int>(contexts.size()), sdp, sizeof sdp) >=
        0) {
      std::string text(sdp);
      while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
      GetLogger().Log(&job_, llInfo, "SDP:\r\n%s", text.c_str());
    }
  }
}

void TRunSetup::ListStreams() {
  // The stream listing.
  const int outputs = plan_.JoinMode ? 1 : plan_.OutputCount;
  // The format dump of each file shows at any verbosity; the mapping lines only when Verbose is 0
  // or more.
  for (int f = 0; f < outputs; ++f) {
    AVFormatContext* oc = plan_.Slots[f].Context;
    lib::av_dump_format(oc, f, oc->url, 1);
  }
  if (p_.Verbose < 0) return;
  GetLogger().Log(&job_, llVerbose, "Stream mapping:");
  for (const TOutputRun& o : tables_.Outputs) {
    // Rows without a source are left out.
    if (o.Source < 0) continue;
    const TInputStream& src = *tables_.Inputs[o.Source].In;
    // In join mode the source's file number shows as 0.
    std::string line = Format("  Stream #%d.%d -> #%d.%d (%s)", plan_.JoinMode ? 0 : src.FileIndex,
                              src.StreamIndex, o.Slot, o.Out->StreamIndex,
                              MediaTypeName(o.Stream->codecpar->codec_type));
    // A sync stream different from the source can only come from a stream map; automatic pairing
    // sets both the same.
    if (o.SyncSource != o.Source) {
      const TInputStream& sync = *tables_.Inputs[o.SyncSource].In;
      line += Format(" [sync #%d.%d (%s)]", sync.FileIndex, sync.StreamIndex,
                     MediaTypeName(sync.Stream->codecpar->codec_type));
    }
    GetLogger().Log(&job_, llVerbose, "%s", line.c_str());
  }
}

}  // namespace qv
