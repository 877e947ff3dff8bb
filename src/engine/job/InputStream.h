// One stream of an input file, from the open of the file until the job is released. The
// open prepares its decoder context; the run-start setup and the transcoding loop use it.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/LibraryPtr.h"

namespace qv {

inline bool AttachedPicture(const AVStream* st) {
  return (st->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

// How well a stream serves as the source of its kind: the most frames (the container's count
// stands for the frames read while probing, which the library no longer shows); where that
// is unknown (0 in MKV and TS) the main stream is the one with the most pixels or channels,
// then the highest bit rate, then the default one. Compared as a whole, greater is better.
inline std::array<std::int64_t, 4> SourceRank(const AVStream* st) {
  const AVCodecParameters* par = st->codecpar;
  const std::int64_t size = par->codec_type == AVMEDIA_TYPE_VIDEO
                                ? std::int64_t{par->width} * par->height
                                : par->ch_layout.nb_channels;
  return {st->nb_frames, size, par->bit_rate,
          (st->disposition & AV_DISPOSITION_DEFAULT) != 0 ? 1 : 0};
}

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
