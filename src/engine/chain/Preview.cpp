/*
 * The previewer takes the shared preview lock only for short assignments. Preview copies the
 * flags, window and factory under the lock, then throttles, converts and delivers the picture
 * outside it. It takes the lock again only to install a window it has just made.
 */
#include "Preview.h"

#include <chrono>

#include "runtime/FFmpegLogger.h"

namespace qv {
namespace {

std::int64_t SteadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::mutex& PreviewLock() {
  static std::mutex lock;
  return lock;
}

std::uint8_t TPreviewer::Flags() const {
  std::lock_guard lock(PreviewLock());
  return flags_;
}

void TPreviewer::SetFlags(std::uint8_t flags) {
  std::shared_ptr<IPreviewWindow> dropped;  // freed after unlocking
  std::lock_guard lock(PreviewLock());
  // Only a change of bit 0 from set to clear drops the window; flags that keep bit 0 leave an
  // existing window in place.
  if ((flags_ & kPreviewWindowFlag) != 0 && (flags & kPreviewWindowFlag) == 0)
    dropped = std::move(window_);
  flags_ = flags;
}

void TPreviewer::ClearFlags(std::uint8_t bits) {
  std::shared_ptr<IPreviewWindow> dropped;
  std::lock_guard lock(PreviewLock());
  if ((bits & kPreviewWindowFlag) != 0) dropped = std::move(window_);
  // Only the given bits are cleared, so bits set meanwhile stay: flags 3 with bits 1 leaves 2.
  flags_ &= static_cast<std::uint8_t>(~bits);
}

void TPreviewer::SetWindowFactory(TPreviewWindowFactory factory) {
  std::lock_guard lock(PreviewLock());
  factory_ = std::move(factory);
}

bool TPreviewer::HasWindow() const {
  std::lock_guard lock(PreviewLock());
  return window_ != nullptr;
}

void TPreviewer::Preview(TCustomFFmpeg* sender, const TPreviewBitmapEvent& handler,
                         std::int64_t interval, const AVFrame* picture, int frameNumber,
                         std::int64_t pts) {
  std::uint8_t flags;
  std::shared_ptr<IPreviewWindow> window;
  TPreviewWindowFactory factory;
  {
    std::lock_guard lock(PreviewLock());
    flags = flags_;
    window = window_;
    if (!window) factory = factory_;
  }
  if (flags == 0) return;

  const std::int64_t now = Clock ? Clock() : SteadyMicroseconds();
  // With interval 100000 and a last preview at 0, a picture at 100000 is skipped and one at 100001
  // goes on; a skipped picture records no time.
  if (lastPreview_ && now - *lastPreview_ <= interval) return;

  const bool toHandler = (flags & kPreviewBitmapFlag) != 0 && handler;
  if (!toHandler && (flags & kPreviewWindowFlag) == 0) return;
  // The time is recorded before converting, so a failed conversion also waits out the interval.
  lastPreview_ = now;
  // The handler takes precedence when both bits are set, and a conversion failure clears only the
  // bit in use.
  const std::uint8_t bit = toHandler ? kPreviewBitmapFlag : kPreviewWindowFlag;
  if (!ConvertToBitmap(bitmap_, PictureOf(picture), picture->format, picture->width,
                       picture->height)) {
    GetLogger().Log(sender, llError, "Cannot initialize the toRGB conversion context");
    ClearFlags(bit);
    return;
  }
  if (toHandler) {
    handler(sender, bitmap_.Bitmap, frameNumber, pts);
    return;
  }

  if (!window) {
    std::shared_ptr<IPreviewWindow> made = factory ? factory(sender) : nullptr;
    if (!made) {  // nothing can show the picture
      ClearFlags(kPreviewWindowFlag);
      return;
    }
    std::shared_ptr<IPreviewWindow> unused;  // a window made meanwhile, or bit 0 gone
    {
      std::lock_guard lock(PreviewLock());
      // If bit 0 was cleared while the factory ran, made becomes null and nothing is shown; a
      // window installed meanwhile is used instead of the new one.
      if ((flags_ & kPreviewWindowFlag) == 0) {
        unused = std::move(made);
      } else if (window_) {
        unused = std::move(made);
        made = window_;
      } else {
        window_ = made;
      }
    }
    if (!made) return;
    window = std::move(made);
  }
  // A closed window clears bit 0 and drops the window; setting bit 0 again makes a fresh one
  // through the factory.
  if (!window->Show(bitmap_.Bitmap, frameNumber, pts)) ClearFlags(kPreviewWindowFlag);
}

void TPreviewer::Reset() {
  std::shared_ptr<IPreviewWindow> dropped;
  {
    std::lock_guard lock(PreviewLock());
    dropped = std::move(window_);
  }
  ResetBitmapContext(bitmap_);
  lastPreview_.reset();
}

}  // namespace qv
