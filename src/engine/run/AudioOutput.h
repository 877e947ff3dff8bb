// Audio output: resampling and sample-format conversion (libswresample), the sync rules
// (silence, dropping, drift compensation), the sample FIFO and encoding in whole frames.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Muxing.h"
#include "RunTables.h"

namespace qv {

class TCustomFFmpeg;
struct TPendingOptions;

class TAudioOut {
 public:
  TAudioOut(TCustomFFmpeg& job, const TPendingOptions& options, const TRunTables& tables,
            TMuxer& muxer);
  ~TAudioOut();
  TAudioOut(const TAudioOut&) = delete;
  TAudioOut& operator=(const TAudioOut&) = delete;

  // Once the run tables are filled, before the first frame.
  void Start();
  // One decoded frame for an output stream that encodes sound.
  void Output(TOutputRun& o, AVFrame* frame);
  // The end of the stream: what the resampler and the FIFO hold, then the encoder's rest.
  void Flush(TOutputRun& o);

 private:
  struct TStreamState;  // AudioOutput.cpp

  TStreamState& State(const TOutputRun& o);
  void MakeResampler(TOutputRun& o, TStreamState& a, const AVFrame* frame);
  void Resample(TOutputRun& o, TStreamState& a, const AVFrame* frame, int skip);
  void EncodeFifo(TOutputRun& o, TStreamState& a, bool flush);
  void WriteSilence(TOutputRun& o, TStreamState& a, std::int64_t samples);

  TCustomFFmpeg& job_;
  const TPendingOptions& p_;
  const TRunTables& tables_;
  TMuxer& muxer_;
  // Per output run row, each made when its stream gets its first frame.
  std::vector<std::unique_ptr<TStreamState>> streams_;
};

}  // namespace qv
