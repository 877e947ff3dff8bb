// The play thread's video objects: the window (our own, titled "FFPlayer", or made from the
// host's native window), its renderer and one streaming YUV texture per picture slot.
// Every call is made on the play thread: SDL's video functions belong to one thread.
#pragma once

#include <cstdint>

#include "runtime/MediaHeaders.h"

namespace qv {

class TCustomPlayer;

class TPlayWindow {
 public:
  TPlayWindow(TCustomPlayer& player, std::uintptr_t hostWindow)
      : player_(player), host_(hostWindow) {}
  TPlayWindow(const TPlayWindow&) = delete;
  TPlayWindow& operator=(const TPlayWindow&) = delete;
  ~TPlayWindow();

  // Makes the window when there is none, and gives our own window the size (a host's window
  // keeps the size its toolkit gives it). Unless forced, a window of that size is left alone.
  // Logs "SDL: could not set video mode." on failure.
  bool SetUp(int width, int height, bool force);
  // A host's window changed size: SDL is told, so that the renderer draws to all of it.
  void Resize(int width, int height);
  bool Exists() const { return renderer_ != nullptr; }
  bool IsHost() const { return host_ != 0; }
  std::uint32_t WindowId() const { return windowId_; }
  SDL_Renderer* Renderer() const { return renderer_; }
  // The drawable size, read from the renderer (a host's widget may have been resized).
  void OutputSize(int& width, int& height) const;

  // The slot's texture, made anew when its size differs.
  SDL_Texture* SlotTexture(int slot, int width, int height);
  SDL_Texture* ExistingTexture(int slot) const { return textures_[slot].Texture; }

 private:
  struct TSlotTexture {
    SDL_Texture* Texture = nullptr;
    int Width = 0, Height = 0;
  };

  TCustomPlayer& player_;
  const std::uintptr_t host_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::uint32_t windowId_ = 0;
  int width_ = 0, height_ = 0;
  TSlotTexture textures_[2];
};

}  // namespace qv
