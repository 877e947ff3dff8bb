// Creating an output file with its streams.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/job/CustomFFmpeg.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/LibraryIO.h"
#include "runtime/OpenErrorText.h"
#include "runtime/UnicodeProtocol.h"

namespace qv {
namespace {

// Which kinds of stream the open inputs have.
struct TInputKinds {
  bool Video = false, Audio = false, Subtitle = false;
  bool Cover = false;  // an attached picture (cover art), which is no video to encode
};

TInputKinds KindsOf(const AVFormatContext* ic) {
  TInputKinds kinds;
  for (unsigned s = 0; s < ic->nb_streams; ++s) {
    switch (ic->streams[s]->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        ((ic->streams[s]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0 ? kinds.Cover
                                                                          : kinds.Video) = true;
        break;
      case AVMEDIA_TYPE_AUDIO:
        kinds.Audio = true;
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        kinds.Subtitle = true;
        break;
      case AVMEDIA_TYPE_DATA:
      case AVMEDIA_TYPE_ATTACHMENT:
        break;
      default:
        throw FFmpegException(
            "check_audio_video_sub_inputs fail: invalid codec_type of input file");
    }
  }
  return kinds;
}

// A container for sound whose only pictures are covers: its default picture codec is a
// still-image one (MP3, FLAC).
bool AudioOnlyContainer(const AVOutputFormat* format) {
  const AVCodecID v = format->video_codec;
  return format->audio_codec != AV_CODEC_ID_NONE &&
         (v == AV_CODEC_ID_PNG || v == AV_CODEC_ID_MJPEG || v == AV_CODEC_ID_BMP);
}

// Muxers that store an attached picture as real cover art; the others would make it a
// one-picture video stream or refuse it.
bool HoldsCoverArt(const AVOutputFormat* format) {
  for (const char* name : {"mp3", "flac", "mp4", "ipod"})
    if (std::strcmp(format->name, name) == 0) return true;
  return false;
}

// The moment of the recording as the muxers' creation time (the format context has no
// timestamp field any more).
std::string CreationTime(std::int64_t secondsSince1970) {
  const std::time_t t = static_cast<std::time_t>(secondsSince1970);
  std::tm utc{};
  gmtime_r(&t, &utc);
  return Format("%04d-%02d-%02dT%02d:%02d:%02d.000000Z", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

// A private option of the muxer, when it has one of that name.
void SetMuxerOption(AVFormatContext* oc, const char* name, std::int64_t value) {
  if (oc->priv_data != nullptr && lib::av_opt_find(oc->priv_data, name, nullptr, 0, 0) != nullptr)
    lib::av_opt_set_int(oc->priv_data, name, value, 0);
}

// Muxers that open files of their own by name (a second pass over the output, numbered
// pictures) go through the same I/O as the output itself, so that "unicode:utf8:" names work.
int OpenByName(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
               AVDictionary** options) {
  return LibraryOpenIO(pb, url, flags, &s->interrupt_callback, options);
}
int CloseByName(AVFormatContext* /*s*/, AVIOContext* pb) { return LibraryCloseIO(&pb); }

// The path on disk of a name the library writes through its file protocol (or our own I/O);
// empty for any other protocol.
std::string LocalPath(const std::string& fileName, const std::string& libraryName) {
  if (libraryName.rfind(kUnicodePrefix, 0) == 0) return fileName;
  const char* protocol = lib::avio_find_protocol_name(libraryName.c_str());
  if (protocol == nullptr || std::strcmp(protocol, "file") != 0) return {};
  return fileName.rfind("file:", 0) == 0 ? fileName.substr(5) : fileName;
}

// 0 when the file can be created or written, else the error the open would meet. An existing
// file is opened without truncation; a new one is created and removed again at once.
int WriteCheck(const std::string& path) {
  // A pipe or a device is opened when the run starts, as it always was (a pipe's reader may
  // come later).
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
    return 0;
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  bool created = false;
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created = fd >= 0;
  }
  if (fd < 0) return AVERROR(errno);
  ::close(fd);
  if (created) ::unlink(path.c_str());
  return 0;
}

}  // namespace

TFileId FileIdOf(const std::string& fileName) {
  struct stat info {};
  if (fileName.empty() || ::stat(fileName.c_str(), &info) != 0) return {};
  return TFileId{static_cast<unsigned long long>(info.st_dev),
                 static_cast<unsigned long long>(info.st_ino)};
}

std::string TCustomFFmpeg::InputClash(const std::string& fileName) const {
  // Compared as files, so that a symbolic link, a hard link or "../" to an input is caught.
  const TFileId id = FileIdOf(fileName);
  if (!id.Known()) return {};
  for (int i = 0; i < inputCount_; ++i)
    if (inputIds_[i] == id)
      return Format(
          "%s: the output would be written over the input %s", fileName.c_str(),
          FromLibraryFileName(inputFiles_[i]->url != nullptr ? inputFiles_[i]->url : "").c_str());
  return {};
}

bool TCustomFFmpeg::OpenOutputIO(int fileIndex) {
  TOutputSlot& slot = outputFiles_[fileIndex];
  if (!slot.NeedsFile || slot.Opened) return true;
  // Checked again: the file may have become a link to an input since the setup.
  const std::string local = LocalPath(slot.FileName, slot.LibraryName);
  if (!local.empty()) {
    lastError_ = InputClash(local);
    if (!lastError_.empty()) return false;
  }
  std::error_code ec;
  const bool existed =
      local.empty() || std::filesystem::exists(std::filesystem::symlink_status(local, ec));
  AVFormatContext* oc = slot.Context;
  const int r =
      LibraryOpenIO(&oc->pb, slot.LibraryName, AVIO_FLAG_WRITE, &oc->interrupt_callback, nullptr);
  if (r < 0) {
    lastError_ = slot.FileName + ": " + OpenErrorText(r);
    return false;
  }
  slot.Opened = true;
  slot.Created = !existed;
  return true;
}

void TCustomFFmpeg::DropOutputStreams(int fileIndex) {
  std::erase_if(outputStreams_, [fileIndex](const std::unique_ptr<TOutputStream>& s) {
    return s->FileIndex == fileIndex;
  });
  for (int s = 0; s < kMaxStreams; ++s) bitstreamFilters_.erase(fileIndex * kMaxStreams + s);
}

int TCustomFFmpeg::OpenOutputFile(const std::string& fileName, bool join) {
  RequireLibraries();
  if (!holders_) throw FFmpegException("The job's options are not reset");
  // Join mode takes one output only.
  if (joinMode_) {
    lastError_ = "Cannot join more than one output file.";
    return -1;
  }
  if (outputCount_ >= maxFiles_)
    throw FFmpegException(Format("max output files %d reached", maxFiles_));
  // A joined output takes a slot for every input.
  if (join && inputCount_ > 1 && outputCount_ + inputCount_ > maxFiles_) {
    lastError_ =
        Format("Cannot join %d input files: max output files %d reached", inputCount_, maxFiles_);
    return -1;
  }

  // The muxer, then its context.
  pending_.UseFilterGraph = !pending_.VideoFilters.empty();
  const AVOutputFormat* format = nullptr;
  if (!pending_.FormatName.empty()) {
    const std::string name = pending_.FormatName;
    pending_.FormatName.clear();
    format = lib::av_guess_format(name.c_str(), nullptr, nullptr);
    if (format == nullptr) {
      lastError_ =
          Format("Requested output format '%s' is not a suitable output format", name.c_str());
      return -1;
    }
  } else {
    format = lib::av_guess_format(nullptr, fileName.c_str(), nullptr);
    if (format == nullptr) {
      lastError_ = Format("Unable to find a suitable output format for '%s'", fileName.c_str());
      return -1;
    }
  }
  // The whole name is kept: a cut one would write to another file.
  const std::string libraryName = ToLibraryFileName(fileName);
  AVFormatContext* raw = nullptr;
  if (lib::avformat_alloc_output_context2(&raw, format, nullptr, libraryName.c_str()) < 0 ||
      raw == nullptr)
    throw FFmpegException("avformat_alloc_context failed");
  FormatContextPtr owned(raw);
  AVFormatContext* oc = raw;
  oc->io_open = OpenByName;
  oc->io_close2 = CloseByName;
  const int fileIndex = outputCount_;

  // A live feed from an "ffm" server is not possible: this library generation has no ffm.

  // The kinds of stream.
  // A sound container gets video only when it is asked for.
  bool useVideo = pending_.VideoStreamCopy || !pending_.VideoCodecName.empty() ||
                  (format->video_codec != AV_CODEC_ID_NONE && !AudioOnlyContainer(format));
  bool useCover = HoldsCoverArt(format);
  bool useAudio = pending_.AudioStreamCopy || format->audio_codec != AV_CODEC_ID_NONE ||
                  !pending_.AudioCodecName.empty();
  bool useSubtitle = pending_.SubtitleStreamCopy || format->subtitle_codec != AV_CODEC_ID_NONE ||
                     !pending_.SubtitleCodecName.empty();
  if (inputCount_ > 0) {
    TInputKinds kinds;
    const int examined = join ? 1 : inputCount_;
    for (int i = 0; i < examined; ++i) {
      const TInputKinds k = KindsOf(inputFiles_[i].get());
      kinds.Video |= k.Video;
      kinds.Audio |= k.Audio;
      kinds.Subtitle |= k.Subtitle;
      kinds.Cover |= k.Cover;
    }
    useVideo &= kinds.Video;
    useAudio &= kinds.Audio;
    useSubtitle &= kinds.Subtitle;
    // Cover art is kept where the container can hold it when no real video goes there;
    // it is never encoded as a video.
    useCover &= kinds.Cover && !useVideo;
  } else {
    useCover = false;
  }
  // Disabling video keeps the cover: sound types disable video, and a user converting a
  // song expects its cover to stay.
  useVideo &= !pending_.VideoDisable;
  useAudio &= !pending_.AudioDisable;
  useSubtitle &= !pending_.SubtitleDisable;

  // The streams.
  const struct {
    bool Use;
    void (TCustomFFmpeg::*Create)(AVFormatContext*, int);
    const char* Failure;
  } kinds[] = {{useVideo, &TCustomFFmpeg::NewVideoStream, "new_video_stream"},
               {useCover, &TCustomFFmpeg::NewCoverStream, "new_video_stream"},
               {useAudio, &TCustomFFmpeg::NewAudioStream, "new_audio_stream"},
               {useSubtitle, &TCustomFFmpeg::NewSubtitleStream, "new_subtitle_stream"}};
  for (const auto& kind : kinds) {
    if (!kind.Use) continue;
    try {
      (this->*kind.Create)(oc, fileIndex);
    } catch (const FFmpegException& e) {
      DropOutputStreams(fileIndex);
      lastError_ = Format("%s fail: %s", kind.Failure, e.what());
      return -1;
    }
  }

  // Metadata: the first of several entries with one key wins.
  if (pending_.RecordTimestamp != 0)
    lib::av_dict_set(&oc->metadata, "creation_time", CreationTime(pending_.RecordTimestamp).c_str(),
                     0);
  for (auto it = pending_.Metadata.rbegin(); it != pending_.Metadata.rend(); ++it)
    lib::av_dict_set(&oc->metadata, it->first.c_str(), it->second.c_str(), 0);
  pending_.Metadata.clear();

  // The slot.
  TOutputSlot& slot = outputFiles_[fileIndex];
  slot.Owned = std::move(owned);
  slot.Context = oc;
  slot.FileName = fileName;
  ++outputCount_;
  auto removeSlot = [this, fileIndex] {
    DropOutputStreams(fileIndex);
    outputFiles_[fileIndex] = TOutputSlot{};
    outputCount_ = fileIndex;
  };

  // A numbered image sequence needs a number pattern in its name.
  if ((format->flags & AVFMT_NEEDNUMBER) != 0 &&
      lib::av_filename_number_test(libraryName.c_str()) == 0) {
    lastError_ = fileName + ": " + OpenErrorText(AVERROR(EDOM));
    removeSlot();
    return -1;
  }

  // An existing file is overwritten, but only when the run starts (OpenOutputIO): a task
  // that never runs leaves no empty file behind. What would stop the open is found now.
  if ((format->flags & AVFMT_NOFILE) == 0) {
    slot.LibraryName = libraryName;
    slot.NeedsFile = true;
    const std::string local = LocalPath(fileName, libraryName);
    if (!local.empty()) {
      lastError_ = InputClash(local);
      const int r = lastError_.empty() ? WriteCheck(local) : 0;
      if (r < 0) lastError_ = fileName + ": " + OpenErrorText(r);
      if (!lastError_.empty()) {
        removeSlot();
        return -1;
      }
    }
  }

  // The muxer's parameters are checked when its header is written.

  // Muxing delays; the preload is a private option of the MPEG muxers now, and the loop
  // count one of the GIF muxer.
  oc->max_delay = static_cast<int>(pending_.MuxMaxDelay * AV_TIME_BASE);
  SetMuxerOption(oc, "preload", static_cast<std::int64_t>(pending_.MuxPreload * AV_TIME_BASE));
  SetMuxerOption(oc, "loop", pending_.LoopOutput);
  // An image name without a number is one picture: the first is written (later ones would
  // need a number), and the muxer is told it updates a single file.
  if (std::strcmp(format->name, "image2") == 0 &&
      lib::av_filename_number_test(libraryName.c_str()) == 0) {
    SetMuxerOption(oc, "update", 1);
    for (auto& s : outputStreams_)
      if (s->FileIndex == fileIndex && s->Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        s->SinglePicture = true;
  }
  oc->flags |= AVFMT_FLAG_NONBLOCK;
  AVDictionary* privateRaw = nullptr;
  if (holders_->ApplyToFormat(oc, AV_OPT_FLAG_ENCODING_PARAM, format->name, &privateRaw) < 0)
    GetLogger().Log(this, llWarning, "%s: some generic options were not accepted by the output",
                    fileName.c_str());
  DictionaryPtr privateOptions(privateRaw);
  if (oc->priv_data != nullptr) {
    for (const AVDictionaryEntry* e =
             lib::av_dict_get(privateOptions.get(), "", nullptr, AV_DICT_IGNORE_SUFFIX);
         e != nullptr; e = lib::av_dict_get(privateOptions.get(), "", e, AV_DICT_IGNORE_SUFFIX))
      if (lib::av_opt_set(oc->priv_data, e->key, e->value, 0) < 0)
        GetLogger().Log(this, llWarning, "Option \"%s\" = \"%s\" was not accepted by %s", e->key,
                        e->value, format->name);
  }
  streamIdMap_.fill(0);

  // Join: slot k belongs to input k, all writing the first slot's file.
  if (join && inputCount_ > 1) {
    joinMode_ = true;
    std::int64_t sum = 0;
    bool known = false;
    for (int i = 0; i < inputCount_; ++i) {
      const std::int64_t d = inputFiles_[i]->duration;
      if (d == AV_NOPTS_VALUE || d <= 0) continue;
      sum += d;
      known = true;
    }
    totalDuration_ = known ? sum : -1;
    for (int i = 1; i < inputCount_; ++i) {
      TOutputSlot& shared = outputFiles_[outputCount_++];
      shared.Context = oc;
      shared.FileName = fileName;
    }
  }
  return outputCount_;
}

}  // namespace qv
