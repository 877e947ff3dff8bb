// The text of a failed open's error code, in the words Quorvex has always shown.
#pragma once

#include <string>

#include "MediaHeaders.h"

namespace qv {

// "No such file or directory", "Invalid data found when processing input", "Unknown format"
// (AVERROR_DEMUXER_NOT_FOUND: no demuxer recognised the file), ... or
// the library's or the system's words for any other code ("No space left on device"), and
// "Error number %d occurred" only when neither knows it.
std::string OpenErrorText(int code);
// The words of the media library or the system for an error code, as above.
std::string SystemErrorText(int code);

// The code to report for a failed LibraryOpenInput of a name: the library no longer tells
// "no demuxer wants this" (reported as AVERROR_DEMUXER_NOT_FOUND) apart from "a demuxer
// choked on it", so without a forced format the file's contents are probed once more.
int InputOpenError(int result, const std::string& libraryName, const AVInputFormat* format);

}  // namespace qv
