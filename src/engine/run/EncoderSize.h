// Picture sizes some encoders refuse: RealVideo 1.0 takes multiples of 16, RealVideo 2.0,
// H.263+ and Cinepak multiples of 4, H.261 and H.263 only their standard sizes. A type that
// keeps the source's size would otherwise end without a file.
#pragma once

#include "runtime/LibraryPtr.h"

namespace qv {

// Changes the encoder's width and height to the nearest size its codec accepts (not larger
// than asked where a smaller one exists) and its pixel shape so that the picture keeps its
// aspect. False when the size was already acceptable.
bool FitEncoderSize(AVCodecContext* enc);

}  // namespace qv
