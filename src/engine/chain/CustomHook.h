// The custom hook: the component's DoCustomHook sees each picture as a BGR24 bitmap and may
// change it.
#pragma once

#include <cstdint>

#include "BitmapConvert.h"
#include "engine/job/FrameEvents.h"

namespace qv {

// What the hook reads and changes in the job.
struct TCustomHookCall {
  TCustomFFmpeg* Sender = nullptr;
  TCustomHookEvent* Handler = nullptr;  // cleared when the hook stops
  bool* UsingFrameHooks = nullptr;      // cleared when the hook stops (may be null)
};

// Converts Picture (format PixFmt, Width x Height) into Context's bitmap, calls the handler
// and writes the bitmap back into Picture unless the handler cleared WriteBack. Picture must
// be writable. Conversion failures and handler exceptions are logged at llError; a
// conversion failure or StopHook clears the handler and the frame-hook flag.
void RunCustomHook(TBitmapContext& context, const TCustomHookCall& call,
                   const TFrameHookPicture& picture, int pixFmt, int width, int height,
                   int frameNumber, std::int64_t pts);

}  // namespace qv
