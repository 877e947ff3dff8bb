// Run-start setup: the run tables, pairing output streams with their
// sources, and stream copy or encoding set-up of every output stream.
#include <cerrno>
#include <climits>
#include <cstring>

#include "EncoderSize.h"
#include "RunSetup.h"
#include "engine/setup/RunPlan.h"
#include "runtime/FFmpegLogger.h"

namespace qv {
namespace {

// A stream the demuxer drops entirely never serves as a source.
bool Discarded(const TInputStream& in) { return in.Stream->discard == AVDISCARD_ALL; }

// True when any program with this id lists the stream; programs of other ids are passed over.
bool InProgram(const AVFormatContext* ic, int streamIndex, int programId) {
  for (unsigned p = 0; p < ic->nb_programs; ++p) {
    const AVProgram* program = ic->programs[p];
    if (program->id != programId) continue;
    for (unsigned k = 0; k < program->nb_stream_indexes; ++k)
      if (static_cast<int>(program->stream_index[k]) == streamIndex) return true;
  }
  return false;
}

// A cover-art output takes an attached picture; any other takes anything but one.
bool Fits(const TOutputRun& o, const TInputStream& in) {
  return in.Stream->codecpar->codec_type == o.Stream->codecpar->codec_type &&
         AttachedPicture(in.Stream) == o.Out->CoverArt;
}

}  // namespace

TRunSetup::TRunSetup(TCustomFFmpeg& job, TRunPlan& plan, TRunTables& tables)
    : job_(job), plan_(plan), p_(plan.Options), tables_(tables) {}
// stats_in comes from SetUpPassLog; av_freep also nulls the pointer, so no context keeps a freed
// one. Rows without an encoder are skipped.
TRunSetup::~TRunSetup() {
  for (TOutputRun& o : tables_.Outputs)
    if (o.Encoder != nullptr) lib::av_freep(&o.Encoder->stats_in);
}

// Linear search over the input rows: the first row of that file and stream, or -1.
int TRunSetup::FindInput(int file, int stream) const {
  for (std::size_t i = 0; i < tables_.Inputs.size(); ++i)
    if (tables_.Inputs[i].In->FileIndex == file && tables_.Inputs[i].In->StreamIndex == stream)
      return static_cast<int>(i);
  return -1;
}

// The order matters: pairing needs the rows, and SetUpStream reads each row's Source.
void TRunSetup::SetUpStreams() {
  SetUpTables();
  PairStreams();
  for (TOutputRun& o : tables_.Outputs) SetUpStream(o);
}

// Each run starts from fresh flags: every input stream is unused and undecoded until pairing and
// SetUpEncoding mark it. With rate emulation all inputs share one start time.
void TRunSetup::SetUpTables() {
  // The input run table.
  const std::int64_t now = lib::av_gettime();
  tables_.Inputs.clear();
  for (auto& record : plan_.InputStreams) {
    TInputRun in;
    in.In = record.get();
    in.In->Unused = true;
    in.In->DecodingNeeded = false;
    if (p_.RateEmulation) in.In->Start = now;
    tables_.Inputs.push_back(std::move(in));
  }

  // The output run table.
  const int files = plan_.JoinMode ? 1 : plan_.OutputCount;
  int total = 0;
  for (int f = 0; f < files; ++f) {
    int count = 0;
    for (auto& s : plan_.OutputStreams)
      if (s->FileIndex == f) ++count;
    if (count == 0) {
      AVFormatContext* oc = plan_.Slots[f].Context;
      lib::av_dump_format(oc, f, oc->url, 1);
      throw FFmpegException(Format("Output file #%d does not contain any stream", f));
    }
    total += count;
  }
  // Maps must cover the output streams exactly: two files of 2 and 1 streams need 3 maps. Each
  // map's source and sync stream must exist before any output row is built.
  if (!plan_.StreamMaps.empty() && static_cast<int>(plan_.StreamMaps.size()) != total)
    throw FFmpegException("Number of stream maps must match number of output streams");
  for (const TStreamMap& m : plan_.StreamMaps) {
    if (m.FileIndex < 0 || m.FileIndex >= plan_.InputCount ||
        FindInput(m.FileIndex, m.StreamIndex) < 0)
      throw FFmpegException(
          Format("Could not find input stream #%d.%d", m.FileIndex, m.StreamIndex));
    if (m.SyncFileIndex < 0 || m.SyncFileIndex >= plan_.InputCount ||
        FindInput(m.SyncFileIndex, m.SyncStreamIndex) < 0)
      throw FFmpegException(
          Format("Could not find sync stream #%d.%d", m.SyncFileIndex, m.SyncStreamIndex));
  }
  tables_.Outputs.clear();
  tables_.Outputs.reserve(total);
  // Rows point into the plan's stream records, which keep ownership; the per-stream counters and
  // the encoding flag are reset for this run.
  for (auto& s : plan_.OutputStreams) {
    TOutputRun o;
    o.Out = s.get();
    o.Index = static_cast<int>(tables_.Outputs.size());
    o.Slot = s->FileIndex;
    o.Context = plan_.Slots[s->FileIndex].Context;
    o.Stream = s->Stream;
    o.Encoder = s->Encoder.get();
    o.Out->SyncPosition = 0;
    o.Out->FrameNumber = 0;
    o.Out->EncodingNeeded = false;
    tables_.Outputs.push_back(std::move(o));
  }
}

void TRunSetup::PairStreams() {
  // Each output stream's source and sync input: the stream maps, else the first stream of its type.
  const int segments = plan_.JoinMode ? plan_.InputCount : 1;
  tables_.JoinSources.assign(static_cast<std::size_t>(segments) * tables_.Outputs.size(), {-1, -1});
  for (int seg = 0; seg < segments; ++seg) {
    for (std::size_t i = 0; i < tables_.Outputs.size(); ++i) {
      TOutputRun& o = tables_.Outputs[i];
      const AVMediaType type = o.Stream->codecpar->codec_type;
      const int slot = plan_.JoinMode ? seg : o.Slot;
      int source = -1, sync = -1;
      // Maps are read in output order and only outside join mode; a map whose input type differs
      // from the output's is refused after a dump.
      if (!plan_.StreamMaps.empty() && !plan_.JoinMode) {
        const TStreamMap& m = plan_.StreamMaps[i];
        source = FindInput(m.FileIndex, m.StreamIndex);
        sync = FindInput(m.SyncFileIndex, m.SyncStreamIndex);
        const AVMediaType from = tables_.Inputs[source].In->Stream->codecpar->codec_type;
        if (from != type) {
          lib::av_dump_format(o.Context, o.Slot, o.Context->url, 1);
          throw FFmpegException(Format("Codec type mismatch for mapping #%d.%d (%s) -> #%d.%d (%s)",
                                       m.FileIndex, m.StreamIndex, MediaTypeName(from), o.Slot,
                                       o.Out->StreamIndex, MediaTypeName(type)));
        }
      } else {
        // Without maps, the unused, undiscarded, fitting stream with the greatest SourceRank wins,
        // compared element by element; on equal ranks the first stays, since only a greater rank
        // replaces it. A program id or join mode narrows the candidates.
        std::array<std::int64_t, 4> best{-1, -1, -1, -1};
        for (std::size_t k = 0; k < tables_.Inputs.size(); ++k) {
          const TInputStream& in = *tables_.Inputs[k].In;
          if (!in.Unused || Discarded(in) || !Fits(o, in)) continue;
          if (p_.ProgramId != 0 &&
              !InProgram(plan_.Inputs[in.FileIndex], in.StreamIndex, p_.ProgramId))
            continue;
          if (plan_.JoinMode && in.FileIndex != slot) continue;
          if (SourceRank(in.Stream) > best) {
            best = SourceRank(in.Stream);
            source = static_cast<int>(k);
          }
        }
        // When no unused stream fits, the last fitting one is taken, even one already paired, so
        // two outputs can share a source; never with a program id or in join mode.
        if (source < 0 && p_.ProgramId == 0 && !plan_.JoinMode) {
          for (std::size_t k = 0; k < tables_.Inputs.size(); ++k) {
            const TInputStream& in = *tables_.Inputs[k].In;
            if (!Discarded(in) && Fits(o, in)) source = static_cast<int>(k);
          }
        }
        if (source < 0) {
          lib::av_dump_format(o.Context, o.Slot, o.Context->url, 1);
          throw FFmpegException(
              Format("Could not find input stream matching output stream #%d.%d (%s)", slot,
                     o.Out->StreamIndex, MediaTypeName(type)));
        }
        sync = source;
      }
      // Marking the source used steers later outputs of the same type to other streams.
      tables_.Inputs[source].In->Unused = false;
      tables_.JoinSources[seg * tables_.Outputs.size() + i] = {source, sync};
      // The row's own source is the first segment's; later segments are found through JoinSources.
      if (seg == 0) {
        o.Source = o.Out->Source = source;
        o.SyncSource = o.Out->SyncSource = sync;
      }
    }
  }
}

void TRunSetup::SetUpStreamCopy(TOutputRun& o, const TInputRun& in) {
  const AVCodecParameters* ipar = in.In->Stream->codecpar;
  AVCodecParameters* opar = o.Stream->codecpar;
  // The extradata size plus 8 must stay within an int.
  if (static_cast<std::uint64_t>(ipar->extradata_size) + 8 > INT_MAX)
    throw FFmpegException("icodec.extradata_size is invalid (too large)");
  // Read before the copy, which overwrites codec_tag.
  const std::uint32_t presetTag = o.Encoder != nullptr ? o.Encoder->codec_tag : 0;
  if (lib::avcodec_parameters_copy(opar, ipar) < 0) throw FFmpegException("av_mallocz fail");
  // The input tag travels unless the output's table gives that tag to another codec and
  // has a tag of its own for this one.
  const AVOutputFormat* of = o.Context->oformat;
  if (presetTag != 0) {
    opar->codec_tag = presetTag;
  } else if (of->codec_tag != nullptr && ipar->codec_tag != 0) {
    const AVCodecID mapped = lib::av_codec_get_id(of->codec_tag, ipar->codec_tag);
    unsigned int own = 0;
    if (mapped != ipar->codec_id &&
        lib::av_codec_get_tag2(of->codec_tag, ipar->codec_id, &own) != 0)
      opar->codec_tag = 0;
  }
  // The stream's own time base unless one frame of the codec is longer and the stream's is
  // finer than a millisecond.
  // The codec's own time base is gone from the stream: the frame duration stands for it.
  AVRational tb = in.In->Stream->time_base;
  const AVRational rate = in.In->Stream->r_frame_rate;
  if (ipar->codec_type == AVMEDIA_TYPE_VIDEO && rate.num > 0 && rate.den > 0) {
    const AVRational frame{rate.den, rate.num};
    // A 1/90000 stream at 25/1 becomes 1/25; a stream of 1/1000 keeps its own, being no finer than
    // a millisecond.
    if (av_q2d(frame) > av_q2d(tb) && av_q2d(tb) < 1.0 / 1000) {
      int num = 0, den = 0;
      lib::av_reduce(&num, &den, frame.num, frame.den, INT_MAX);
      tb = {num, den};
    }
  }
  o.Stream->time_base = tb;
  switch (ipar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      // Any volume other than 256 needs decoded samples, so a copied audio stream refuses it.
      if (p_.AudioVolume != 256)
        throw FFmpegException("-acodec copy and -vol are incompatible (frames are not decoded)");
      // For MP3 with a block_align of 1 and for AC3, block_align is cleared on the output.
      if ((ipar->block_align == 1 && ipar->codec_id == AV_CODEC_ID_MP3) ||
          ipar->codec_id == AV_CODEC_ID_AC3)
        opar->block_align = 0;
      break;
    case AVMEDIA_TYPE_VIDEO:
      // The job's check applies to video copies only; cover art skips it.
      if (!o.Out->CoverArt) job_.CheckVideoStreamCopy();
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      break;
    default:
      throw FFmpegException("invalid codec_type of output stream");
  }
}

void TRunSetup::SetUpEncoding(TOutputRun& o, TInputRun& in) {
  AVCodecContext* enc = o.Encoder;
  switch (enc->codec_type) {
    case AVMEDIA_TYPE_AUDIO: {
      // The old sample FIFO and resampler become an AVAudioFifo and libswresample; with a
      // sync method above 1 the resampler also compensates drift.
      const AVCodecParameters* ipar = in.In->Stream->codecpar;
      // A resampler is needed when the rates differ, 44100 in and 48000 out for instance, or when
      // the audio sync method is above 1.
      o.ResampleNeeded = ipar->sample_rate != enc->sample_rate || p_.AudioSyncMethod > 1;
      break;
    }
    case AVMEDIA_TYPE_VIDEO: {
      if (enc->pix_fmt == AV_PIX_FMT_NONE)
        throw FFmpegException("Video pixel format is unknown, stream cannot be encoded");
      {
        const int width = enc->width, height = enc->height;
        // FitEncoderSize may change enc's width and height; the old sizes were saved first so the
        // warning shows both.
        if (FitEncoderSize(enc))
          GetLogger().Log(&job_, llWarning,
                          "The %s encoder does not take %dx%d pictures: encoding %dx%d instead",
                          o.Out->Codec != nullptr ? o.Out->Codec->name : "video", width, height,
                          enc->width, enc->height);
      }
      // The decoder context, opened or not, gives the input geometry and format, else the stream's
      // codec parameters do. A stream aspect with a 0 numerator falls back to the codec's, an
      // unusable average frame rate to r_frame_rate.
      const AVCodecContext* dec = in.In->Decoder.get();
      const AVStream* ist = in.In->Stream;
      TVideoChainSetup setup;
      setup.InputWidth = dec != nullptr ? dec->width : ist->codecpar->width;
      setup.InputHeight = dec != nullptr ? dec->height : ist->codecpar->height;
      setup.InputPixFmt = dec != nullptr ? dec->pix_fmt : ist->codecpar->format;
      setup.SampleAspect = ist->sample_aspect_ratio.num != 0 ? ist->sample_aspect_ratio
                                                             : ist->codecpar->sample_aspect_ratio;
      setup.FrameRate = ist->avg_frame_rate.num > 0 && ist->avg_frame_rate.den > 0
                            ? ist->avg_frame_rate
                            : ist->r_frame_rate;
      setup.CropTop = p_.CropTop;
      setup.CropBottom = p_.CropBottom;
      setup.CropLeft = p_.CropLeft;
      setup.CropRight = p_.CropRight;
      setup.VideoFilters = p_.VideoFilters;
      setup.ScalerFlags = plan_.ScalerFlags;
      SetUpVideoChain(o.Out->Video, setup, enc);
      break;
    }
    case AVMEDIA_TYPE_SUBTITLE:
      // Subtitle encoders of this library generation refuse to open without a time base.
      if (enc->time_base.num <= 0 || enc->time_base.den <= 0) enc->time_base = {1, AV_TIME_BASE};
      break;
    default:
      throw FFmpegException("invalid codec_type of output stream");
  }
  // These flags decide which encoders and decoders OpenCodecs opens.
  o.Out->EncodingNeeded = true;
  in.In->DecodingNeeded = true;
  // In join mode the later segments feed the same encoder.
  if (plan_.JoinMode) {
    const std::size_t n = tables_.Outputs.size(), i = static_cast<std::size_t>(o.Index);
    // Every segment's source for this output is marked for decoding: with 2 outputs and i = 1,
    // entries 1, 3, 5 and so on.
    for (std::size_t k = i; k < tables_.JoinSources.size(); k += n)
      tables_.Inputs[tables_.JoinSources[k][0]].In->DecodingNeeded = true;
  }
}

void TRunSetup::SetUpPassLog(TOutputRun& o, int index) {
  AVCodecContext* enc = o.Encoder;
  if ((enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)) == 0) return;
  // Prefix, output row index and .log, for instance ffmpeg2pass-0.log for the first row when no
  // prefix is set, cut to 1023 characters.
  std::string name =
      (p_.PassLogFilePrefix.empty() ? std::string("ffmpeg2pass") : p_.PassLogFilePrefix) + "-" +
      std::to_string(index) + ".log";
  if (name.size() > 1023) name.resize(1023);
  // Encoders that keep their statistics themselves (libx264) are pointed at the same file.
  if (enc->priv_data != nullptr &&
      lib::av_opt_find(enc->priv_data, "stats", nullptr, 0, 0) != nullptr)
    lib::av_opt_set(enc->priv_data, "stats", name.c_str(), 0);
  // With both pass flags set the first pass wins: the log is created for writing, truncating any
  // earlier one, and nothing is read.
  if ((enc->flags & AV_CODEC_FLAG_PASS1) != 0) {
    o.PassLog.reset(std::fopen(name.c_str(), "wb"));
    if (!o.PassLog)
      throw FFmpegException(Format("Cannot write log file %s for pass-1 encoding", name.c_str()));
    return;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(name.c_str(), "rb"),
                                                       &std::fclose);
  // The whole second-pass log is read in 64 KiB chunks; a missing file or a read error stops the
  // run.
  std::string text;
  if (file) {
    char chunk[65536];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) text.append(chunk, n);
  }
  if (!file || std::ferror(file.get()))
    throw FFmpegException(Format(
        "Cannot read file: Error reading log file \"%s\" for pass-2 encoding", name.c_str()));
  // stats_in takes a NUL-terminated string from the library's allocator, so the text is copied
  // with its terminator; an empty file gives an empty string, and earlier statistics are freed
  // first.
  char* copy = static_cast<char*>(lib::av_malloc(text.size() + 1));
  if (copy == nullptr)
    throw FFmpegException(
        Format("Could not allocate file buffer: Error reading log file \"%s\" for pass-2 encoding",
               name.c_str()));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  lib::av_freep(&enc->stats_in);
  enc->stats_in = copy;
}

void TRunSetup::SetUpStream(TOutputRun& o) {
  // Parameters the output stream takes from its source.
  TInputRun& in = tables_.Inputs[o.Source];
  const AVStream* ist = in.In->Stream;
  // Keys already set on the output stream keep their values; the disposition is taken as it is.
  lib::av_dict_copy(&o.Stream->metadata, ist->metadata, AV_DICT_DONT_OVERWRITE);
  o.Stream->disposition = ist->disposition;
  o.Stream->codecpar->bits_per_raw_sample = ist->codecpar->bits_per_raw_sample;
  o.Stream->codecpar->chroma_location = ist->codecpar->chroma_location;
  // An encoder context can exist for a copied stream too, so it gets the same sample depth and
  // chroma location.
  if (o.Encoder != nullptr) {
    o.Encoder->bits_per_raw_sample = ist->codecpar->bits_per_raw_sample;
    o.Encoder->chroma_sample_location = ist->codecpar->chroma_location;
  }
  if (o.Out->StreamCopy) {
    SetUpStreamCopy(o, in);
  } else {
    // A stream that is not copied cannot be set up without an encoder context.
    if (o.Encoder == nullptr) throw FFmpegException("invalid codec_type of output stream");
    SetUpEncoding(o, in);
    // Named by the row index after SetUpEncoding, so log numbering runs over all output files in
    // row order.
    SetUpPassLog(o, o.Index);
  }
  if (o.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
    // The encoded-frame buffer of the old encoder interface is gone: packets are the
    // library's. Its size check is kept so that absurd frame sizes still fail here.
    const std::int64_t need =
        6LL * std::max(o.Stream->codecpar->width, 1) * std::max(o.Stream->codecpar->height, 1) +
        200;
    // Width and height count as at least 1; 20000 by 20000 gives 2,400,000,200 bytes, beyond
    // INT_MAX, and is refused.
    if (need > INT_MAX)
      throw FFmpegException(
          Format("Cannot allocate %lld bytes output buffer", static_cast<long long>(need)));
  }
}

}  // namespace qv
