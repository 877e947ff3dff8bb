#include "app/windows/CameraSound.h"

#include <filesystem>
#include <system_error>

namespace qv::app {

TCameraSound::TCameraSound(std::string wavFile) : file_(std::move(wavFile)) {
  player_.SetDisableDisplay(true);
  player_.SetTriggerEventInMainThread(false);
}

bool TCameraSound::Play() {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file_, ec)) return false;
  // A click still sounding from the snapshot before is cut short by this one.
  return player_.Open(file_, 0, false);
}

}  // namespace qv::app
