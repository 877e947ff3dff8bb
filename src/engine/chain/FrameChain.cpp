/*
 * Runs each decoded picture through the optional stages. Deinterlacing or copying puts it into a
 * reusable working picture, which the custom hook or the frame-hook libraries may then change.
 * When no stage is on, the decoded picture passes through untouched. The working picture's pixels
 * are a reference-counted buffer shared with whoever keeps the result, and ResetFrameChain returns
 * all of it to empty.
 */
#include "FrameChain.h"

#include <algorithm>

#include "engine/job/FFmpegException.h"
#include "runtime/FFmpegLogger.h"

namespace qv {
namespace {

// Points the working picture at a buffer of the decoded picture's size and format. The
// buffer is reused unless an encoder or filter still holds the previous picture.
AVFrame* PrepareWork(TFrameChainState& state, const AVFrame* decoded) {
  const auto format = static_cast<AVPixelFormat>(decoded->format);
  const int need = lib::av_image_get_buffer_size(format, decoded->width, decoded->height, 1);
  if (need <= 0) return nullptr;
  if (!state.Work) state.Work.reset(lib::av_frame_alloc());
  if (!state.Work) return nullptr;
  AVFrame* work = state.Work.get();
  lib::av_frame_unref(work);
  // Reallocation happens when the buffer is missing, too small, or still referenced elsewhere, for
  // example by an encoder holding the last picture. Overwriting it then would change a picture
  // already handed out.
  if (!state.HookBuffer || state.HookBuffer->size < static_cast<std::size_t>(need) ||
      !lib::av_buffer_is_writable(state.HookBuffer.get())) {
    const std::size_t size =
        std::max<std::size_t>(need, state.HookBuffer ? state.HookBuffer->size : 0);
    state.HookBuffer.reset(lib::av_buffer_alloc(size));
    if (!state.HookBuffer) return nullptr;
  }
  // The working picture owns a reference of its own. The pixels outlive the next reset of Work for
  // as long as a consumer holds a reference too.
  work->buf[0] = lib::av_buffer_ref(state.HookBuffer.get());
  if (work->buf[0] == nullptr ||
      lib::av_image_fill_arrays(work->data, work->linesize, state.HookBuffer->data, format,
                                decoded->width, decoded->height, 1) < 0 ||
      lib::av_frame_copy_props(work, decoded) < 0) {
    lib::av_frame_unref(work);
    return nullptr;
  }
  work->format = decoded->format;
  work->width = decoded->width;
  work->height = decoded->height;
  return work;
}

void CopyPicture(AVFrame* to, const AVFrame* from) {
  lib::av_image_copy(to->data, to->linesize, const_cast<const std::uint8_t**>(from->data),
                     from->linesize, static_cast<AVPixelFormat>(from->format), from->width,
                     from->height);
}

}  // namespace

AVFrame* EnterFrameChain(TFrameChainState& state, const TFrameChainJob& job, AVFrame* decoded,
                         std::int64_t pts) {
  // Counted for every picture, even when no stage runs, so frame numbers follow the decoded
  // pictures.
  ++state.FrameCounter;
  const bool customHook = job.DoCustomHook != nullptr && *job.DoCustomHook;
  const bool frameHooks =
      job.UsingFrameHooks != nullptr && *job.UsingFrameHooks && !state.FrameHooks.Empty();
  // With every stage off, no copy is made and the decoder's frame goes straight through.
  if (!job.Deinterlace && !customHook && !frameHooks) return decoded;

  AVFrame* work = PrepareWork(state, decoded);
  if (work == nullptr) {
    GetLogger().Log(job.Sender, llError, "hook buf malloc error.");
    return decoded;
  }
  if (job.Deinterlace) {
    if (!Deinterlace(state.Deinterlacer, decoded, work)) {
      if (!state.DeinterlaceRefused) GetLogger().Log(job.Sender, llError, "Deinterlacing failed.");
      state.DeinterlaceRefused = true;
      // The hooks still run, on an undeinterlaced copy: the decoder's buffers stay untouched.
      CopyPicture(work, decoded);
    }
  } else {
    CopyPicture(work, decoded);
  }

  TFrameHookPicture picture = PictureOf(work);
  // The custom hook takes precedence: when it is on, the frame-hook libraries are skipped for that
  // picture.
  if (customHook) {
    RunCustomHook(state.HookBitmap, {job.Sender, job.DoCustomHook, job.UsingFrameHooks}, picture,
                  work->format, work->width, work->height, state.FrameCounter, pts);
  } else if (frameHooks) {
    state.FrameHooks.Process(picture, work->format, work->width, work->height, pts);
  }
  return work;
}

// Frame hooks are released first, while their libraries are still loaded. The bitmap context is
// reset last.
void ResetFrameChain(TFrameChainState& state) {
  state.FrameHooks.Clear();
  state.Work.reset();
  state.HookBuffer.reset();
  state.Deinterlacer = TDeinterlacer{};
  state.DeinterlaceRefused = false;
  ResetBitmapContext(state.HookBitmap);
  state.FrameCounter = 0;
}

// Checked in order custom hook, frame hooks, previews; only the first offending stage is reported.
void CheckVideoStreamCopy(bool customHook, bool usingFrameHooks, std::uint8_t previewFlags) {
  if (customHook)
    throw FFmpegException("-vcodec copy and CustomHook are incompatible (frames are not decoded)");
  if (usingFrameHooks)
    throw FFmpegException("-vcodec copy and -vhook are incompatible (frames are not decoded)");
  if (previewFlags != 0)
    throw FFmpegException("-vcodec copy and PostHooks are incompatible (frames are not decoded)");
}

}  // namespace qv
