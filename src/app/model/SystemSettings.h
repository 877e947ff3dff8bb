// The program's lasting settings in system.ini: the skin, the output folder and the snapshot
// folder and picture type. A missing file, a missing key and the value "Error" mean the same.
#pragma once

#include <string>
#include <string_view>

#include "app/model/IniFile.h"

namespace qv::app {

inline constexpr std::string_view kSettingsFileName = "system.ini";
inline constexpr std::string_view kErrorValue = "Error";
inline constexpr std::string_view kSkinSection = "skin";
inline constexpr std::string_view kSkinKey = "SetSkin";
inline constexpr std::string_view kOutPathSection = "OutPath";
inline constexpr std::string_view kOutPathKey = "OutPath";
inline constexpr std::string_view kSnapShotSection = "SnapShot";
inline constexpr std::string_view kSnapShotDirKey = "Dir";
inline constexpr std::string_view kSnapShotPictureKey = "Picture";
inline constexpr std::string_view kDefaultPicture = "BMP";

struct SettingsLocations {
  std::string ExecutableDir;
  std::string ConfigHome;  // $XDG_CONFIG_HOME, or $HOME/.config
  std::string Home;        // $HOME
};

// The locations of the running process, from the environment.
SettingsLocations CurrentSettingsLocations(std::string executableDir);
// system.ini beside the executable when that folder is writable, else in ConfigHome/quorvex/.
std::string SettingsFilePath(const SettingsLocations& locations);

// "$HOME/Video_Directory" and "$HOME/Video_Directory/快照".
std::string DefaultOutputFolder(std::string_view home);
std::string DefaultSnapshotFolder(std::string_view home);

// The stored skin key, "Error" when none.
std::string ReadSkin(const IniFile& ini);
bool WriteSkin(IniFile& ini, std::string_view skinKey);

// Start-up: the stored output folder, created when missing; without a usable value (or when
// anything fails) the default folder, created and written.
std::string StartupOutputFolder(IniFile& ini, std::string_view home);
// After "浏览...": the folder is written only when it exists.
bool StoreOutputFolder(IniFile& ini, const std::string& folder);

// The snapshot folder: the stored one (created when missing), or the default, created and
// written, when the value is missing, empty or "Error".
std::string SnapshotFolder(IniFile& ini, std::string_view home);
// The snapshot type "BMP", "JPG", "GIF" or "PNG"; anything else writes and gives "BMP".
std::string SnapshotPicture(IniFile& ini);

}  // namespace qv::app
