// quorvex-play's command line.
#pragma once

#include <string>
#include <vector>

namespace qv::cli {

struct TPlayArgs {
  std::string File;
  bool Paused = false;
  double SeekSeconds = -1.0;  // < 0: from the start
  bool Mute = false;
  int Volume = 128;
  bool NoDisplay = false, NoAudio = false, NoVideo = false;
  bool AutoExit = false;
  int Width = 0, Height = 0;
  float Aspect = 0.0f;
  std::string LogLevel = "warning";
  bool Stats = false;
  bool Help = false;
};

// Throws std::invalid_argument with the reason for a wrong command line.
TPlayArgs ParsePlayArgs(const std::vector<std::string>& args);
std::string PlayUsage();

}  // namespace qv::cli
