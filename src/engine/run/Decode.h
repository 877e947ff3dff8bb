// Packet processing: decoding (or the end of input), the audio volume, rate emulation, the
// start-time gate, handing frames and subtitles to the outputs, and stream copy.
#pragma once

#include <memory>
#include <vector>

#include "AudioOutput.h"
#include "Muxing.h"
#include "Progress.h"
#include "RunOutcome.h"
#include "RunTables.h"
#include "SubtitleOutput.h"
#include "VideoOutput.h"
#include "runtime/LibraryPtr.h"

namespace qv {

class TCustomFFmpeg;
struct TPendingOptions;

class TDecodeStage {
 public:
  // The outputs a decoded frame or a copied packet goes to.
  struct TOutputs {
    TMuxer& Muxer;
    TAudioOut& Audio;
    TVideoOut& Video;
    TSubtitleOut& Subtitle;
  };
  TDecodeStage(TCustomFFmpeg& job, const TPendingOptions& options, TRunTables& tables,
               TRunOutcome& outcome, TRunProgress& progress, TOutputs outputs);
  ~TDecodeStage();
  TDecodeStage(const TDecodeStage&) = delete;
  TDecodeStage& operator=(const TDecodeStage&) = delete;

  // Once the run tables are filled, before the first packet.
  void Start();
  // One packet of input stream inputIndex, or the end of its input with packet null.
  // Negative on a decode error.
  int ProcessPacket(TInputRun& in, int inputIndex, AVPacket* packet);

 private:
  struct TVolume;  // Decode.cpp

  int ReceiveFrames(TInputRun& in, int inputIndex, bool draining);
  void HandleFrame(TInputRun& in, int inputIndex, AVFrame* frame);
  int DecodeSubtitle(TInputRun& in, int inputIndex, const AVPacket* packet);
  AVFrame* ApplyVolume(int inputIndex, AVFrame* frame);
  void PassFrame(TInputRun& in, int inputIndex, AVFrame* frame);
  void CopyPacket(TInputRun& in, int inputIndex, const AVPacket* packet);
  void RateEmulation(const TInputRun& in) const;

  TCustomFFmpeg& job_;
  const TPendingOptions& p_;
  TRunTables& tables_;
  TRunOutcome& outcome_;
  TRunProgress& progress_;
  TOutputs outputs_;
  FramePtr decoded_;
  PacketPtr copied_;  // a packet of stream copy on its way to the muxer
  // Per input run row.
  std::vector<std::unique_ptr<TVolume>> volumes_;  // made when the volume first applies
  std::vector<bool> multipleFramesWarned_;
  std::vector<bool> copySeenFrame_;  // per output run row
};

}  // namespace qv
