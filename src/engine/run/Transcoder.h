// One run of a job: the outline that holds the run's stages, runs the setup, reads packets in
// the transcoding loop and ends the run (Loop.cpp). Everything the run allocates lives in it or
// its stages and goes with it; the opened codecs belong to the job's OpenEncoders and
// OpenDecoders so that the job closes them even after a failure.
#pragma once

#include <vector>

#include "AudioOutput.h"
#include "Decode.h"
#include "Muxing.h"
#include "Progress.h"
#include "RunOutcome.h"
#include "RunSetup.h"
#include "RunTables.h"
#include "SubtitleOutput.h"
#include "VideoOutput.h"
#include "engine/job/CustomFFmpeg.h"
#include "engine/setup/RunPlan.h"

namespace qv {

class TTranscoder {
 public:
  TTranscoder(TCustomFFmpeg& job, TRunPlan plan);
  ~TTranscoder();
  TTranscoder(const TTranscoder&) = delete;
  TTranscoder& operator=(const TTranscoder&) = delete;

  // The whole run: setup, the loop, draining, trailers and the final report. True when it
  // finished without a stop.
  bool Run();

 private:
  int ChooseInput();
  bool Iteration();
  bool SwitchSegment(int file);
  void DrainAll();
  void WriteTrailers();

  TCustomFFmpeg& job_;  // its public side only; the rest comes through the plan
  TRunPlan plan_;
  TPendingOptions& p_;
  // The stages in the order of the data flow; each holds references to the tables and to the
  // stages it hands its results to, so it comes after them.
  TRunTables tables_;
  TRunSetup setup_;
  TRunProgress progress_;
  TRunOutcome outcome_;
  TMuxer muxer_;
  TAudioOut audio_;
  TVideoOut video_;
  TSubtitleOut subtitle_;
  TDecodeStage decode_;
  std::vector<bool> noPacket_;
  int noPacketCount_ = 0;
  int segment_ = 0;                // join mode: the input being read
  std::vector<int> firstInputOf_;  // input run index of each file's stream 0
  std::vector<bool> drained_;      // per input run row; join mode drains at its segment switch
  PacketPtr packet_;               // the one read
};

}  // namespace qv
