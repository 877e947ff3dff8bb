#include "OpenErrorText.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "FFmpegLoader.h"
#include "LibraryEntries.h"
#include "LibraryIO.h"
#include "LibraryPtr.h"
#include "StringFormat.h"

namespace qv {
namespace {

// Whether any demuxer recognises the file's contents. True when the file cannot be read
// again: then the open's own error stands.
bool ContentRecognised(const std::string& libraryName) {
  AVIOContext* raw = nullptr;
  if (LibraryOpenIO(&raw, libraryName, AVIO_FLAG_READ, nullptr, nullptr) < 0) return true;
  IOContextPtr pb(raw);
  const AVInputFormat* format = nullptr;
  return lib::av_probe_input_buffer2(pb.get(), &format, libraryName.c_str(), nullptr, 0, 0) >= 0;
}

}  // namespace

std::string OpenErrorText(int code) {
  switch (code) {
    case AVERROR(ENOENT):
      return "No such file or directory";
    case AVERROR(EIO):
      return "I/O error";
    case AVERROR(ENOMEM):
      return "Not enough memory";
    case AVERROR(EINVAL):
    case AVERROR_INVALIDDATA:
      return "Invalid data found when processing input";
    case AVERROR_EOF:
      return "End of file";
    case AVERROR(EDOM):
      return "Number syntax expected in filename";
    case AVERROR_DEMUXER_NOT_FOUND:
      return "Unknown format";
    case AVERROR_PROTOCOL_NOT_FOUND:
      return "Unsupported network protocol";
    case AVERROR(ENOSYS):
    case AVERROR_PATCHWELCOME:
      return "Not yet implemented in FFmpeg";
    default:
      return SystemErrorText(code);
  }
}

std::string SystemErrorText(int code) {
  // The library's own words first; for a plain system error (a full disk, a read-only file
  // system) the C library's, so the user learns what went wrong, not a number.
  char text[256] = {};
  if (LibraryLoader().KindLoaded(lkAVUtil) && lib::av_strerror(code, text, sizeof text) == 0 &&
      text[0] != '\0' && std::strncmp(text, "Error number", 12) != 0)
    return text;
  if (code < 0 && code > -4096) {
    char buffer[256] = {};
    const char* system = strerror_r(-code, buffer, sizeof buffer);
    if (system != nullptr && std::strncmp(system, "Unknown error", 13) != 0) return system;
  }
  return Format("Error number %d occurred", code);
}

int InputOpenError(int result, const std::string& libraryName, const AVInputFormat* format) {
  if (result == AVERROR_INVALIDDATA && format == nullptr && !ContentRecognised(libraryName))
    return AVERROR_DEMUXER_NOT_FOUND;
  return result;
}

}  // namespace qv
