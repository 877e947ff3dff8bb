// Video output: the frame chain's crop and scale or filter graph per output stream, the
// constant and variable frame-rate duplicate and drop rules, and handing pictures to the
// encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "Muxing.h"
#include "Progress.h"
#include "RunTables.h"
#include "runtime/LibraryPtr.h"

namespace qv {

class TCustomFFmpeg;
struct TPendingOptions;

class TVideoOut {
 public:
  // scalerFlags: the generic path's sws_flags.
  TVideoOut(TCustomFFmpeg& job, const TPendingOptions& options, int scalerFlags,
            const TRunTables& tables, TMuxer& muxer, TRunProgress& progress);

  // Once the run tables are filled, before the first picture.
  void Start();
  // One decoded picture of input in for output stream o. Picture null: the end of the stream
  // (what the filter graph still holds).
  void Picture(TOutputRun& o, const TInputRun& in, AVFrame* picture);
  // The end of the stream: the filter graph's rest, then the encoder's.
  void Flush(TOutputRun& o);

 private:
  // Pts: the picture's time in microseconds, which drives the duplicate and drop rules.
  void Output(TOutputRun& o, const TInputRun& in, AVFrame* picture, bool scaled, std::int64_t pts);
  std::int64_t FilteredTime(const TOutputRun& o, const TInputRun& in,
                            const AVFrame* filtered) const;

  TCustomFFmpeg& job_;
  const TPendingOptions& p_;
  int scalerFlags_;
  const TRunTables& tables_;
  TMuxer& muxer_;
  TRunProgress& progress_;
  // Per output run row: the encoder's picture, a reference to the frame chain's result.
  std::vector<FramePtr> encoderFrames_;
};

}  // namespace qv
