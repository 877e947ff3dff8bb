// Streams added to an output file: what video, audio and subtitle streams share, and the
// subtitle stream.
#include "engine/job/CustomFFmpeg.h"
#include "engine/run/EncoderAdapter.h"
#include "runtime/FFmpegLogger.h"

namespace qv {
namespace {

// These flags select which held options apply to a subtitle encoder context.
constexpr int kEncodeSubtitle = AV_OPT_FLAG_SUBTITLE_PARAM | AV_OPT_FLAG_ENCODING_PARAM;

}  // namespace

// Throws before any stream is made when no output file exists yet. In join mode every stream goes
// to slot 0's context.
void TCustomFFmpeg::NewOutputStream(AVMediaType type) {
  if (outputCount_ == 0) throw FFmpegException("At least one output file must be specified");
  // Joined slots all write the first slot's file.
  const int fileIndex = joinMode_ ? 0 : outputCount_ - 1;
  AVFormatContext* oc = outputFiles_[fileIndex].Context;
  switch (type) {
    case AVMEDIA_TYPE_VIDEO:
      NewVideoStream(oc, fileIndex);
      break;
    case AVMEDIA_TYPE_AUDIO:
      NewAudioStream(oc, fileIndex);
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      NewSubtitleStream(oc, fileIndex);
      break;
    default:
      throw FFmpegException("invalid codec_type");
  }
}

// With a name, a missing encoder may be replaced by an encoder adapter. On that path it returns
// null with *id set from the adapter, so callers must test *adapter as well as the result. Without
// a name, the codec id is guessed from the muxer and the URL, and the result is null when that
// guess gives AV_CODEC_ID_NONE or no encoder exists for it.
const AVCodec* TCustomFFmpeg::OutputCodec(const AVFormatContext* oc, const std::string& name,
                                          AVMediaType type, THolderType holder, AVCodecID* id,
                                          const TEncoderAdapter** adapter) {
  if (!name.empty()) {
    const AVCodec* codec =
        FindCodec(name, type, true, holders_->Codec(holder)->strict_std_compliance);
    // A failed load leaves lastError_ as FindCodec set it.
    const TEncoderAdapter* found =
        adapter != nullptr && codec == nullptr ? EncoderAdapterFor(name, type) : nullptr;
    // An adapter that fails to load falls through to the throw below, which reports FindCodec's
    // error.
    if (found != nullptr && found->Load(nullptr)) {
      *adapter = found;
      *id = found->Id;
      return nullptr;
    }
    if (codec == nullptr) throw FFmpegException(lastError_);
    // Once outputCodecs_ is full, further codecs are still returned but no longer recorded.
    if (outputCodecCount_ < static_cast<int>(outputCodecs_.size()))
      outputCodecs_[outputCodecCount_++] = codec;
    *id = codec->id;
    return codec;
  }
  *id = lib::av_guess_codec(oc->oformat, nullptr, oc->url, nullptr, type);
  return *id == AV_CODEC_ID_NONE ? nullptr : lib::avcodec_find_encoder(*id);
}

// Forces stream copy, so the cover is never encoded. It then flags the newest record in
// outputStreams_ as cover art.
void TCustomFFmpeg::NewCoverStream(AVFormatContext* oc, int fileIndex) {
  pending_.VideoStreamCopy = true;
  NewVideoStream(oc, fileIndex);
  outputStreams_.back()->CoverArt = true;
}

TOutputStream& TCustomFFmpeg::NewStreamRecord(AVFormatContext* oc, int fileIndex, AVMediaType type,
                                              TFrameKind kind) {
  // The tables of a file have room for kMaxStreams streams.
  if (oc->nb_streams >= static_cast<unsigned>(kMaxStreams))
    throw FFmpegException(
        Format("Too many streams in output file #%d (at most %d)", fileIndex, kMaxStreams));
  // The id comes from streamIdMap_ at the stream's position in the file, read before
  // avformat_new_stream bumps nb_streams.
  const int id = streamIdMap_[oc->nb_streams];
  AVStream* st = lib::avformat_new_stream(oc, nullptr);
  if (st == nullptr) throw FFmpegException("Could not alloc stream");
  st->id = id;
  st->codecpar->codec_type = type;

  auto record = std::make_unique<TOutputStream>();
  record->FileIndex = fileIndex;
  record->StreamIndex = st->index;
  record->Stream = st;
  // Chain 0 is for video and 1 for audio; every other kind, subtitles included, uses 2.
  auto& pendingChain = pendingBsf_[kind == fkVideo ? 0 : kind == fkAudio ? 1 : 2];
  // Each file owns a block of kMaxStreams keys, so stream 2 of file 1 gets key kMaxStreams + 2.
  const int key = fileIndex * kMaxStreams + st->index;
  // Erasing drops any chain left at this key by an earlier stream, so it cannot attach to the new
  // one.
  if (pendingChain.empty())
    bitstreamFilters_.erase(key);
  else
    bitstreamFilters_[key] = std::move(pendingChain);
  // The pending chain is emptied explicitly after the move, so the next stream of this kind starts
  // without filters.
  pendingChain.clear();
  outputStreams_.push_back(std::move(record));
  // The reference stays valid as the vector grows, because the unique_ptr keeps the record at a
  // fixed address.
  return *outputStreams_.back();
}

void TCustomFFmpeg::NewSubtitleStream(AVFormatContext* oc, int fileIndex) {
  AVCodecID id = AV_CODEC_ID_NONE;
  const AVCodec* codec = nullptr;
  // Without a name the format's own subtitle codec, as for video and audio: a stream
  // without a codec could never be encoded.
  if (!pending_.SubtitleStreamCopy)
    codec = OutputCodec(oc, pending_.SubtitleCodecName, AVMEDIA_TYPE_SUBTITLE, htSubtitle, &id);

  TOutputStream& s = NewStreamRecord(oc, fileIndex, AVMEDIA_TYPE_SUBTITLE, fkSubtitle);
  s.Encoder.reset(lib::avcodec_alloc_context3(codec));
  if (!s.Encoder) throw FFmpegException("avcodec_alloc_context3 failed");
  AVCodecContext* enc = s.Encoder.get();
  enc->codec_type = AVMEDIA_TYPE_SUBTITLE;
  enc->codec_id = id;
  enc->thread_count = pending_.ThreadCount;
  s.Codec = codec;
  // This is true whenever a name was given, stream copy included.
  s.ForcedCodec = !pending_.SubtitleCodecName.empty();
  if (pending_.SubtitleCodecTag != 0) enc->codec_tag = pending_.SubtitleCodecTag;

  if (pending_.SubtitleStreamCopy) {
    s.StreamCopy = true;
  } else {
    AVDictionary* privateOptions = nullptr;
    holders_->ApplyToCodec(enc, htSubtitle, kEncodeSubtitle, codec != nullptr ? codec->name : "",
                           &privateOptions);
    s.EncoderOptions.reset(privateOptions);
  }
  // Copies the codec type, id and tag into the stream's parameters, where the muxer reads them.
  lib::avcodec_parameters_from_context(s.Stream->codecpar, enc);

  if (!pending_.SubtitleLanguage.empty()) {
    lib::av_dict_set(&s.Stream->metadata, "language", pending_.SubtitleLanguage.c_str(), 0);
    pending_.SubtitleLanguage.clear();
  }
  // These resets, together with the language cleared above, confine the pending subtitle settings
  // to this stream. SubtitleCodecTag is not reset here.
  pending_.SubtitleDisable = false;
  pending_.SubtitleCodecName.clear();
  pending_.SubtitleStreamCopy = false;
}

}  // namespace qv
