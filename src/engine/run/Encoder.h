// An output stream's encoder as the run drives it: opened once, fed frames, drained of
// packets, flushed at the end. libavcodec's encoders (CodecEncoder.cpp) and the engine's own
// adapters (EncoderAdapter.h) implement it, so a further encoder is one more file and a row in
// the adapter table. Subtitles keep libavcodec's own call, which has no frames.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/job/FFmpegException.h"
#include "engine/job/OutputStream.h"
#include "runtime/LibraryEntries.h"

namespace qv {

// What an encoder opens for.
struct TEncoderTarget {
  AVCodecContext* Settings = nullptr;     // the stream's parameters; Open completes them
  const AVFormatContext* File = nullptr;  // the output the stream belongs to
  const TOutputStream* Stream = nullptr;  // its record: the chosen codec and private options
  int Slot = 0;                           // output slot, for messages
  const char* TypeName = "";              // "Video", "Audio", ... for messages
  // The decoder feeding the stream, opened when asked (text subtitles need its style header).
  std::function<const AVCodecContext*()> SourceDecoder;
};

// An encoder that would not open. ShowStreams: the stream listing helps to see why.
class TEncoderRefused : public FFmpegException {
 public:
  TEncoderRefused(const std::string& text, bool showStreams)
      : FFmpegException(text), ShowStreams(showStreams) {}
  bool ShowStreams;
};

class TEncoder {
 public:
  virtual ~TEncoder() = default;
  // Throws TEncoderRefused.
  virtual void Open(const TEncoderTarget& target) = 0;
  // 0; AVERROR(EAGAIN) when its packets must be received first; another error code.
  virtual int Send(const AVFrame* frame) = 0;
  // No more frames: what it holds back comes out through Receive, then AVERROR_EOF.
  virtual int Flush() = 0;
  // 0 with a packet; AVERROR(EAGAIN) when it needs frames; AVERROR_EOF after the last one.
  virtual int Receive(AVPacket* packet) = 0;
  virtual const char* Name() const = 0;
  virtual AVCodecID Id() const = 0;
};

std::unique_ptr<TEncoder> MakeCodecEncoder();  // CodecEncoder.cpp
// The encoder an output stream asked for.
std::unique_ptr<TEncoder> MakeEncoder(const TOutputStream& stream);

}  // namespace qv
