// The entry of every decoded video picture: frame counting, deinterlacing, the custom hook
// and the frame-hook libraries. What comes out is the picture every output of the input
// stream then uses (filter graph, cropping, scaling, encoding).
//
// How the transcoding loop uses the chain (the job's methods wrap the per-job calls):
//  run start, per output video stream: copying, job.CheckVideoStreamCopy(); encoding,
//    SetUpVideoChain(stream.Video, setup, encoder) (VideoResample.h), before the encoder opens;
//  per decoded picture of an input video stream (pts in microseconds):
//    AVFrame* pic = job.EnterFrameChain(decoded, pts);
//    per encoding output stream of that input:
//      AVFrame* p = CropAndScale(stream.Video, pic, {&job, file, index}, scalerFlags,
//      exitOnError); with stream.Video.UseFilterGraph: PushFilterGraph(stream.Video.Filters, p,
//      pts), then
//        encode every PullFilterGraph(stream.Video.Filters) result (pts in microseconds);
//      else encode p unless it is null (dropped);
//      after encoding a picture: if (job.PreviewFlags() != 0) job.PreviewPicture(picture, ptsUs);
//  end of stream: PushFilterGraph(graph, nullptr, 0) and encode what PullFilterGraph still gives.
#pragma once

#include <cstdint>

#include "BitmapConvert.h"
#include "CustomHook.h"
#include "Deinterlace.h"
#include "FrameHookLibrary.h"
#include "runtime/LibraryPtr.h"

namespace qv {

// Per job; the job embeds one.
struct TFrameChainState {
  int FrameCounter = 0;  // pictures that entered the chain; the first is 1
  BufferPtr HookBuffer;  // the working picture's pixels; grows, reused while we alone hold it
  FramePtr Work;         // the working picture over HookBuffer
  TBitmapContext HookBitmap;
  TFrameHookList FrameHooks;
  TDeinterlacer Deinterlacer;
  bool DeinterlaceRefused = false;  // said once: the same format comes again and again
};

// What the chain reads and changes in the job for one picture.
struct TFrameChainJob {
  TCustomFFmpeg* Sender = nullptr;
  TCustomHookEvent* DoCustomHook = nullptr;  // may be cleared by the chain
  bool* UsingFrameHooks = nullptr;           // may be cleared by the chain
  bool Deinterlace = false;
};

// One decoded picture (Pts: the input stream's, microseconds). Returns Decoded itself when
// no stage is on, else the chain's working picture with Decoded's properties: a copy that
// was deinterlaced and/or changed by the hooks. The result stays valid until the next call
// (the working picture is reference-counted: whoever keeps a reference keeps its pixels).
// Decoded is never written to.
AVFrame* EnterFrameChain(TFrameChainState& state, const TFrameChainJob& job, AVFrame* decoded,
                         std::int64_t pts);

// The frame-hook list (each hook's Release in order), then the working picture and the
// deinterlacer, then the hook bitmap context; FrameCounter := 0.
void ResetFrameChain(TFrameChainState& state);

// Run start, for a video output stream that copies: raises FFmpegException when a stage
// that needs decoded pictures is on (the custom hook, frame-hook libraries, previews).
void CheckVideoStreamCopy(bool customHook, bool usingFrameHooks, std::uint8_t previewFlags);

}  // namespace qv
