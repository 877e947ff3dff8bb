// Opening an input file with the pending input settings.
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/job/CustomFFmpeg.h"
#include "runtime/CodecLock.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/LibraryIO.h"
#include "runtime/OpenErrorText.h"
#include "runtime/UnicodeProtocol.h"

namespace qv {
namespace {

constexpr int kDecodeVideo = AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_DECODING_PARAM;
constexpr int kDecodeAudio = AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_DECODING_PARAM;

int SetEntry(DictionaryPtr& dict, const char* key, const std::string& value) {
  AVDictionary* raw = dict.release();
  const int r = lib::av_dict_set(&raw, key, value.c_str(), 0);
  dict.reset(raw);
  return r;
}

double Q2D(AVRational q) { return q.den == 0 ? 0.0 : static_cast<double>(q.num) / q.den; }

}  // namespace

const AVCodec* TCustomFFmpeg::FindDecoderForInput(const std::string& name, AVMediaType type,
                                                  THolderType holder) {
  return FindCodec(name, type, false, holders_->Codec(holder)->strict_std_compliance);
}

namespace {

// The stream analysis leaves packets read ahead and the parsers' state in the demuxer, a few
// hundred KiB per input that a task waiting in a long list holds until it runs. The MP4
// demuxer seeks through its own sample tables, and a seek before every sample puts each
// stream back on its first sample, exactly where a fresh open starts; the seek drops what
// the analysis left. Other demuxers are left alone: their seeks are not exact everywhere.
void RewindAfterAnalysis(AVFormatContext* ic) {
  if (ic->pb == nullptr || (ic->pb->seekable & AVIO_SEEKABLE_NORMAL) == 0 ||
      std::strcmp(ic->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") != 0)
    return;
  // The seek puts the stream it is given on the sample of that time and the others on theirs
  // of the same time: given the stream that starts first, every stream gets its first sample
  // (audio often starts before the pictures, by its encoder's delay).
  int first = -1;
  std::int64_t earliest = INT64_MAX, earliestTs = 0;
  for (unsigned s = 0; s < ic->nb_streams; ++s) {
    const AVIndexEntry* entry = lib::avformat_index_get_entry(ic->streams[s], 0);
    if (entry == nullptr) return;  // a fragmented file: its index grows while it is read
    const std::int64_t us =
        lib::av_rescale_q(entry->timestamp, ic->streams[s]->time_base, AVRational{1, AV_TIME_BASE});
    if (us < earliest) {
      earliest = us;
      earliestTs = entry->timestamp;
      first = static_cast<int>(s);
    }
  }
  if (first >= 0) lib::av_seek_frame(ic, first, earliestTs, AVSEEK_FLAG_BACKWARD);
}

}  // namespace

bool TCustomFFmpeg::OpenInputFile(const std::string& fileName) {
  RequireLibraries();
  if (!holders_) throw FFmpegException("The job's options are not reset");
  if (inputCount_ >= maxFiles_)
    throw FFmpegException(Format("max input files %d reached", maxFiles_));

  // Whatever happens, the pending codec names and the video channel belong to this file.
  struct TConsumed {
    TPendingOptions& p;
    ~TConsumed() {
      p.VideoCodecName.clear();
      p.AudioCodecName.clear();
      p.SubtitleCodecName.clear();
      p.VideoChannel = 0;
    }
  } consumed{pending_};

  // The forced format.
  const AVInputFormat* format = nullptr;
  if (!pending_.FormatName.empty()) {
    format = lib::av_find_input_format(pending_.FormatName.c_str());
    if (format == nullptr)
      throw FFmpegException(Format("Unknown input format: \"%s\"", pending_.FormatName.c_str()));
    pending_.FormatName.clear();
  }

  // The context, ours until the open succeeds.
  FormatContextPtr fresh(lib::avformat_alloc_context());
  if (!fresh) throw FFmpegException("avformat_alloc_context failed");

  // What a raw demuxer cannot read from the file; other demuxers leave these unused.
  DictionaryPtr parameters;
  SetEntry(parameters, "sample_rate", std::to_string(pending_.AudioSampleRate));
  SetEntry(parameters, "channels", std::to_string(pending_.AudioChannels));
  if (pending_.FrameRate.Num > 0 && pending_.FrameRate.Den > 0)
    SetEntry(parameters, "framerate",
             Format("%d/%d", pending_.FrameRate.Num, pending_.FrameRate.Den));
  if (pending_.FrameWidth > 0 && pending_.FrameHeight > 0)
    SetEntry(parameters, "video_size", Format("%dx%d", pending_.FrameWidth, pending_.FrameHeight));
  if (pending_.FramePixFmt >= 0)
    if (const char* name =
            lib::av_get_pix_fmt_name(static_cast<AVPixelFormat>(pending_.FramePixFmt)))
      SetEntry(parameters, "pixel_format", name);
  if (pending_.VideoChannel != 0)
    SetEntry(parameters, "channel", std::to_string(pending_.VideoChannel));
  if (!pending_.VideoStandard.empty()) SetEntry(parameters, "standard", pending_.VideoStandard);
  if (holders_->ApplyToFormat(fresh.get(), AV_OPT_FLAG_DECODING_PARAM, "", nullptr) < 0)
    GetLogger().Log(this, llWarning, "%s: some generic options were not accepted by the input",
                    fileName.c_str());

  // Decoders forced by name.
  const AVCodec* forced[3] = {};
  const struct {
    const std::string* Name;
    AVMediaType Type;
    THolderType Holder;
  } names[] = {{&pending_.VideoCodecName, AVMEDIA_TYPE_VIDEO, htVideo},
               {&pending_.AudioCodecName, AVMEDIA_TYPE_AUDIO, htAudio},
               {&pending_.SubtitleCodecName, AVMEDIA_TYPE_SUBTITLE, htSubtitle}};
  for (int i = 0; i < 3; ++i) {
    if (names[i].Name->empty()) continue;
    forced[i] = FindDecoderForInput(*names[i].Name, names[i].Type, names[i].Holder);
    if (forced[i] == nullptr) return false;
  }
  AVFormatContext* ic = fresh.get();
  if (forced[0] != nullptr) ic->video_codec_id = forced[0]->id, ic->video_codec = forced[0];
  if (forced[1] != nullptr) ic->audio_codec_id = forced[1]->id, ic->audio_codec = forced[1];
  if (forced[2] != nullptr) ic->subtitle_codec_id = forced[2]->id, ic->subtitle_codec = forced[2];

  ic->flags |= AVFMT_FLAG_NONBLOCK;
  if (pending_.PgmYuvCompatibility) ic->video_codec_id = AV_CODEC_ID_PGMYUV;

  // The open; the library frees the context when it fails.
  const std::string libraryName = ToLibraryFileName(fileName);
  ic = fresh.release();
  AVDictionary* rawParameters = parameters.release();
  int r = LibraryOpenInput(&ic, libraryName, format, &rawParameters);
  parameters.reset(rawParameters);
  if (r < 0) {
    lastError_ = fileName + ": " + OpenErrorText(InputOpenError(r, libraryName, format));
    return false;
  }
  InputContextPtr input(ic);

  // Program selection.
  const int wantedProgram = pending_.ProgramId;
  pending_.ProgramId = 0;
  if (wantedProgram != 0 && !SelectProgram(ic, wantedProgram)) {
    lastError_ = "Specified program id not found";
    return false;
  }

  // Looping an input is the loop's business: the format context no longer has a flag.
  {
    TCodecLockGuard lock;
    r = lib::avformat_find_stream_info(ic, nullptr);
  }
  if (r < 0 && pending_.Verbose >= 0) {
    lastError_ = Format("%s: could not find codec parameters", fileName.c_str());
    GetLogger().Log(this, llVerbose, "%s", lastError_.c_str());
    return false;
  }
  // Streams the probe found only while reading (a transport stream's later tables) belong
  // to their programs too.
  if (wantedProgram != 0) SelectProgram(ic, wantedProgram);

  // The seek to the start time.
  std::int64_t timestamp = pending_.StartTime;
  if (ic->start_time != AV_NOPTS_VALUE) timestamp += ic->start_time;
  if (pending_.StartTime != 0) {
    r = lib::av_seek_frame(ic, -1, timestamp, AVSEEK_FLAG_BACKWARD);
    if (r < 0 && pending_.Verbose > 0)
      GetLogger().Log(this, llVerbose, "%s: could not seek to position %0.3f", fileName.c_str(),
                      static_cast<double>(timestamp) / AV_TIME_BASE);
  } else
    RewindAfterAnalysis(ic);
  pending_.StartTime = 0;

  // The streams.
  const auto firstStream = inputStreams_.size();
  try {
    ReadInputStreams(ic, inputCount_);
  } catch (...) {
    inputStreams_.resize(firstStream);
    throw;
  }

  // The total duration, the input's timestamp offset and the listing.
  if (ic->duration != AV_NOPTS_VALUE && ic->duration > totalDuration_)
    totalDuration_ = ic->duration;
  inputTsOffset_[inputCount_] = pending_.InputTsOffset - (pending_.CopyTs ? 0 : timestamp);
  if (pending_.Verbose >= 0) lib::av_dump_format(ic, inputCount_, libraryName.c_str(), 0);
  inputFiles_[inputCount_] = std::move(input);
  inputIds_[inputCount_] = FileIdOf(fileName);
  ++inputCount_;
  return true;
}

bool TCustomFFmpeg::SelectProgram(AVFormatContext* ic, int id) {
  bool found = false;
  for (unsigned s = 0; s < ic->nb_streams; ++s) ic->streams[s]->discard = AVDISCARD_ALL;
  for (unsigned p = 0; p < ic->nb_programs; ++p) {
    AVProgram* program = ic->programs[p];
    if (program->id != id) {
      program->discard = AVDISCARD_ALL;
      continue;
    }
    found = true;
    program->discard = AVDISCARD_DEFAULT;
    for (unsigned k = 0; k < program->nb_stream_indexes; ++k)
      ic->streams[program->stream_index[k]]->discard = AVDISCARD_DEFAULT;
  }
  return found;
}

void TCustomFFmpeg::ReadInputStreams(AVFormatContext* ic, int fileIndex) {
  const AVCodec* forcedVideo = ic->video_codec;
  const AVCodec* forcedAudio = ic->audio_codec;
  const AVCodec* forcedSubtitle = ic->subtitle_codec;
  auto appendInputCodec = [this](const AVCodec* codec) {
    if (inputCodecCount_ < static_cast<int>(inputCodecs_.size()))
      inputCodecs_[inputCodecCount_++] = codec;
  };
  // The pending picture and sound settings describe the stream the run will take as the
  // source: not one of a program not chosen, not a cover, and the best ranked (of equals
  // the last, as before).
  std::array<std::int64_t, 4> bestVideo{-1, -1, -1, -1}, bestAudio{-1, -1, -1, -1};
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    AVStream* st = ic->streams[i];
    const AVCodecParameters* par = st->codecpar;
    const bool chosenProgram = st->discard != AVDISCARD_ALL;
    auto record = std::make_unique<TInputStream>();
    record->FileIndex = fileIndex;
    record->StreamIndex = static_cast<int>(i);
    record->Stream = st;

    const AVCodec* forced = par->codec_type == AVMEDIA_TYPE_VIDEO      ? forcedVideo
                            : par->codec_type == AVMEDIA_TYPE_AUDIO    ? forcedAudio
                            : par->codec_type == AVMEDIA_TYPE_SUBTITLE ? forcedSubtitle
                                                                       : nullptr;
    record->ForcedCodec = forced != nullptr;
    record->Codec = forced != nullptr ? forced : lib::avcodec_find_decoder(par->codec_id);
    if (par->codec_type == AVMEDIA_TYPE_VIDEO || par->codec_type == AVMEDIA_TYPE_AUDIO ||
        par->codec_type == AVMEDIA_TYPE_SUBTITLE) {
      // Without the codec: its private part (hundreds of KiB for some decoders) is made when
      // the run opens it, so a long list of waiting tasks stays small. Private options wait
      // in DecoderOptions either way.
      record->Decoder.reset(lib::avcodec_alloc_context3(nullptr));
      if (!record->Decoder) throw FFmpegException("avcodec_alloc_context3 failed");
      if (lib::avcodec_parameters_to_context(record->Decoder.get(), par) < 0)
        throw FFmpegException("avcodec_parameters_to_context failed");
      record->Decoder->pkt_timebase = st->time_base;
      record->Decoder->thread_count = pending_.ThreadCount;
    }
    AVCodecContext* dec = record->Decoder.get();
    const std::string decoderName = record->Codec != nullptr ? record->Codec->name : "";
    AVDictionary* privateOptions = nullptr;

    switch (par->codec_type) {
      case AVMEDIA_TYPE_VIDEO: {
        holders_->ApplyToCodec(dec, htVideo, kDecodeVideo, decoderName, &privateOptions);
        appendInputCodec(forcedVideo);
        // A stream of a program not chosen stays discarded.
        if (pending_.VideoDisable)
          st->discard = AVDISCARD_ALL;
        else if (st->discard != AVDISCARD_ALL)
          st->discard = static_cast<AVDiscard>(pending_.VideoDiscard);
        if (!chosenProgram || AttachedPicture(st) || SourceRank(st) < bestVideo) break;
        bestVideo = SourceRank(st);
        pending_.FrameHeight = par->height;
        pending_.FrameWidth = par->width;
        const AVRational sar =
            st->sample_aspect_ratio.num != 0 ? st->sample_aspect_ratio : par->sample_aspect_ratio;
        float ratio = static_cast<float>(Q2D(sar));
        // An unknown pixel shape of a picture of known size is a square one: taking 4:3 for
        // it would squeeze a 16:9 picture.
        if (par->width != 0 && par->height != 0)
          ratio = (ratio > 0 ? ratio : 1.0f) * static_cast<float>(par->width) / par->height;
        pending_.FrameAspectRatio = ratio == 0.0f ? 4.0f / 3.0f : ratio;
        pending_.FramePixFmt = par->format < 0 ? 0 : par->format;
        // Edge emulation and the motion-vector debug flag of the motion-estimation threshold
        // are gone from the library: decoders pad their pictures themselves.
        if (dec->lowres > 0) {
          pending_.FrameWidth >>= dec->lowres;
          pending_.FrameHeight >>= dec->lowres;
        }
        const AVRational real = st->r_frame_rate;
        const AVRational codecRate = st->avg_frame_rate;
        if (codecRate.num != 0 && real.num != 0 && av_cmp_q(codecRate, real) != 0 &&
            pending_.Verbose >= 0)
          GetLogger().Log(this, llInfo,
                          "Seems stream %d codec frame rate differs from container frame rate: "
                          "%2.2f (%d/%d) -> "
                          "%2.2f (%d/%d)",
                          i, Q2D(codecRate), codecRate.num, codecRate.den, Q2D(real), real.num,
                          real.den);
        pending_.FrameRate = {real.num, real.den};
        break;
      }
      case AVMEDIA_TYPE_AUDIO: {
        holders_->ApplyToCodec(dec, htAudio, kDecodeAudio, decoderName, &privateOptions);
        appendInputCodec(forcedAudio);
        if (!chosenProgram || SourceRank(st) < bestAudio) {
          if (pending_.AudioDisable) st->discard = AVDISCARD_ALL;
          break;
        }
        bestAudio = SourceRank(st);
        pending_.AudioChannels = par->ch_layout.nb_channels;
        pending_.ChannelLayout =
            par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? par->ch_layout.u.mask : 0;
        pending_.AudioSampleRate = par->sample_rate;
        pending_.AudioSampleFmt = par->format;
        if (pending_.AudioDisable) st->discard = AVDISCARD_ALL;
        break;
      }
      case AVMEDIA_TYPE_DATA:
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        appendInputCodec(forcedSubtitle);
        if (pending_.SubtitleDisable) st->discard = AVDISCARD_ALL;
        break;
      case AVMEDIA_TYPE_ATTACHMENT:
        appendInputCodec(nullptr);
        break;
      default:
        throw FFmpegException("invalid codec_type");
    }
    record->DecoderOptions.reset(privateOptions);
    inputStreams_.push_back(std::move(record));
  }
}

}  // namespace qv
