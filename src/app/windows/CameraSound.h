// The camera's click after a snapshot. It plays through a second player of our own, sound
// only: the player already drives SDL's audio (SDL_OpenAudioDevice gives each player a device
// of its own) and Qt's multimedia module is not among the program's libraries.
#pragma once

#include <string>

#include "player/FFPlayer.h"

namespace qv::app {

class TCameraSound {
 public:
  explicit TCameraSound(std::string wavFile);

  // Starts the sound and returns at once; false, and silence, when the file is missing or
  // cannot be played.
  bool Play();
  const std::string& File() const { return file_; }
  TFFPlayer& Player() { return player_; }

 private:
  std::string file_;
  TFFPlayer player_;
};

}  // namespace qv::app
