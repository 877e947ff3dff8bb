// The player component: plays one media file with synchronised sound and pictures, in a window
// of its own ("FFPlayer") or inside a host's native window (an X11 window id, as a toolkit's
// widget gives it), on SDL for sound, pictures and events.
//
// Threads: the caller's (normally the main thread) for the operations; the play thread
// ("qv-play": the event loop, every SDL video call, the display); the event thread
// ("qv-events": delivers OnPosition and OnState); the pipeline's threads (PlaybackContext.h).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "PlayerTypes.h"
#include "probe/AVProbe.h"
#include "runtime/Bitmap.h"
#include "runtime/FFBaseComponent.h"
#include "runtime/ManualResetEvent.h"
#include "runtime/MediaHeaders.h"

namespace qv {

class TPlaybackContext;
class TPlayWindow;

class TCustomPlayer : public TFFBaseComponent {
 public:
  TCustomPlayer();
  ~TCustomPlayer() override;

  static constexpr const char* Version() { return "2.3"; }

  bool LibrariesLoaded() const;
  bool LoadLibraries(const std::string& folder);

  // ScreenHandle: the host's native window (X11 window id), or 0 for a window of our own.
  bool Open(const std::string& fileName, std::uintptr_t screenHandle, bool paused);
  void Close(bool wait);
  void Pause();
  void Resume();
  void TogglePause();
  // Flags: the low four are the demuxer's seek flags (1 backward, 2 byte, 4 any, 8 frame).
  // Position in microseconds from the file's start (a byte offset with flag 2).
  void Seek(int flags, bool wait, std::int64_t position);
  // The picture at the head of the picture queue (once shown, the picture last shown) as a
  // 24-bit bitmap the player owns; black of the video size before any picture; 0 by 0 and
  // position -1 without video.
  const TBitmap& CurrentFrame();
  const TBitmap& CurrentFrame(std::int64_t& position);

  // For a host window: the host's toolkit, which receives the window's expose and resize
  // notices (SDL does not select them on a window it did not make), passes them on here; the
  // picture is drawn again at the new size.
  void HostWindowChanged(int width, int height);

  // Properties.
  float AspectRatio() const { return aspectRatio_.load(); }
  void SetAspectRatio(float value);
  TAudioDriver AudioDriver() const { return audioDriver_; }
  void SetAudioDriver(TAudioDriver value) { audioDriver_ = value; }
  TVideoDriver VideoDriver() const { return videoDriver_; }
  void SetVideoDriver(TVideoDriver value) { videoDriver_ = value; }
  int AudioVolume() const { return audioVolume_.load(); }
  void SetAudioVolume(int value) { audioVolume_.store(value < 0 ? 0 : value > 128 ? 128 : value); }
  bool DisableAudio() const { return disableAudio_; }
  void SetDisableAudio(bool value) { disableAudio_ = value; }
  bool DisableVideo() const { return disableVideo_; }
  void SetDisableVideo(bool value) { disableVideo_ = value; }
  bool DisableDisplay() const { return disableDisplay_; }
  void SetDisableDisplay(bool value) { disableDisplay_ = value; }
  bool Mute() const { return mute_.load(); }
  void SetMute(bool value) { mute_.store(value); }
  int FrameWidth() const { return frameWidth_; }
  void SetFrameWidth(int value) { frameWidth_ = value; }
  int FrameHeight() const { return frameHeight_; }
  void SetFrameHeight(int value) { frameHeight_ = value; }
  bool Hook() const { return hook_.load(); }
  void SetHook(bool value) { hook_.store(value); }
  int ScreenWidth() const { return screenWidth_.load(); }
  void SetScreenWidth(int value) { screenWidth_.store(value); }
  int ScreenHeight() const { return screenHeight_.load(); }
  void SetScreenHeight(int value) { screenHeight_.store(value); }
  bool TriggerEventInMainThread() const { return triggerInMainThread_.load(); }
  void SetTriggerEventInMainThread(bool value) { triggerInMainThread_.store(value); }

  // Events; set them while no file is open.
  void SetOnFileOpen(TFileOpenEvent handler) { onFileOpen_ = std::move(handler); }
  void SetOnPosition(TPositionEvent handler);
  void SetOnState(TStateEvent handler);
  void SetOnHook(THookEvent handler);
  void SetOnInput(TInputEvent handler);

  const std::string& FileName() const { return fileName_; }
  std::uintptr_t ScreenHandle() const { return screenHandle_; }
  std::string LastError() const;
  TPlayState State() const { return state_.load(); }
  TAVProbe& Probe() { return probe_; }
  TPlayerStatistics Statistics();
  // Reading threads a Close left in a read that did not return (a stalled pipe or device);
  // each ends, and closes its file, once its read returns.
  static int ReadersLeftInARead();

  // The play thread's own events (numbered as the SDL user events they once were).
  enum TPlayEventKind {
    peAlloc = 24,
    peRefresh = 25,
    peQuit = 26,
    peAspect = 27,
    peSdl = 0,
    peHost = 1
  };
  void PostPlayEvent(TPlayEventKind kind);
  // An SDL event of this player's window (handed over by whichever play thread read it).
  void PostSdlEvent(const SDL_Event& event);

 private:
  friend class TPlaybackContext;
  friend class TPlayWindow;

  enum TRingKind { rkPosition = 1, rkState = 2, rkQuit = 3 };
  struct TRingEntry {
    TRingKind Kind;
    TPlayState State;
    std::int64_t Position;
  };
  static constexpr int kRingSize = 10;

  // For the pipeline.
  void SetLastError(const std::string& text);
  void LogError(const std::string& text);
  void ChangeState(TPlayState state);
  void ReportPosition(TPlaybackContext& ctx);
  void ResetPositionState() { lastReported_ = kNoPosition; }
  // Runs OnHook on a picture; false when the handler threw (the picture stays untouched).
  bool RunHook(TBitmap& bitmap, std::int64_t pts);
  bool HookWanted();
  void DeliverInput(const TPlayerInput& input);

  void PutEvent(TRingKind kind, TPlayState state, std::int64_t position);
  struct TPlayEvent {
    TPlayEventKind Kind = peSdl;
    SDL_Event Sdl{};
  };
  void PlayThread();
  bool NextPlayEvent(TPlayEvent& event, TPlayWindow& window);
  // Handles one event under the player lock; false when the loop is to end.
  bool HandlePlayEvent(const TPlayEvent& event, TPlayWindow& window);
  // Takes the open context away (under ctxMutex_); then closes one taken.
  std::shared_ptr<TPlaybackContext> TakeContext();
  void CloseTakenContext(const std::shared_ptr<TPlaybackContext>& ctx);
  void CloseContextDirectly();
  void EventThread();
  bool StartSdl(std::uintptr_t screenHandle);
  void StopSdl();
  void JoinFinishedThreads();
  void PostQuit();
  // Waits for an event, serving the main thread's queue when called there; giveUp is asked
  // after each slice (10 ms on the main thread, else 100 ms). False when it gave up.
  static bool WaitServing(TManualResetEvent& event, const std::function<bool()>& giveUp);

  static constexpr std::int64_t kNoPosition = INT64_MIN;

  // Options.
  std::atomic<float> aspectRatio_{0.0f};
  TAudioDriver audioDriver_ = adDefault;
  TVideoDriver videoDriver_ = vdDefault;
  std::atomic<int> audioVolume_{128};
  bool disableAudio_ = false, disableVideo_ = false, disableDisplay_ = false;
  std::atomic<bool> mute_{false}, hook_{false}, triggerInMainThread_{true};
  int frameWidth_ = 0, frameHeight_ = 0;
  std::atomic<int> screenWidth_{0}, screenHeight_{0};

  TFileOpenEvent onFileOpen_;
  std::mutex handlerMutex_;  // guards the four handlers below (copied out before each call)
  TPositionEvent onPosition_;
  TStateEvent onState_;
  THookEvent onHook_;
  TInputEvent onInput_;

  std::string fileName_;
  std::uintptr_t screenHandle_ = 0;
  mutable std::mutex errorMutex_;  // guards lastError_
  std::string lastError_;
  std::atomic<TPlayState> state_{psStop};
  std::atomic<std::int64_t> lastReported_{kNoPosition};

  TAVProbe probe_;
  TBitmap frameBitmap_;
  TBitmap hookBitmap_;  // used by the video decoding thread only

  // Lock order: playerMutex_, then SDL's video lock (SdlVideo.h), then a playback context's own
  // locks, then the codec lock (CodecLock.h; a context's Close frees its decoders); ctxMutex_,
  // reportMutex_, ringMutex_, playQueueMutex_, errorMutex_ and handlerMutex_ are leaves. The play
  // thread may wait for the main thread while holding playerMutex_: the main thread only ever tries
  // that lock with a timeout, serving its queue in between.
  std::recursive_mutex
      playerMutex_;            // the player lock: the event loop's handling vs. a direct close
  std::mutex ctxMutex_;        // guards ctx_ (taken alone, never while waiting for anything)
  std::mutex reportMutex_;     // serialises position reports (video and play threads)
  std::mutex playQueueMutex_;  // guards playQueue_
  std::condition_variable playQueueChanged_;
  std::deque<TPlayEvent> playQueue_;
  std::atomic<bool> eventThreadDone_{true};
  std::atomic<int> hostWidth_{0}, hostHeight_{0};
  // The open file; guarded by playerMutex_. Operations copy it under the lock and work on the
  // copy: a context stays valid (if closed) while anyone holds it.
  std::shared_ptr<TPlaybackContext> ctx_;
  std::shared_ptr<TPlaybackContext> OpenContext();
  std::atomic<bool> ctxOpen_{false};
  TManualResetEvent seekDone_{true};
  TManualResetEvent pictureReady_{true};
  TManualResetEvent playFinished_{true};

  std::mutex ringMutex_;  // guards ring_
  std::deque<TRingEntry> ring_;
  TManualResetEvent ringSignal_{false};

  std::mutex sdlMutex_;  // guards sdlStarted_
  bool sdlStarted_ = false, sdlAudio_ = false, sdlVideo_ = false;
  std::thread playThread_, eventThread_;
};

// The published component.
class TFFPlayer : public TCustomPlayer {
 public:
  using TCustomPlayer::TCustomPlayer;
};

}  // namespace qv
