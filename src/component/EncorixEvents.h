// The records the encoder component's events carry. Each lives in the component; a pointer or
// reference to one is valid only during the handler call.
#pragma once

#include <cstdint>
#include <string>

#include "engine/job/ProgressInfo.h"
#include "runtime/Bitmap.h"

namespace qv {

// TaskIndex -1: the whole run is done (Finished True, no error).
struct TTerminateInfo {
  int TaskIndex = 0;
  bool Finished = false;
  bool ErrorOccurred = false;
  std::string ErrorMessage;
  // A task that finished but met something the user should know: an input that ended early
  // (truncated) or held damaged data. Empty otherwise.
  std::string WarningMessage;
};

struct THookInfo {
  int TaskIndex = 0;
  TBitmap* Bitmap = nullptr;  // the handler may draw on it (not resize it)
  int FrameNumber = 0;
  std::int64_t PTS = 0;   // microseconds
  bool WriteBack = true;  // left True: the picture goes back into the frame
  bool StopHook = false;  // set True: no more hook calls for this task
};
using PHookInfo = THookInfo*;

struct TPreviewInfo {
  int TaskIndex = 0;
  const TBitmap* Bitmap = nullptr;
  int FrameNumber = 0;
  std::int64_t PTS = 0;
};

}  // namespace qv
