// One run of a job: the run-start setup and the transcoding loop. Everything the run
// allocates lives here and goes with it; the opened codecs belong to the job's
// OpenEncoders and OpenDecoders so that the job closes them even after a failure.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AudioOutput.h"
#include "Decode.h"
#include "Encoder.h"
#include "Muxing.h"
#include "Progress.h"
#include "RunOutcome.h"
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
  // RunSetupStreams.cpp: the run tables, pairing and each stream's parameters.
  void SetUpTables();
  void PairStreams();
  void SetUpStream(TOutputRun& o);
  void SetUpStreamCopy(TOutputRun& o, const TInputRun& in);
  void SetUpEncoding(TOutputRun& o, TInputRun& in);
  void SetUpPassLog(TOutputRun& o, int index);
  // RunSetupOpen.cpp: codecs, timestamps, metadata, chapters and headers.
  void OpenEncoders();
  void OpenDecoders();
  void OpenDecoder(TInputRun& in);
  void InitialTimestamps();
  void MapMetadata();
  void CopyChapters();
  void WriteHeaders();
  void ListStreams();
  // Loop.cpp
  int ChooseInput();
  bool Iteration();
  bool SwitchSegment(int file);
  void DrainAll();
  void WriteTrailers();

  TCustomFFmpeg& job_;  // its public side only; the rest comes through the plan
  TRunPlan plan_;
  TPendingOptions& p_;
  TRunTables tables_;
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
  PacketPtr packet_;               // the one read
};

}  // namespace qv
