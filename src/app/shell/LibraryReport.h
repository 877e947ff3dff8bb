// "quorvex --libraries [folder]": loads the media libraries the way the converter does and
// prints what was loaded from where, or the loader's exact error.
#pragma once

#include <string>

namespace qv::app {

// Prints the report on standard output; 0 when the libraries loaded, 1 otherwise.
int PrintLibraryReport(const std::string& folder);

}  // namespace qv::app
