// One stream of an output file, from its creation until the job is released. The stream
// setup fills the creation half; the run-start setup and the transcoding loop fill the rest.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/chain/VideoResample.h"
#include "runtime/LibraryPtr.h"

namespace qv {

struct TEncoderAdapter;

struct TOutputStream {
  // --- set when the stream is created ---
  int FileIndex = 0;           // output slot that owns the stream's file
  int StreamIndex = 0;         // index in that file
  AVStream* Stream = nullptr;  // owned by the file's format context
  // Our encoder context (also for stream copy, where it carries the pending settings the
  // copy keeps). Allocated for Codec so that its private options can be set.
  CodecContextPtr Encoder;
  const AVCodec* Codec = nullptr;            // null for stream copy or when no encoder exists
  bool ForcedCodec = false;                  // Codec was chosen by name
  const TEncoderAdapter* Adapter = nullptr;  // encodes it instead of a Codec
  bool StreamCopy = false;
  bool CoverArt = false;       // copies an input's attached picture as the file's cover
  bool SinglePicture = false;  // an image file without a number in its name: one picture
  // Private options of the encoder for avcodec_open2 (what the generic path kept for it).
  DictionaryPtr EncoderOptions;
  // Fixed quality asked for (118 x the quantiser scale), 0 when none.
  float Quality = 0.0f;
  bool SameQuality = false;

  // --- run start and loop ---
  int Source = -1;      // index of the input stream it takes data from
  int SyncSource = -1;  // input stream whose clock drives it
  std::int64_t SyncPosition = 0;
  int FrameNumber = 0;
  bool EncodingNeeded = false;
  bool FirstSegment = true;
  // Video: cropping, scaling or the filter graph between the frame chain and the encoder.
  TVideoStreamChain Video;
};

}  // namespace qv
