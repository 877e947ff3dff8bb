// One stream of an input file, from the open of the file until the job is released. The
// open prepares its decoder context; the run-start setup and the transcoding loop use it.
#pragma once

#include <cstdint>

#include "LibraryPtr.h"

namespace qv {

struct TInputStream {
  // --- set when the file is opened ---
  int FileIndex = 0;
  int StreamIndex = 0;
  AVStream* Stream = nullptr;  // owned by the input's format context
  // Decoder context with the stream's parameters, the thread count and the generic decoding
  // options applied; not opened. Null for a stream without a decoder (data, attachment, or
  // a codec this build cannot decode).
  CodecContextPtr Decoder;
  const AVCodec* Codec = nullptr;  // the decoder forced by name, else the default one
  bool ForcedCodec = false;
  DictionaryPtr DecoderOptions;  // private options for avcodec_open2

  // --- run start and loop ---
  bool Unused = true;
  bool DecodingNeeded = false;
  std::int64_t Pts = 0, NextPts = 0, Start = 0;
  bool IsStart = true;
  bool PastRecordingTime = false;
  bool Flushed = false;
};

}  // namespace qv
