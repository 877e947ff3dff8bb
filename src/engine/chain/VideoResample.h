// Cropping and scaling of the pictures of one encoding video stream: at run start the
// stream is set up (bands, scaler, or the filter graph), and then every picture of its
// source passes CropAndScale before encoding.
#pragma once

#include <cstdint>
#include <string>

#include "FilterGraph.h"
#include "runtime/LibraryPtr.h"

namespace qv {

// Per output video stream; the output stream record embeds one.
struct TVideoStreamChain {
  bool CropActive = false;
  bool ResampleNeeded = false;
  int TopBand = 0, BottomBand = 0, LeftBand = 0, RightBand = 0;                  // current
  int OrigTopBand = 0, OrigBottomBand = 0, OrigLeftBand = 0, OrigRightBand = 0;  // as set up
  int ResampleWidth = 0, ResampleHeight = 0, ResamplePixFmt = -1;  // source size minus bands
  int OriginalWidth = 0, OriginalHeight = 0;                       // source size at set-up
  int EncoderWidth = 0, EncoderHeight = 0, EncoderPixFmt = -1;
  FramePtr TempPicture;  // scaled picture, the encoder's format and size
  SwsContextPtr Scaler;
  FramePtr Cropped;  // a cropped view of the source picture
  bool UseFilterGraph = false;
  TVideoFilterGraph Filters;
  TFilterGraphSetup GraphSetup;  // as built at set-up, for a rebuild after a size change
};

struct TVideoChainSetup {
  int InputWidth = 0, InputHeight = 0, InputPixFmt = -1;  // the source stream's decoder
  AVRational SampleAspect{0, 1};
  AVRational FrameRate{0, 1};  // of the source stream; 0/1 unknown
  int CropTop = 0, CropBottom = 0, CropLeft = 0, CropRight = 0;  // the pending bands
  std::string VideoFilters;                                      // empty: no filter graph
  int ScalerFlags = SWS_BICUBIC;                                 // the generic path's sws_flags
};

// Run start of one encoding video stream. Encoder: its width, height and pixel format are
// read; with a filter graph its size becomes the graph's output size; with resampling its
// bits per raw sample become 0. Raises FFmpegException with "Cannot allocate temp picture,
// check pix fmt", "Cannot get resampling context", or "Error opening filters: " + the
// library's reason.
void SetUpVideoChain(TVideoStreamChain& chain, const TVideoChainSetup& setup,
                     AVCodecContext* encoder);

// Where a picture comes from, for the frame-size message.
struct TPictureSource {
  const void* LogSender = nullptr;
  int FileIndex = 0, StreamIndex = 0;
};

// One picture (after the frame chain) for this stream. Without a filter graph: the picture
// to encode (Picture itself, a cropped view, or the scaled TempPicture), valid until the
// next call; null when the picture was dropped ("error cropping picture" logged at
// llError, or raised with ExitOnError). A source picture whose size or format changed is
// logged at llQuiet; the bands are rescaled and the scaler rebuilt with ScalerFlags (the
// generic path's "sws_flags"). With a filter graph, Picture is returned for PushFilterGraph; after
// a size change the graph is first rebuilt for the new size (bands rescaled the same way),
// so that it still gives the encoder's size ("Error opening filters: ..." when it cannot).
AVFrame* CropAndScale(TVideoStreamChain& chain, AVFrame* picture, const TPictureSource& source,
                      int scalerFlags, bool exitOnError);

}  // namespace qv
