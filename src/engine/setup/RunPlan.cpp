/*
 * Builds the run's view of the job: live references to the setup state, borrowed pointers to the
 * opened input files, and callbacks that send stage changes, warnings and output opening back into
 * this object.
 */
#include "RunPlan.h"

namespace qv {

TRunPlan TCustomFFmpeg::RunPlan() {
  std::vector<AVFormatContext*> inputs;
  // Borrowed from inputFiles_, which keeps ownership; only the first inputCount_ are taken.
  for (int i = 0; i < inputCount_; ++i) inputs.push_back(inputFiles_[i].get());
  // OpenOutput turns OpenOutputIO's bool into the empty string on success, else lastError_.
  return TRunPlan{pending_,
                  inputCount_,
                  outputCount_,
                  joinMode_,
                  std::move(inputs),
                  outputFiles_,
                  inputTsOffset_,
                  totalDuration_,
                  inputStreams_,
                  outputStreams_,
                  streamMaps_,
                  metaDataMaps_,
                  holders_ ? holders_->ScalerFlags() : pending_.ScalerFlags,
                  [this](TRunStage stage) { EnterStage(stage); },
                  [this](const std::string& text) { RecordRunWarning(text); },
                  [this](int slot) { return OpenOutputIO(slot) ? std::string() : lastError_; }};
}

}  // namespace qv
