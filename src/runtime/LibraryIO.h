// The one way the engine, the probe and the player open media inputs and outputs by name.
//
// A "unicode:utf8:" name is opened by our own file I/O (an AVIOContext with read, write, seek
// and size on the UTF-8 path); every other name is left to libavformat. Results are the
// library's error codes (negative AVERROR values).
#pragma once

#include <string>

#include "MediaHeaders.h"

namespace qv {

// Like avformat_open_input. *ctx may be a context allocated by the caller (with its
// interrupt callback set) or null. On failure *ctx is null and everything is freed.
int LibraryOpenInput(AVFormatContext** ctx, const std::string& libraryName,
                     const AVInputFormat* format, AVDictionary** options);
// Closes an input opened by LibraryOpenInput, including our own I/O.
void LibraryCloseInput(AVFormatContext** ctx);

// Like avio_open2 (flags AVIO_FLAG_READ, _WRITE or _READ_WRITE; the write modes create or
// truncate the file).
int LibraryOpenIO(AVIOContext** pb, const std::string& libraryName, int flags,
                  const AVIOInterruptCB* interrupt, AVDictionary** options);
// Flushes and closes an AVIOContext opened by LibraryOpenIO; 0 or a negative error.
int LibraryCloseIO(AVIOContext** pb);

}  // namespace qv
