/*
 * Locates system.ini, and reads and repairs the program's lasting settings in it. Each reader asks
 * the IniFile with "Error" as the fallback, so a missing file, a missing key and a stored "Error"
 * are handled alike. The output and snapshot readers also create folders and, when the value was
 * unusable, write the default back, so calling them can change both the file and the disk.
 */
#include "app/model/SystemSettings.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/model/OutputCatalogue.h"

namespace qv::app {

namespace {

namespace fs = std::filesystem;

// A stored "Error" equals the readers' fallback, so it counts as missing.
bool Usable(std::string_view value) { return !value.empty() && value != kErrorValue; }

// True only when the folder exists afterwards. A folder that cannot be created gives false, with
// the reason dropped.
bool MakeFolder(const std::string& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  fs::create_directories(folder, ec);
  return fs::is_directory(folder, ec);
}

std::string EnvOr(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  // Only absolute values count. An unset, empty or relative HOME gives "/", and XDG_CONFIG_HOME
  // likewise falls back to Home/.config.
  return value != nullptr && value[0] == '/' ? std::string(value) : fallback;
}

}  // namespace

SettingsLocations CurrentSettingsLocations(std::string executableDir) {
  SettingsLocations locations;
  locations.ExecutableDir = std::move(executableDir);
  locations.Home = EnvOr("HOME", "/");
  locations.ConfigHome = EnvOr("XDG_CONFIG_HOME", JoinPath(locations.Home, ".config"));
  return locations;
}

std::string SettingsFilePath(const SettingsLocations& locations) {
  // W_OK|X_OK asks whether files can be created in the folder. Without that access, for example in
  // a root-owned install folder, the path becomes Home/.config/quorvex/system.ini, or the same
  // under XDG_CONFIG_HOME.
  if (!locations.ExecutableDir.empty() &&
      ::access(locations.ExecutableDir.c_str(), W_OK | X_OK) == 0) {
    return JoinPath(locations.ExecutableDir, kSettingsFileName);
  }
  return JoinPath(JoinPath(locations.ConfigHome, "quorvex"), kSettingsFileName);
}

std::string DefaultOutputFolder(std::string_view home) { return JoinPath(home, "Video_Directory"); }

std::string DefaultSnapshotFolder(std::string_view home) {
  return JoinPath(DefaultOutputFolder(home), "快照");
}

std::string ReadSkin(const IniFile& ini) {
  return ini.ReadString(kSkinSection, kSkinKey, kErrorValue);
}

bool WriteSkin(IniFile& ini, std::string_view skinKey) {
  return ini.WriteString(kSkinSection, kSkinKey, skinKey);
}

std::string StartupOutputFolder(IniFile& ini, std::string_view home) {
  // Without a file the stored value is not read at all, so a first start always writes the
  // default.
  if (ini.Exists()) {
    const std::string stored = ini.ReadString(kOutPathSection, kOutPathKey, kErrorValue);
    if (Usable(stored) && MakeFolder(stored)) return stored;
  }
  // No file, no usable value, or a folder that cannot be made: the default, written back.
  const std::string folder = DefaultOutputFolder(home);
  MakeFolder(folder);
  ini.WriteString(kOutPathSection, kOutPathKey, folder);
  return folder;
}

bool StoreOutputFolder(IniFile& ini, const std::string& folder) {
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return false;
  return ini.WriteString(kOutPathSection, kOutPathKey, folder);
}

std::string SnapshotFolder(IniFile& ini, std::string_view home) {
  const std::string stored = ini.ReadString(kSnapShotSection, kSnapShotDirKey, kErrorValue);
  if (Usable(stored)) {
    // Unlike the output folder, a stored snapshot folder is kept even when it cannot be created.
    // TakeSnapshot then reports the failure when it tries again.
    MakeFolder(stored);
    return stored;
  }
  const std::string folder = DefaultSnapshotFolder(home);
  MakeFolder(folder);
  ini.WriteString(kSnapShotSection, kSnapShotDirKey, folder);
  return folder;
}

std::string SnapshotPicture(IniFile& ini) {
  const std::string stored = ini.ReadString(kSnapShotSection, kSnapShotPictureKey, kErrorValue);
  // The comparison is case-sensitive, so "jpg" counts as unknown and is replaced by "BMP" in the
  // file.
  for (const std::string_view type : {"BMP", "JPG", "GIF", "PNG"}) {
    if (stored == type) return stored;
  }
  ini.WriteString(kSnapShotSection, kSnapShotPictureKey, kDefaultPicture);
  return std::string(kDefaultPicture);
}

}  // namespace qv::app
