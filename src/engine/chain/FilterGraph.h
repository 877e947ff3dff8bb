// The filter graph of one encoding video stream: "buffer" as "src", then a crop and a
// scale filter when the bands or the encoder's size ask for them, then the video filters
// text between "in" and "out", ending in a "buffersink" named "ffmpeg_output" that accepts
// only the encoder's pixel format (the library converts to it when needed).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/LibraryPtr.h"

namespace qv {

struct TVideoFilterGraph {
  FilterGraphPtr Graph;
  AVFilterContext* Source = nullptr;  // "src"
  AVFilterContext* Sink = nullptr;    // "ffmpeg_output"
  FramePtr Output;                    // the picture last taken from the graph
};

struct TFilterGraphSetup {
  int InputWidth = 0, InputHeight = 0, InputPixFmt = -1;
  AVRational SampleAspect{0, 1};
  AVRational FrameRate{0, 1};  // of the pictures fed; filters that add pictures (tpad) need it
  bool CropActive = false;
  int CropTop = 0, CropBottom = 0, CropLeft = 0, CropRight = 0;
  int EncoderWidth = 0, EncoderHeight = 0, EncoderPixFmt = -1;
  int ScalerFlags = 4;
  std::string Filters;  // the video filters text; empty: none
};

// Builds the graph. False with *LastError = the library's reason; on success the sink's
// picture size is in *OutWidth, *OutHeight (what the encoder must take).
bool BuildFilterGraph(TVideoFilterGraph& graph, const TFilterGraphSetup& setup, int* outWidth,
                      int* outHeight, std::string* lastError);
// Feeds one picture with its pts in microseconds; the picture stays the caller's. A null
// picture ends the stream at Pts (the end of the last picture; AV_NOPTS_VALUE unknown): the
// graph then gives what it still holds. False when the library refuses it.
bool PushFilterGraph(TVideoFilterGraph& graph, const AVFrame* picture, std::int64_t pts);
// The next picture out of the graph (pts in microseconds), or null when the graph needs
// more input. Valid until the next call.
AVFrame* PullFilterGraph(TVideoFilterGraph& graph);

}  // namespace qv
