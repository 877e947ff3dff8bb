// The text of a failed open's error code, in the words Quorvex has always shown.
#pragma once

#include <string>

namespace qv {

// "No such file or directory", "Invalid data found when processing input", "Unknown format"
// (AVERROR_DEMUXER_NOT_FOUND: no demuxer recognised the file), ... or
// "Error number %d occurred".
std::string OpenErrorText(int code);

}  // namespace qv
