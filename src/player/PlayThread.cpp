// The play thread: the event loop that owns the video window and runs the display.
//
// X11 has no window procedure to replace. What the player's procedure did on a host window is
// done with SDL's window events here: a close request is swallowed on a host's window (only
// our own window closes the player); an expose redraws the current picture, without advancing
// while paused; a size change is taken as the new surface size. Mouse clicks on a host window
// are the host toolkit's: SDL reports none to the player for it.
#include <chrono>
#include <exception>

#include "FFPlayer.h"
#include "PlayWindow.h"
#include "PlaybackContext.h"
#include "SdlVideo.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/LibraryEntries.h"
#include "runtime/MainThread.h"
#include "runtime/Threads.h"

namespace qv {

using namespace std::chrono_literals;

void TCustomPlayer::PostPlayEvent(TPlayEventKind kind) {
  std::lock_guard lock(playQueueMutex_);
  TPlayEvent e;
  e.Kind = kind;
  playQueue_.push_back(e);
  playQueueChanged_.notify_one();
}

void TCustomPlayer::HostWindowChanged(int width, int height) {
  hostWidth_ = width;
  hostHeight_ = height;
  if (OpenContext()) PostPlayEvent(peHost);
}

void TCustomPlayer::PostSdlEvent(const SDL_Event& event) {
  std::lock_guard lock(playQueueMutex_);
  TPlayEvent e;
  e.Kind = peSdl;
  e.Sdl = event;
  playQueue_.push_back(e);
  playQueueChanged_.notify_one();
}

bool TCustomPlayer::NextPlayEvent(TPlayEvent& event, TPlayWindow& window) {
  static thread_local auto lastPump = std::chrono::steady_clock::now();
  const auto now = std::chrono::steady_clock::now();
  if (window.Exists() && now - lastPump >= 10ms) {
    lastPump = now;
    DistributeSdlEvents();
  }
  std::unique_lock lock(playQueueMutex_);
  if (playQueue_.empty()) playQueueChanged_.wait_for(lock, 10ms);
  if (playQueue_.empty()) return false;
  event = playQueue_.front();
  playQueue_.pop_front();
  return true;
}

bool TCustomPlayer::HandlePlayEvent(const TPlayEvent& event, TPlayWindow& window) {
  std::lock_guard lock(playerMutex_);
  auto ctx = OpenContext();
  if (!ctx) return false;
  std::lock_guard video(SdlVideoLock());
  switch (event.Kind) {
    case peQuit:
      CloseContextDirectly();
      return false;
    case peAlloc:
      ctx->AllocatePicture(window);
      break;
    case peRefresh:
      ctx->Refresh(window, true);
      ctx->ClearRefreshPending();
      break;
    case peHost:
      if (window.IsHost() && window.Exists()) {
        const int w = hostWidth_.load(), h = hostHeight_.load();
        if (w > 0 && h > 0) {
          window.Resize(w, h);
          screenWidth_ = w;
          screenHeight_ = h;
        }
      }
      if (ctx->Paused())
        ctx->Refresh(window, false);
      else
        ctx->Display(window);
      break;
    case peAspect:
      ctx->SetUpWindow(window, true);
      ctx->Display(window);
      break;
    case peSdl: {
      const SDL_Event& e = event.Sdl;
      if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            if (!window.IsHost()) {
              CloseContextDirectly();
              return false;
            }
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            screenWidth_ = e.window.data1;
            screenHeight_ = e.window.data2;
            if (ctx->Paused()) ctx->Refresh(window, false);
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            if (ctx->Paused())
              ctx->Refresh(window, false);
            else
              ctx->Display(window);
            break;
          default:
            break;
        }
      } else if (!window.IsHost() && e.type == SDL_KEYDOWN) {
        TPlayerInput input;
        input.Kind = TPlayerInput::ikKey;
        input.Key = e.key.keysym.sym;
        DeliverInput(input);
      } else if (!window.IsHost() && e.type == SDL_MOUSEBUTTONDOWN &&
                 e.button.button == SDL_BUTTON_LEFT) {
        int w = 0, h = 0;
        window.OutputSize(w, h);
        TPlayerInput input;
        input.Kind = TPlayerInput::ikClick;
        input.XFraction = w > 0 ? static_cast<double>(e.button.x) / w : 0.0;
        DeliverInput(input);
      }
      break;
    }
  }
  return true;
}

void TCustomPlayer::PlayThread() {
  SetCurrentThreadName("qv-play");
  playFinished_.Reset();
  ChangeState(psPlay);
  {
    TPlayWindow window(*this, screenHandle_);
    try {
      for (;;) {
        TPlayEvent event;
        if (!NextPlayEvent(event, window)) {
          if (!OpenContext()) break;
          continue;
        }
        if (!HandlePlayEvent(event, window)) break;
      }
    } catch (const std::exception& e) {
      GetLogger().Log(this, llFatal, std::string("PlayThread Exception: ") + e.what());
      std::lock_guard lock(playerMutex_);
      CloseContextDirectly();
    }
  }
  ChangeState(psStop);
  playFinished_.Set();
}

}  // namespace qv
