// Previews of encoded pictures: the component's DoPreviewBitmap (flag bit 1) or a preview
// window (flag bit 0), at most one picture per PreviewInterval.
//
// Locking. The process-wide preview lock guards only each job's flags and window pointer,
// and is held for a few assignments, never across a call out of the engine. That designs
// away the two dead-locks a lock around the whole preview step would invite:
//  - The component runs OnPreviewBitmap on the main thread while the job thread waits for
//    it. Were the lock held across that wait, a main-thread SetPreviewFlags would wait for
//    the lock and neither thread could go on. Here the job takes a snapshot of the flags,
//    lets go of the lock, converts and calls out; SetPreviewFlags never waits for a handler.
//  - Freeing a window under the lock: a window's teardown may itself need the main thread
//    (or the lock). The window is shared: SetPreviewFlags moves it out under the lock and
//    drops it after unlocking, and the job draws through its own reference, so a window is
//    never freed while a job draws into it nor while anyone holds the lock.
// The job clears the bits it gave up on (a closed window, a failed conversion) rather than
// storing its snapshot, so a change made meanwhile through SetPreviewFlags is kept.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "BitmapConvert.h"
#include "engine/job/FrameEvents.h"

namespace qv {

inline constexpr std::uint8_t kPreviewWindowFlag = 1;  // bit 0
inline constexpr std::uint8_t kPreviewBitmapFlag = 2;  // bit 1

// The preview window the component supplies.
class IPreviewWindow {
 public:
  virtual ~IPreviewWindow() = default;
  // Shows a picture (valid during the call only); False once the user has closed the window.
  virtual bool Show(const TBitmap& bitmap, int frameNumber, std::int64_t pts) = 0;
};
// Makes a job's window on its first preview (called on the job's thread); null: none.
using TPreviewWindowFactory = std::function<std::shared_ptr<IPreviewWindow>(TCustomFFmpeg* job)>;

// The process-wide preview lock.
std::mutex& PreviewLock();

// Per job; the job embeds one.
class TPreviewer {
 public:
  std::uint8_t Flags() const;
  // Clearing bit 0 lets go of the window (freed once no job draws into it).
  void SetFlags(std::uint8_t flags);
  void SetWindowFactory(TPreviewWindowFactory factory);
  bool HasWindow() const;

  // After a picture was encoded: Pts in microseconds, FrameNumber the job's FrameCounter.
  // Sender and Handler: the job and its DoPreviewBitmap (may be empty); Interval in
  // microseconds.
  void Preview(TCustomFFmpeg* sender, const TPreviewBitmapEvent& handler, std::int64_t interval,
               const AVFrame* picture, int frameNumber, std::int64_t pts);

  // Frees the bitmap context and lets go of the window; the flags stay.
  void Reset();

  // Microseconds of a steady clock; tests replace it.
  std::function<std::int64_t()> Clock;

 private:
  void ClearFlags(std::uint8_t bits);

  // Guarded by PreviewLock().
  std::uint8_t flags_ = 0;
  std::shared_ptr<IPreviewWindow> window_;
  TPreviewWindowFactory factory_;
  // The job's thread alone.
  TBitmapContext bitmap_;
  std::optional<std::int64_t> lastPreview_;
};

}  // namespace qv
