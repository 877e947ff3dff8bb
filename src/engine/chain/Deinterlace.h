// Deinterlacing of decoded pictures: every input picture gives exactly one output picture
// at once. The deinterlacer is the media library's "pp" filter with its "fd" subfilter,
// which filters every second line with (-1 4 2 4 -1)/8: the classic single-picture
// deinterlacer. yadif and bwdif look at the next picture and hold each one back, which the
// frame chain (one picture in, the same picture out) cannot wait for.
#pragma once

#include "runtime/LibraryPtr.h"

namespace qv {

// A small private graph, built on first use and rebuilt when size or format changes.
struct TDeinterlacer {
  FilterGraphPtr Graph;
  AVFilterContext* Source = nullptr;
  AVFilterContext* Sink = nullptr;
  int Width = 0, Height = 0, PixFmt = -1;
  bool Broken = false;  // the graph could not be built for this size and format
  FramePtr Output;
};

// Deinterlaces Picture into Out (width, height, format and planes of Picture; Out must have
// its buffers). Formats the library's filter refuses are filtered the same way by our own
// code when their components are bytes (RGB). False when the format is not supported or the
// library fails; the caller then goes on with Picture.
bool Deinterlace(TDeinterlacer& state, const AVFrame* picture, AVFrame* out);

}  // namespace qv
