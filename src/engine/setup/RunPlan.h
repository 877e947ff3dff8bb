// What setup opened and chose, handed to a run: the run reads and changes the job only
// through it. Made by TCustomFFmpeg::RunPlan (RunPlan.cpp) when the run starts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/job/CustomFFmpeg.h"

namespace qv {

struct TRunPlan {
  TPendingOptions& Options;  // the settings in force when the run starts
  int InputCount = 0, OutputCount = 0;
  bool JoinMode = false;
  std::vector<AVFormatContext*> Inputs;  // per input file
  std::vector<TOutputSlot>& Slots;       // per output slot; the outcome check marks empty files
  std::vector<std::int64_t>&
      InputTsOffset;            // microseconds per input file; join mode moves segments on
  std::int64_t& TotalDuration;  // the run takes the output start off it
  std::vector<std::unique_ptr<TInputStream>>& InputStreams;    // all inputs, file order
  std::vector<std::unique_ptr<TOutputStream>>& OutputStreams;  // all outputs, file order
  const std::vector<TStreamMap>& StreamMaps;
  const std::vector<TMetaDataMap>& MetaDataMaps;
  int ScalerFlags = 0;  // the generic path's sws_flags
  std::function<void(TRunStage)> EnterStage;
  std::function<void(const std::string&)> Warn;  // something the user should know, the run goes on
  // Creates the file of an output slot; empty, or why it could not be.
  std::function<std::string(int slot)> OpenOutput;
};

}  // namespace qv
