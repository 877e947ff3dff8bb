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
  // Decode.cpp: one packet, or the end of input with Packet null. Negative on a decode error.
  int ProcessPacket(TInputRun& in, int inputIndex, AVPacket* packet);
  int ReceiveFrames(TInputRun& in, int inputIndex, bool draining);
  void HandleFrame(TInputRun& in, int inputIndex, AVFrame* frame);
  int DecodeSubtitle(TInputRun& in, int inputIndex, const AVPacket* packet);
  AVFrame* ApplyVolume(TInputRun& in, AVFrame* frame);
  void PassFrame(TInputRun& in, int inputIndex, AVFrame* frame);
  void CopyPacket(TInputRun& in, int inputIndex, const AVPacket* packet);
  void RateEmulation(const TInputRun& in) const;
  AVPacket* Packet() { return packet_.get(); }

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
  std::vector<bool> noPacket_;
  int noPacketCount_ = 0;
  int segment_ = 0;                // join mode: the input being read
  std::vector<int> firstInputOf_;  // input run index of each file's stream 0
  PacketPtr packet_, outPacket_;
  FramePtr decoded_;
};

}  // namespace qv
