// Where the program's data files (skins, help page, sounds) are: beside the executable in the
// build tree, under share/quorvex when installed.
#pragma once

#include <string>

namespace qv::app {

// programFolder + "/../share/quorvex" when that folder exists and programFolder has no "skins"
// of its own; otherwise programFolder.
std::string DataFolder(const std::string& programFolder);

}  // namespace qv::app
