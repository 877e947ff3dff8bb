/*
 * Opens a media file through the library, or takes an input opened elsewhere, and keeps its size
 * and per-kind stream counts. LoadFile and AttachContext both start with CloseFile, so at most one
 * input is held. context_ points to the input either way, while owned_ holds it only when LoadFile
 * opened it. Refresh recomputes the kept numbers after each change of input, starting from -1.
 */
#include "AVProbe.h"

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "runtime/CodecLock.h"
#include "runtime/FFmpegLoader.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/LibraryEntries.h"
#include "runtime/LibraryIO.h"
#include "runtime/OpenErrorText.h"
#include "runtime/UnicodeProtocol.h"

namespace qv {
namespace {

// Bytes the file system reports for a name; -1 when it cannot say.
std::int64_t FileSystemSize(const std::filesystem::path& path) {
  // The error_code overload reports failure without throwing.
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

}  // namespace

TCustomAVProbe::TCustomAVProbe() = default;

// Not CloseFile: no virtual calls from a destructor.
TCustomAVProbe::~TCustomAVProbe() { ReleaseContext(); }

// Checks in a fixed order (codec, format, util, scale) and throws for the first library found
// missing.
void TCustomAVProbe::CheckLibraries() const {
  const TFFmpegLoader& loader = LibraryLoader();
  if (!loader.KindLoaded(lkAVCodec)) throw std::runtime_error("LibAVCodec not loaded.");
  if (!loader.KindLoaded(lkAVFormat)) throw std::runtime_error("LibAVFormat not loaded.");
  if (!loader.KindLoaded(lkAVUtil)) throw std::runtime_error("LibAVUtil not loaded.");
  if (!loader.KindLoaded(lkSwScale)) throw std::runtime_error("LibSwScale not loaded.");
}

// Besides logging, the text is kept as lastError_ for LastError.
void TCustomAVProbe::ReportError(int libraryLevel, const std::string& text) {
  GetLogger().Log(this, FromLibraryLevel(libraryLevel), text);
  lastError_ = text;
}

bool TCustomAVProbe::LoadFile(const std::string& fileName, const std::string& formatName) {
  CheckLibraries();
  CloseFile();

  const AVInputFormat* format = nullptr;
  if (!formatName.empty()) {
    // An unknown forced format fails before anything is opened.
    format = lib::av_find_input_format(formatName.c_str());
    if (format == nullptr) {
      lastError_ = "Unknown input format: " + formatName;
      return false;
    }
  }

  // The flags must be set before the open, so the context is allocated here.
  AVFormatContext* ctx = lib::avformat_alloc_context();
  if (ctx == nullptr) {
    // 16 is the library's error level.
    ReportError(16, fileName + ": " + OpenErrorText(AVERROR(ENOMEM)));
    return false;
  }
  ctx->flags |= AVFMT_FLAG_NONBLOCK;
  const std::string libraryName = ToLibraryFileName(fileName);
  int result = LibraryOpenInput(&ctx, libraryName, format, nullptr);
  if (result < 0) {
    result = InputOpenError(result, libraryName, format);
    ReportError(16, fileName + ": " + OpenErrorText(result));
    CloseFile();
    return false;
  }
  // Ownership is taken only after a successful open, so a failed open leaves owned_ empty.
  owned_.reset(ctx);
  context_ = ctx;

  {
    // The stream-info search runs under the codec lock.
    TCodecLockGuard lock;
    result = lib::avformat_find_stream_info(ctx, nullptr);
  }
  if (result < 0) {
    // This failure is kept in lastError_ without being logged, unlike a failed open.
    lastError_ = fileName + ": could not find codec parameters";
    CloseFile();
    return false;
  }
  Refresh();
  forcedFormat_ = formatName;
  return true;
}

void TCustomAVProbe::ReleaseContext() {
  // Resetting owned_ closes the input only when this probe opened it; an attached one is just
  // forgotten.
  context_ = nullptr;
  owned_.reset();
}

void TCustomAVProbe::CloseFile() {
  forcedFormat_.clear();
  ReleaseContext();
  Refresh();
}

void TCustomAVProbe::AttachContext(AVFormatContext* ctx) {
  CheckLibraries();
  CloseFile();
  // owned_ stays empty here, so CloseFile and the destructor never close an attached input.
  context_ = ctx;
  Refresh();
}

void TCustomAVProbe::ResetState() {
  fileSize_ = -1;
  streamCount_ = programCount_ = -1;
  audioStreamCount_ = videoStreamCount_ = subtitleStreamCount_ = -1;
  firstAudioStream_ = firstVideoStream_ = firstSubtitleStream_ = -1;
}

void TCustomAVProbe::Refresh() {
  ResetState();
  if (context_ == nullptr) return;

  // With no I/O context or a negative size from the library, the size is 0, and the file system is
  // asked instead when the name is an existing non-directory path.
  std::int64_t containerSize = context_->pb != nullptr ? lib::avio_size(context_->pb) : 0;
  if (containerSize < 0) containerSize = 0;  // the library cannot tell
  fileSize_ = containerSize;
  if (containerSize <= 0) {
    std::error_code ec;
    const std::filesystem::path path(FileName());
    if (!path.empty() && std::filesystem::exists(path, ec) &&
        !std::filesystem::is_directory(path, ec))
      fileSize_ = FileSystemSize(path);
  }

  streamCount_ = static_cast<int>(context_->nb_streams);
  programCount_ = static_cast<int>(context_->nb_programs);
  // Counts start at 0 only when there is an input; without one they stay -1.
  audioStreamCount_ = videoStreamCount_ = subtitleStreamCount_ = 0;
  for (int i = 0; i < streamCount_; ++i) {
    switch (context_->streams[i]->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        ++videoStreamCount_;
        if (firstVideoStream_ < 0) firstVideoStream_ = i;
        break;
      case AVMEDIA_TYPE_AUDIO:
        ++audioStreamCount_;
        if (firstAudioStream_ < 0) firstAudioStream_ = i;
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        ++subtitleStreamCount_;
        if (firstSubtitleStream_ < 0) firstSubtitleStream_ = i;
        break;
      default:
        break;  // data and attachments are not counted
    }
  }
}

std::string TCustomAVProbe::FileName() const {
  // Empty when there is no input or it has no URL.
  if (context_ == nullptr || context_->url == nullptr) return {};
  return FromLibraryFileName(context_->url);
}

std::string TCustomAVProbe::FormatName() const {
  if (context_ == nullptr || context_->iformat == nullptr || context_->iformat->name == nullptr)
    return {};
  return context_->iformat->name;
}

std::string TCustomAVProbe::FormatLongName() const {
  if (context_ == nullptr || context_->iformat == nullptr ||
      context_->iformat->long_name == nullptr)
    return {};
  return context_->iformat->long_name;
}

}  // namespace qv
