// The run tables: one row per input stream and per output stream, filled by the run setup,
// held by the outline (Transcoder.h) and read by every stage. A row keeps only what more than
// one stage needs; what one stage alone uses lives in that stage.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "EncodeStats.h"
#include "Encoder.h"
#include "engine/job/InputStream.h"
#include "engine/job/OutputStream.h"

namespace qv {

struct TInputRun {
  TInputStream* In = nullptr;
  AVCodecContext* Decoder = nullptr;  // opened, owned by the job's OpenDecoders
  int Quality = 0;                    // of the last decoded picture: decoding sets it for video out
};

struct TOutputRun {
  TOutputStream* Out = nullptr;
  AVFormatContext* Context = nullptr;  // the file it writes (shared in join mode)
  AVStream* Stream = nullptr;
  AVCodecContext* Encoder = nullptr;  // the stream record's; the job's OpenEncoders once open
  std::unique_ptr<TEncoder> Coder;    // what encodes it, open from the run-start setup on
  int Index = 0;                      // its row: the stages keep their per-stream state under it
  int Slot = 0;                       // output slot that owns the file
  int Source = -1, SyncSource = -1;   // indices in the input run table
  bool ResampleNeeded = false;        // audio: the setup's choice, for audio out's message
  AVRational PacketTimeBase{1, 1};    // of the packets handed to the muxer
  double CopyEnd = 0.0;               // stream copy: end of the last packet, seconds (for Position)
  // First pass: the setup opens it, the muxer writes the encoder's statistics into it.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> PassLog{nullptr, &std::fclose};
  TEncodeStats Stats;        // the muxer writes it, the progress report reads it
  std::int64_t Packets = 0;  // written to the file by the muxer; the outcome checks it
};

struct TRunTables {
  std::vector<TInputRun> Inputs;
  std::vector<TOutputRun> Outputs;
  // Join mode: source and sync input of output stream j in segment k, at k x streams + j.
  std::vector<std::array<int, 2>> JoinSources;

  // Where an output stream stands, in seconds of output.
  double Position(const TOutputRun& o) const;
};

// "Video", "Audio", ... for messages.
const char* MediaTypeName(AVMediaType type);

}  // namespace qv
