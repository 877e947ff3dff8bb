/*
 * Holds one player's SDL window, renderer and per-slot streaming textures, and routes SDL events
 * to players. A process-wide map from SDL window id to player is filled when SetUp creates a
 * window and emptied by the destructor. DistributeSdlEvents uses it to hand each polled event to
 * the player that owns the window. Every SDL video call here runs under the recursive
 * SdlVideoLock. A window is made from the host's handle when one is given, otherwise a resizable
 * window of its own.
 */
#include "PlayWindow.h"

#include <map>

#include "FFPlayer.h"
#include "SdlVideo.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/LibraryEntries.h"

namespace qv {

namespace {

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
std::map<std::uint32_t, TCustomPlayer*>& Registry() {  // guarded by RegistryMutex()
  static std::map<std::uint32_t, TCustomPlayer*> r;
  return r;
}

// Only window, key-down and mouse-button-down events yield a window id here; every other type
// gives 0, which DistributeSdlEvents drops.
std::uint32_t EventWindow(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      return e.window.windowID;
    case SDL_KEYDOWN:
      return e.key.windowID;
    case SDL_MOUSEBUTTONDOWN:
      return e.button.windowID;
    default:
      return 0;
  }
}

}  // namespace

std::recursive_mutex& SdlVideoLock() {
  static std::recursive_mutex m;
  return m;
}

void RegisterPlayerWindow(std::uint32_t windowId, TCustomPlayer* player) {
  std::lock_guard lock(RegistryMutex());
  Registry()[windowId] = player;
}

void UnregisterPlayerWindow(std::uint32_t windowId) {
  std::lock_guard lock(RegistryMutex());
  Registry().erase(windowId);
}

// SDL has a single event queue, so the thread that pumps it posts the events of other players'
// windows to their own play queues; events of unregistered windows are discarded.
void DistributeSdlEvents() {
  std::lock_guard video(SdlVideoLock());
  lib::SDL_PumpEvents();
  SDL_Event e;
  while (lib::SDL_PollEvent(&e) == 1) {
    const std::uint32_t id = EventWindow(e);
    if (id == 0) continue;
    std::lock_guard lock(RegistryMutex());
    auto it = Registry().find(id);
    if (it != Registry().end()) it->second->PostSdlEvent(e);
  }
}

TPlayWindow::~TPlayWindow() {
  std::lock_guard video(SdlVideoLock());
  if (windowId_ != 0) UnregisterPlayerWindow(windowId_);
  for (auto& t : textures_)
    if (t.Texture) lib::SDL_DestroyTexture(t.Texture);
  if (renderer_) lib::SDL_DestroyRenderer(renderer_);
  // A window made from the host's is only forgotten by SDL, never destroyed.
  if (window_) lib::SDL_DestroyWindow(window_);
}

bool TPlayWindow::SetUp(int width, int height, bool force) {
  std::lock_guard video(SdlVideoLock());
  if (!window_) {
    if (host_ != 0)
      window_ = lib::SDL_CreateWindowFrom(reinterpret_cast<const void*>(host_));
    else
      window_ = lib::SDL_CreateWindow("FFPlayer", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                      width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (window_) {
      lib::SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
      renderer_ = lib::SDL_CreateRenderer(window_, -1, 0);
      // Falls back to a software renderer when the first renderer cannot be made.
      if (!renderer_) renderer_ = lib::SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
      if (window_) lib::SDL_DestroyWindow(window_);
      window_ = nullptr;
      GetLogger().Log(&player_, llError, std::string("SDL: could not set video mode."));
      return false;
    }
    windowId_ = lib::SDL_GetWindowID(window_);
    RegisterPlayerWindow(windowId_, &player_);
    width_ = width;
    height_ = height;
    return true;
  }
  // A host window keeps its size here: only our own window is resized, and only when forced or
  // when the size changed.
  if (host_ == 0 && (force || width != width_ || height != height_)) {
    lib::SDL_SetWindowSize(window_, width, height);
    width_ = width;
    height_ = height;
  }
  return true;
}

void TPlayWindow::Resize(int width, int height) {
  std::lock_guard video(SdlVideoLock());
  // Unlike SetUp, Resize also applies to a host window; an unchanged size makes no SDL call.
  if (!window_ || (width == width_ && height == height_)) return;
  lib::SDL_SetWindowSize(window_, width, height);
  width_ = width;
  height_ = height;
}

void TPlayWindow::OutputSize(int& width, int& height) const {
  std::lock_guard video(SdlVideoLock());
  width = height = 0;
  if (renderer_) lib::SDL_GetRendererOutputSize(renderer_, &width, &height);
}

SDL_Texture* TPlayWindow::SlotTexture(int slot, int width, int height) {
  std::lock_guard video(SdlVideoLock());
  TSlotTexture& t = textures_[slot];
  // A slot's texture is reused while its size matches. Otherwise it is destroyed and, given a
  // renderer and a positive size, remade as a streaming IYUV texture; if not, the slot stays null.
  if (t.Texture && t.Width == width && t.Height == height) return t.Texture;
  if (t.Texture) lib::SDL_DestroyTexture(t.Texture);
  t.Texture = nullptr;
  if (!renderer_ || width <= 0 || height <= 0) return nullptr;
  t.Texture = lib::SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING,
                                     width, height);
  t.Width = width;
  t.Height = height;
  return t.Texture;
}

}  // namespace qv
