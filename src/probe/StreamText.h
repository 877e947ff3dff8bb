// One stream of an opened input described as text.
#pragma once

#include <string>

#include "runtime/MediaHeaders.h"

namespace qv {

// The decoder's name and long name ("h264(H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10)"); for a
// stream without a decoder, the codec's own name or its four-character tag.
std::string CodecName(const AVStream* stream);

// "Stream #1[0x1c0](eng), 1/90000: Audio: mp2, 44100 Hz, ..., Duration: 00:00:03.000",
// without a line end.
std::string StreamLineText(const AVFormatContext* context, int index);

}  // namespace qv
