/*
 * Runs the custom hook on one picture: the picture becomes the context's BGR24 bitmap, the handler
 * may change it, and the bitmap is written back unless the handler declined, threw or resized it.
 * Any failure to make a scaler ends the hook for later pictures.
 */
#include "CustomHook.h"

#include <exception>
#include <string>

#include "runtime/FFmpegLogger.h"

namespace qv {

void RunCustomHook(TBitmapContext& context, const TCustomHookCall& call,
                   const TFrameHookPicture& picture, int pixFmt, int width, int height,
                   int frameNumber, std::int64_t pts) {
  bool stopHook = false;
  if (!ConvertToBitmap(context, picture, pixFmt, width, height)) {
    GetLogger().Log(call.Sender, llError, "Cannot initialize the toRGB conversion context");
    stopHook = true;
  } else {
    bool writeBack = true;
    try {
      (*call.Handler)(call.Sender, context.Bitmap, frameNumber, pts, writeBack, stopHook);
    } catch (const std::exception& e) {
      GetLogger().Log(call.Sender, llError, std::string("Error occurs OnCustomHook: ") + e.what());
      // Whatever the handler changed before it threw never reaches the picture.
      writeBack = false;
    } catch (...) {
      GetLogger().Log(call.Sender, llError, "Error occurs OnCustomHook: unknown exception");
      writeBack = false;
    }
    // A bitmap of another size no longer matches the picture's rows.
    if (context.Bitmap.Width() != width || context.Bitmap.Height() != height) {
      context.Bitmap.SetSize(width, height);
      writeBack = false;
    }
    if (writeBack && !WriteBackBitmap(context, picture, pixFmt, width, height)) {
      GetLogger().Log(call.Sender, llError, "Cannot initialize the fromRGB conversion context");
      stopHook = true;
    }
  }
  // A StopHook set by the handler still lets this picture's bitmap be written back. Only later
  // pictures lose the hook, because the job's handler pointer is cleared here.
  if (stopHook) {
    *call.Handler = nullptr;
    if (call.UsingFrameHooks != nullptr) *call.UsingFrameHooks = false;
  }
}

}  // namespace qv
