// One progress report of a run: made once by the run and passed as it is through the job,
// the encoder component and its users.
#pragma once

#include <cstdint>

namespace qv {

struct TProgressInfo {
  int TaskIndex = 0;               // the component's task; a job alone leaves 0
  int InputIndex = 0;              // -1 in the task's final report
  int FrameNumber = 0;             // -1 without video
  int FramesPerSecond = 0;         // -1 without video
  float Quantizer = 0.0f;          // -1 when unknown or without video
  float BitRate = 0.0f;            // kbit/s
  std::int64_t CurrentSize = 0;    // bytes of the first output
  std::int64_t OutputTime = 0;     // microseconds written
  std::int64_t TotalDuration = 0;  // microseconds the task will produce; -1 unknown
  double Speed = 0.0;  // output time over the run's wall time so far (2: twice real time)
};
using PProgressInfo = TProgressInfo*;

}  // namespace qv
