/*
 * Prefers a skins folder beside the program, then share/quorvex one level up, else the program
 * folder.
 */
#include "app/shell/DataFolder.h"

#include <filesystem>

namespace qv::app {

std::string DataFolder(const std::string& programFolder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(fs::path(programFolder) / "skins", ec)) return programFolder;
  const fs::path installed = fs::path(programFolder).parent_path() / "share" / "quorvex";
  // Resolves symlinks in the installed path.
  if (fs::is_directory(installed, ec)) return fs::weakly_canonical(installed, ec).string();
  return programFolder;
}

}  // namespace qv::app
