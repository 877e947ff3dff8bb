// The player component: open, close, pause, seek, the state and position events and the
// event ring, and the event thread.
#include "FFPlayer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "PlayWindow.h"
#include "PlaybackContext.h"
#include "SdlVideo.h"
#include "runtime/FFmpegLoader.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/LibraryEntries.h"
#include "runtime/MainThread.h"
#include "runtime/StringFormat.h"
#include "runtime/Threads.h"

namespace qv {

using namespace std::chrono_literals;

namespace {

// Several players share SDL: its subsystems are counted, start-up is serialised.
std::mutex& SdlInitMutex() {
  // A function-local static, made on first use, so every player shares this one mutex.
  static std::mutex m;
  return m;
}

}  // namespace

TCustomPlayer::TCustomPlayer() = default;

// The handlers are cleared first, so no event reaches the host while the player is being torn
// down.
TCustomPlayer::~TCustomPlayer() {
  {
    std::lock_guard lock(handlerMutex_);
    onPosition_ = nullptr;
    onState_ = nullptr;
    onHook_ = nullptr;
    onInput_ = nullptr;
  }
  Close(true);
  JoinFinishedThreads();
}

bool TCustomPlayer::LibrariesLoaded() const { return LibraryLoader().KindsLoaded(PlayerLibraries); }

bool TCustomPlayer::LoadLibraries(const std::string& folder) {
  TFFmpegLoader& loader = LibraryLoader();
  loader.SetLibraryPath(folder);
  if (loader.LoadKinds(PlayerLibraries)) return true;
  SetLastError(loader.LastError());
  return false;
}

std::string TCustomPlayer::LastError() const {
  std::lock_guard lock(errorMutex_);
  return lastError_;
}

// Stored under errorMutex_ and also logged as an error.
void TCustomPlayer::SetLastError(const std::string& text) {
  {
    std::lock_guard lock(errorMutex_);
    lastError_ = text;
  }
  GetLogger().Log(this, llError, text);
}

void TCustomPlayer::LogError(const std::string& text) { GetLogger().Log(this, llError, text); }

void TCustomPlayer::SetOnPosition(TPositionEvent handler) {
  std::lock_guard lock(handlerMutex_);
  onPosition_ = std::move(handler);
}
void TCustomPlayer::SetOnState(TStateEvent handler) {
  std::lock_guard lock(handlerMutex_);
  onState_ = std::move(handler);
}
void TCustomPlayer::SetOnHook(THookEvent handler) {
  std::lock_guard lock(handlerMutex_);
  onHook_ = std::move(handler);
}
void TCustomPlayer::SetOnInput(TInputEvent handler) {
  std::lock_guard lock(handlerMutex_);
  onInput_ = std::move(handler);
}

// A shared copy of the current context, or null when nothing is open. Holding it keeps the context
// alive even after Close takes ctx_ away.
std::shared_ptr<TPlaybackContext> TCustomPlayer::OpenContext() {
  std::lock_guard lock(ctxMutex_);
  return ctx_;
}

void TCustomPlayer::SetAspectRatio(float value) {
  // exchange returns the previous value, so an unchanged ratio posts nothing.
  if (aspectRatio_.exchange(value) == value) return;
  if (OpenContext()) PostPlayEvent(peAspect);
}

// Serialised with StopSdl through the shared mutex. It records which subsystems started, so
// StopSdl quits exactly those.
bool TCustomPlayer::StartSdl(std::uintptr_t screenHandle) {
  std::lock_guard lock(SdlInitMutex());
  // adDefault and vdDefault leave the choice to SDL, which honours a driver named in the
  // environment (as a headless machine names "dummy").
  if (audioDriver_ == adDirectSound) ::setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  if (audioDriver_ == adWaveOut) ::setenv("SDL_AUDIODRIVER", "alsa", 1);
  if (videoDriver_ != vdDefault) ::setenv("SDL_VIDEODRIVER", "x11", 1);
  lib::SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  lib::SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Without a display no video subsystem is needed, so a machine without one still plays sound.
  const Uint32 video = disableDisplay_ ? 0 : SDL_INIT_VIDEO;
  // Video (unless the display is disabled) and the timer are required, and their failure fails the
  // open.
  if (lib::SDL_InitSubSystem(video | SDL_INIT_TIMER) != 0) {
    SetLastError(Format("Could not initialize SDL with ScreenHandle(%u): %s",
                        static_cast<unsigned>(screenHandle), lib::SDL_GetError()));
    return false;
  }
  // A machine without sound still shows pictures: the audio device then fails to open and
  // says why.
  const bool audio = lib::SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  {
    std::lock_guard started(sdlMutex_);
    sdlStarted_ = true;
    sdlAudio_ = audio;
    sdlVideo_ = video != 0;
  }
  const char* audioName = lib::SDL_GetCurrentAudioDriver();
  const char* videoName = video ? lib::SDL_GetCurrentVideoDriver() : nullptr;
  GetLogger().Log(this, llInfo,
                  Format("using audio driver: %s\n", audioName ? audioName : "(none)"));
  GetLogger().Log(this, llInfo,
                  Format("using video driver: %s\n", videoName ? videoName : "(none)"));
  // Mouse motion, window-manager and user events are switched off in SDL's queue.
  lib::SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  lib::SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
  lib::SDL_EventState(SDL_USEREVENT, SDL_IGNORE);
  return true;
}

// Does nothing unless StartSdl succeeded since the last stop, so a second call has no effect.
void TCustomPlayer::StopSdl() {
  std::lock_guard lock(SdlInitMutex());
  std::lock_guard started(sdlMutex_);
  if (!sdlStarted_) return;
  sdlStarted_ = false;
  if (sdlAudio_) lib::SDL_QuitSubSystem(SDL_INIT_AUDIO);
  lib::SDL_QuitSubSystem((sdlVideo_ ? SDL_INIT_VIDEO : 0) | SDL_INIT_TIMER);
}

// On the main thread it waits in 10 ms slices and processes pending messages between them;
// elsewhere it waits in 100 ms slices. It returns false once giveUp says so, and with no giveUp it
// waits until the event is set.
bool TCustomPlayer::WaitServing(TManualResetEvent& event, const std::function<bool()>& giveUp) {
  for (;;) {
    if (IsMainThread()) {
      if (event.WaitFor(10ms)) return true;
      ProcessPendingMessages();
    } else if (event.WaitFor(100ms)) {
      return true;
    }
    if (giveUp && giveUp()) return false;
  }
}

// The play thread is joined after playFinished_ is set, and the event thread after it has set
// eventThreadDone_.
void TCustomPlayer::JoinFinishedThreads() {
  if (playThread_.joinable()) {
    WaitServing(playFinished_, nullptr);
    playThread_.join();
  }
  if (eventThread_.joinable()) {
    WaitWhileServing([this] { return eventThreadDone_.load(); });
    eventThread_.join();
  }
}

// Closes any earlier file and joins its threads, then starts SDL, checks for a desktop display,
// clears both event queues and opens the context. It then publishes the context in ctx_, tells
// onFileOpen_, and finally starts the event and play threads. Each failure after SDL has started
// stops SDL again.
bool TCustomPlayer::Open(const std::string& fileName, std::uintptr_t screenHandle, bool paused) {
  if (!LibrariesLoaded()) {
    SetLastError("libav or libsdl not loaded.");
    return false;
  }
  Close(true);
  JoinFinishedThreads();
  if (disableDisplay_) disableVideo_ = true;
  if (!StartSdl(screenHandle)) return false;
  if (!disableDisplay_) {
    SDL_DisplayMode mode{};
    if (lib::SDL_GetDesktopDisplayMode(0, &mode) != 0) {
      SetLastError("SDL_GetVideoInfo() failed");
      StopSdl();
      return false;
    }
  }
  {
    std::lock_guard lock(playQueueMutex_);
    playQueue_.clear();
  }
  {
    std::lock_guard lock(ringMutex_);
    ring_.clear();
    ringSignal_.Reset();
  }
  // Both events start set, so Seek's waits do not block before any seek or picture.
  seekDone_.Set();
  pictureReady_.Set();
  auto ctx = std::make_shared<TPlaybackContext>(*this, fileName, paused);
  if (!ctx->Open(ctx)) {
    ResetPositionState();
    StopSdl();
    return false;
  }
  fileName_ = fileName;
  screenHandle_ = screenHandle;
  ResetPositionState();
  try {
    probe_.AttachContext(ctx->FormatContext());
  } catch (const std::exception& e) {
    LogError(e.what());
  }
  {
    std::lock_guard lock(ctxMutex_);
    ctx_ = ctx;
  }
  if (onFileOpen_) {
    int w = screenWidth_.load(), h = screenHeight_.load();
    const std::int64_t duration = ctx->Duration();
    const int fw = ctx->HasVideo() ? ctx->VideoWidth() : -1,
              fh = ctx->HasVideo() ? ctx->VideoHeight() : -1;
    // The handler gets w and h by reference; whatever it leaves there becomes the screen size.
    auto fire = [&] { onFileOpen_(this, duration, fw, fh, w, h); };
    if (triggerInMainThread_.load())
      RunInMainThread(fire);
    else
      fire();
    screenWidth_ = w;
    screenHeight_ = h;
  }
  // Reset before the play thread starts, so Close waits for this run.
  playFinished_.Reset();
  eventThreadDone_ = false;
  eventThread_ = std::thread([this] { EventThread(); });
  playThread_ = std::thread([this] { PlayThread(); });
  return true;
}

void TCustomPlayer::PostQuit() { PostPlayEvent(peQuit); }

std::shared_ptr<TPlaybackContext> TCustomPlayer::TakeContext() {
  std::lock_guard lock(ctxMutex_);
  // Moves ctx_ out under the lock and leaves it null, so only one caller gets the context to
  // close.
  return std::move(ctx_);
}

void TCustomPlayer::CloseTakenContext(const std::shared_ptr<TPlaybackContext>& ctx) {
  if (!ctx) return;
  // The probe is closed on the main thread before the context itself is closed.
  RunInMainThread([this] { probe_.CloseFile(); });
  ctx->Close();
}

void TCustomPlayer::CloseContextDirectly() { CloseTakenContext(TakeContext()); }

// Posts a quit event, and with wait loops until playFinished_ is set. After each 100 ms slice
// without it, it takes the player lock and posts quit again, through try 9, or through try 19
// while the context is not in a read. After that it takes the context away and closes it itself.
void TCustomPlayer::Close(bool wait) {
  if (auto ctx = OpenContext()) {
    if (ctx->Paused()) ctx->TogglePause();
    PostQuit();
  }
  if (!wait) return;
  int tries = 0;
  while (!playFinished_.IsSet()) {
    // One slice of 100 ms.
    int waited = 0;
    // Adds 10 ms per call on the main thread and 100 ms elsewhere, so giveUp turns true after
    // about 100 ms either way.
    auto slice = [&waited] { return (waited += IsMainThread() ? 10 : 100) >= 100; };
    if (WaitServing(playFinished_, slice)) break;
    if (!OpenContext()) break;
    std::shared_ptr<TPlaybackContext> taken;
    {
      // Try the player lock for 100 ms, serving the main thread's queue meanwhile.
      std::unique_lock lock(playerMutex_, std::defer_lock);
      // Up to 100 attempts about 1 ms apart, processing the main thread's messages every tenth
      // attempt.
      for (int attempt = 0; attempt < 100 && !lock.try_lock(); ++attempt) {
        std::this_thread::sleep_for(1ms);
        if (IsMainThread() && attempt % 10 == 9) ProcessPendingMessages();
      }
      if (!lock.owns_lock()) continue;
      auto ctx = OpenContext();
      if (!ctx) break;
      ++tries;
      if (tries < 10 || (tries < 20 && !ctx->InRead())) {
        PostQuit();
        continue;
      }
      // Once the play thread finds no context it stops touching it.
      taken = TakeContext();
    }
    // Closed outside the player lock: freeing the decoders waits for the codec lock, and on
    // the main thread that wait serves its queue, whose items (the host's handlers) may call
    // back into the player and wait for the play thread, which waits for the player lock.
    CloseTakenContext(taken);
    break;
  }
  JoinFinishedThreads();
  probe_.CloseFile();
  StopSdl();
}

void TCustomPlayer::Pause() {
  auto ctx = OpenContext();
  if (!ctx || ctx->Paused()) return;
  ctx->TogglePause();
  ChangeState(psPause);
}

void TCustomPlayer::Resume() {
  auto ctx = OpenContext();
  if (!ctx || !ctx->Paused()) return;
  ctx->TogglePause();
  ChangeState(psResume);
}

void TCustomPlayer::TogglePause() {
  auto ctx = OpenContext();
  if (!ctx) return;
  ctx->TogglePause();
  ChangeState(ctx->Paused() ? psPause : psResume);
}

// A byte seek uses the position as given. A time seek clamps the position to a known duration,
// adds the start time, and passes 1 as rel for positions at or below zero. With wait it blocks
// until seekDone_ is set, and for video until pictureReady_ is set too, or until the context
// closes.
void TCustomPlayer::Seek(int flags, bool wait, std::int64_t position) {
  auto ctx = OpenContext();
  if (!ctx) return;
  flags &= 0xF;
  if (flags & AVSEEK_FLAG_BYTE) {
    ctx->RequestSeek(position, 0, flags);
  } else {
    if (ctx->Duration() >= 0 && position > ctx->Duration()) position = ctx->Duration();
    const std::int64_t target = position + ctx->StartTime();
    ctx->RequestSeek(target, position <= 0 ? 1 : 0, flags);
  }
  if (!wait) return;
  auto closed = [&ctx] { return ctx->Closed(); };
  WaitServing(seekDone_, closed);
  if (ctx->HasVideo()) WaitServing(pictureReady_, closed);
}

const TBitmap& TCustomPlayer::CurrentFrame() {
  std::int64_t position;
  return CurrentFrame(position);
}

// position stays -1 without video or when no frame is copied. The bitmap is sized to the stream
// and zeroed first, so it stays black if CopyPicture finds no frame.
const TBitmap& TCustomPlayer::CurrentFrame(std::int64_t& position) {
  position = -1;
  auto ctx = OpenContext();
  if (!ctx || !ctx->HasVideo()) {
    frameBitmap_.SetSize(0, 0);
    return frameBitmap_;
  }
  frameBitmap_.SetSize(ctx->VideoWidth(), ctx->VideoHeight());
  for (int y = 0; y < frameBitmap_.Height(); ++y)
    std::memset(frameBitmap_.ScanLine(y), 0, frameBitmap_.Stride());
  ctx->CopyPicture(frameBitmap_, position);
  return frameBitmap_;
}

int TCustomPlayer::ReadersLeftInARead() { return TPlaybackContext::LeftReaders().load(); }

TPlayerStatistics TCustomPlayer::Statistics() {
  TPlayerStatistics stats;
  auto ctx = OpenContext();
  if (!ctx) return stats;
  stats.Open = true;
  const std::int64_t last = lastReported_.load();
  // kNoPosition reaches the host as -1.
  stats.Position = last == kNoPosition ? -1 : last;
  ctx->FillStatistics(stats);
  return stats;
}

// --- events -------------------------------------------------------------------------------

void TCustomPlayer::ChangeState(TPlayState state) {
  state_ = state;
  bool hasHandler;
  {
    std::lock_guard lock(handlerMutex_);
    hasHandler = static_cast<bool>(onState_);
  }
  // With a state handler the state goes into the ring. Without one, only psStop is queued, as
  // rkQuit, which ends the event thread.
  if (hasHandler)
    PutEvent(rkState, state, 0);
  else if (state == psStop)
    PutEvent(rkQuit, state, 0);
}

// An entry of the same kind as the newest replaces it, so a burst of positions leaves one entry.
// The ring holds at most kRingSize entries and drops the oldest first. The signal then wakes the
// event thread.
void TCustomPlayer::PutEvent(TRingKind kind, TPlayState state, std::int64_t position) {
  std::lock_guard lock(ringMutex_);
  if (!ring_.empty() && ring_.back().Kind == kind) {
    ring_.back() = {kind, state, position};
  } else {
    if (ring_.size() >= kRingSize) ring_.pop_front();
    ring_.push_back({kind, state, position});
  }
  ringSignal_.Set();
}

// Takes entries one at a time and resets the signal under ringMutex_ once the ring is empty, so
// any later Set wakes the wait. Handlers are copied under handlerMutex_ and called outside it, on
// the main thread when triggerInMainThread_ is set, with exceptions logged. The thread ends on
// rkQuit or on a psStop state.
void TCustomPlayer::EventThread() {
  SetCurrentThreadName("qv-events");
  for (;;) {
    TRingEntry entry{};
    bool have = false;
    {
      std::lock_guard lock(ringMutex_);
      if (!ring_.empty()) {
        entry = ring_.front();
        ring_.pop_front();
        have = true;
      }
      if (ring_.empty()) ringSignal_.Reset();
    }
    if (!have) {
      ringSignal_.Wait();
      continue;
    }
    if (entry.Kind == rkQuit) break;
    std::function<void()> fire;
    {
      std::lock_guard lock(handlerMutex_);
      if (entry.Kind == rkPosition && onPosition_) {
        auto handler = onPosition_;
        fire = [this, handler, entry] { handler(this, entry.Position); };
      } else if (entry.Kind == rkState && onState_) {
        auto handler = onState_;
        fire = [this, handler, entry] { handler(this, entry.State); };
      }
    }
    if (fire) {
      try {
        if (triggerInMainThread_.load())
          RunInMainThread(fire);
        else
          fire();
      } catch (const std::exception& e) {
        LogError(e.what());
      }
    }
    if (entry.Kind == rkState && entry.State == psStop) break;
  }
  eventThreadDone_ = true;
}

// The position in microseconds from the start comes from the video clock when there is video, else
// from the audio clock. It is reported on the first call, on a move of more than 10,000 µs from
// the last report, and once on reaching the duration.
void TCustomPlayer::ReportPosition(TPlaybackContext& ctx) {
  std::lock_guard lock(reportMutex_);
  const double clock = ctx.HasVideo() ? ctx.VideoClock() : ctx.AudioClock();
  std::int64_t pos = std::llround(clock * 1000000.0) - ctx.StartTime();
  const std::int64_t duration = ctx.Duration();
  // Sound only: a position past the audio stream's end but short of the container's duration
  // counts as the end.
  if (!ctx.HasVideo() && ctx.AudioDuration() >= 0 && pos >= ctx.AudioDuration() && pos < duration)
    pos = duration;
  // A sound whose stream ends short of the container's duration (encoder padding, an
  // estimated duration) has still been played to the end once all of it was heard.
  if (!ctx.HasVideo() && duration > 0 && ctx.EndReached() && ctx.AudioDrained()) pos = duration;
  std::int64_t last = lastReported_.load();
  if (duration > 0 && pos >= duration) {
    pos = duration;
    // Reaching the duration forces one report of it: last is cleared unless the duration was
    // already the last report.
    if (last != duration) last = kNoPosition;
  }
  // For example, last 5,000,000 and pos 5,008,000 differ by 8,000, so nothing is sent and last
  // stays.
  if (last == kNoPosition || pos - last > 10000 || last - pos > 10000) {
    lastReported_ = pos;
    bool hasHandler;
    {
      std::lock_guard handlers(handlerMutex_);
      hasHandler = static_cast<bool>(onPosition_);
    }
    if (hasHandler) PutEvent(rkPosition, psPlay, pos);
  } else {
    lastReported_ = last;
  }
  // Only video marks the end as reported. For sound, psEnd is put on every report after the end,
  // and consecutive state entries collapse in the ring.
  if (!ctx.Live() && ctx.EndReached() && !ctx.EndReported()) {
    ChangeState(psEnd);
    if (ctx.HasVideo()) ctx.SetEndReported();
  }
}

// The hook is wanted only when enabled and a handler is set.
bool TCustomPlayer::HookWanted() {
  if (!hook_.load()) return false;
  std::lock_guard lock(handlerMutex_);
  return static_cast<bool>(onHook_);
}

// Copies the handler under handlerMutex_ and calls it outside the lock. It returns true only when
// the handler returns normally; any exception is logged and gives false.
bool TCustomPlayer::RunHook(TBitmap& bitmap, std::int64_t pts) {
  THookEvent handler;
  {
    std::lock_guard lock(handlerMutex_);
    handler = onHook_;
  }
  if (!handler) return false;
  try {
    handler(this, bitmap, pts);
    return true;
  } catch (const std::exception& e) {
    LogError(std::string("Error occurs OnHook: ") + e.what());
  } catch (...) {
    LogError("Error occurs OnHook: unknown exception");
  }
  return false;
}

void TCustomPlayer::DeliverInput(const TPlayerInput& input) {
  TInputEvent handler;
  {
    std::lock_guard lock(handlerMutex_);
    handler = onInput_;
  }
  if (handler) handler(this, input);
}

}  // namespace qv
