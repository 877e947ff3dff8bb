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

#include "EncodeStats.h"
#include "Encoder.h"
#include "engine/job/CustomFFmpeg.h"
#include "engine/setup/RunPlan.h"

namespace qv {

// State a stage keeps per stream, declared and freed in the stage's own file.
struct TVolumeState;  // Decode.cpp
struct TVolumeStateFree {
  void operator()(TVolumeState* state) const;
};
struct TAudioOutState;  // AudioOutput.cpp
struct TAudioOutStateFree {
  void operator()(TAudioOutState* state) const;
};
struct TVideoOutState;  // VideoOutput.cpp
struct TVideoOutStateFree {
  void operator()(TVideoOutState* state) const;
};
struct TPacketFilterState;  // Muxing.cpp
struct TPacketFilterStateFree {
  void operator()(TPacketFilterState* state) const;
};

struct TInputRun {
  TInputStream* In = nullptr;
  AVCodecContext* Decoder = nullptr;  // opened, owned by the job's OpenDecoders
  int Quality = 0;                    // of the last decoded picture
  bool MultipleFramesWarned = false;
  std::unique_ptr<TVolumeState, TVolumeStateFree> Volume;  // made when the volume first applies
  bool Drained = false;  // join mode: drained at its segment switch
};

struct TOutputRun {
  TOutputStream* Out = nullptr;
  AVFormatContext* Context = nullptr;  // the file it writes (shared in join mode)
  AVStream* Stream = nullptr;
  AVCodecContext* Encoder = nullptr;  // the stream record's; the job's OpenEncoders once open
  std::unique_ptr<TEncoder> Coder;    // what encodes it, open from the run-start setup on
  int Slot = 0;                       // output slot that owns the file
  int Source = -1, SyncSource = -1;   // indices in the input run table
  bool CopySeenFrame = false;
  bool ResampleNeeded = false;  // audio: the setup's choice
  // The stages' own state, made as each first works on the stream.
  std::unique_ptr<TAudioOutState, TAudioOutStateFree> Audio;
  std::unique_ptr<TVideoOutState, TVideoOutStateFree> Video;
  std::unique_ptr<TPacketFilterState, TPacketFilterStateFree> PacketFilters;  // set up with the run
  AVRational PacketTimeBase{1, 1};  // of the packets handed to WritePacket
  double CopyEnd = 0.0;             // stream copy: end of the last packet, seconds
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> PassLog{nullptr, &std::fclose};
  TEncodeStats Stats;
  std::int64_t Packets = 0;  // written to the file
};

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
  void SetUpBitstreamFilters(TOutputRun& o);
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
  void FlushEncoder(TOutputRun& o);
  void RateEmulation(const TInputRun& in) const;
  // VideoOutput.cpp
  // One picture of the frame chain for one output stream: cropping and scaling or the
  // filter graph, then the sync rules and the encoder. Picture null: the end of the stream.
  void VideoStream(TOutputRun& o, TInputRun& in, AVFrame* picture);
  // Pts: the picture's time in microseconds, which drives the duplicate and drop rules.
  void VideoOutput(TOutputRun& o, TInputRun& in, AVFrame* picture, bool scaled, std::int64_t pts);
  std::int64_t FilteredTime(const TOutputRun& o, const TInputRun& in,
                            const AVFrame* filtered) const;
  // AudioOutput.cpp
  void AudioOutput(TOutputRun& o, TInputRun& in, AVFrame* frame);
  void MakeResampler(TOutputRun& o, const AVFrame* frame);
  void Resample(TOutputRun& o, const AVFrame* frame, int skip);
  AVFrame* Scratch(FramePtr& frame, const AVCodecContext* enc, int samples);
  void EncodeFifo(TOutputRun& o, bool flush);
  void WriteSilence(TOutputRun& o, std::int64_t samples);
  // SubtitleOutput.cpp
  void SubtitleOutput(TOutputRun& o, const TInputRun& in, AVSubtitle* subtitle);
  // Muxing.cpp
  void SendFrame(TOutputRun& o, const AVFrame* frame);  // frame null: drain
  void ReceivePackets(TOutputRun& o);
  void WritePacket(TOutputRun& o, AVPacket* packet);
  void FilterPacket(TOutputRun& o, std::size_t stage, AVPacket* packet);
  void Mux(TOutputRun& o, AVPacket* packet, AVRational timeBase);
  void DrainFilters(TOutputRun& o);
  // RunOutcome.cpp: after a run that was not stopped, throws when an output stream got
  // nothing; records a warning for an input that ended early.
  void NotePacketRead(int file, const AVPacket* packet, const AVStream* st);
  void CheckOutcome();
  // Progress.cpp
  void Report(int inputIndex, bool last);
  void WriteVideoStats(TOutputRun& o, int frameSize);
  double Position(const TOutputRun& o) const;
  std::int64_t OutputSize() const;

  const char* TypeName(AVMediaType type) const;
  AVPacket* Packet() { return packet_.get(); }

  TCustomFFmpeg& job_;  // its public side only; the rest comes through the plan
  TRunPlan plan_;
  TPendingOptions& p_;
  std::vector<TInputRun> inputs_;
  std::vector<TOutputRun> outputs_;
  // Join mode: source and sync input of output stream j in segment k, at k x streams + j.
  std::vector<std::array<int, 2>> joinSources_;
  std::vector<bool> inputEnded_, noPacket_;
  // Per input file: the read error that ended it (0: none or the end of the file), the
  // damaged pictures and packets (flagged corrupt by the decoder or failing to decode), and how far
  // its timestamps reached (microseconds).
  std::vector<int> inputReadError_, inputDamage_;
  std::vector<std::int64_t> inputReach_;
  int noPacketCount_ = 0;
  int segment_ = 0;                // join mode: the input being read
  std::vector<int> firstInputOf_;  // input run index of each file's stream 0
  std::int64_t timerStart_ = 0, lastReport_ = 0;
  double videoBytes_ = 0, audioBytes_ = 0, extraBytes_ = 0;
  int dupFrames_ = 0, dropFrames_ = 0;
  bool dupDropChanged_ = false;
  std::array<int, 52> qpHistogram_{};
  PacketPtr packet_, outPacket_;
  FramePtr decoded_;
  std::vector<std::uint8_t> subtitleBuffer_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> vstats_{nullptr, &std::fclose};
};

}  // namespace qv
