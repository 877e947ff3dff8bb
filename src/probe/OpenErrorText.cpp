/*
 * Maps the library's error codes from opening an input to fixed English texts. EINVAL shares the
 * invalid-data text and ENOSYS the not-implemented text. Any other code is shown by its number.
 */
#include "OpenErrorText.h"

#include <cerrno>

#include "runtime/MediaHeaders.h"
#include "runtime/StringFormat.h"

namespace qv {

std::string OpenErrorText(int code) {
  switch (code) {
    case AVERROR(ENOENT): return "No such file or directory";
    case AVERROR(EIO): return "I/O error";
    case AVERROR(ENOMEM): return "Not enough memory";
    case AVERROR(EINVAL):
    case AVERROR_INVALIDDATA: return "Invalid data found when processing input";
    case AVERROR_EOF: return "End of file";
    case AVERROR(EDOM): return "Number syntax expected in filename";
    case AVERROR_DEMUXER_NOT_FOUND: return "Unknown format";
    case AVERROR_PROTOCOL_NOT_FOUND: return "Unsupported network protocol";
    case AVERROR(ENOSYS):
    case AVERROR_PATCHWELCOME: return "Not yet implemented in FFmpeg";
    default: return Format("Error number %d occurred", code);
  }
}

}  // namespace qv
