// The second pass of the library's own rate control (MPEG-1/2/4, H.263, WMV, FLV, RV...)
// refuses a bit rate its statistics cannot reach, and this library generation then frees one
// of its expressions twice and takes the whole process down. So the encoder is tried first:
// the bits the first pass counted give a firm lower bound, and near it the encoder is opened
// once in a forked child that can fail alone.
#pragma once

#include <string>

#include "runtime/LibraryPtr.h"

namespace qv {

// "" when Ctx (a video encoder set up for its second pass, stats_in filled) can be opened
// with Codec and Options; otherwise the reason, for the user.
std::string PassTwoRefusal(AVCodecContext* ctx, const AVCodec* codec, const AVDictionary* options);

}  // namespace qv
