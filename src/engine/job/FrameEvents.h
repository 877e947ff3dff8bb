// The callbacks through which the frame chain hands pictures to the component.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/Bitmap.h"

namespace qv {

class TCustomFFmpeg;

// The picture of a preview; valid during the call only.
using TPreviewBitmapEvent = std::function<void(TCustomFFmpeg* sender, const TBitmap& bitmap,
                                               int frameNumber, std::int64_t pts)>;
// The picture before encoding. The handler may change the pixels (not the size); with
// WriteBack left True they go into the encoded picture. StopHook ends the custom hook and
// the frame-hook libraries for the rest of the job.
using TCustomHookEvent = std::function<void(TCustomFFmpeg* sender, TBitmap& bitmap, int frameNumber,
                                            std::int64_t pts, bool& writeBack, bool& stopHook)>;

}  // namespace qv
