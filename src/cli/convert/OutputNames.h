// Where each input of quorvex-convert is written.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "ConvertArgs.h"

namespace qv::cli {

// The first "base(New_n).ext", n = 1, 2 ..., that neither exists nor is taken.
std::string NewName(const std::string& path, const std::set<std::string>& taken);

// One output per input. One input: -o is the file unless it is an existing folder. Several:
// -o is a folder (created when missing), each output the input's name with the extension.
// Existing files (and names taken by earlier inputs) follow the new-name rule unless
// --overwrite; an output that would be one of the inputs is refused. Throws
// std::invalid_argument.
std::vector<std::string> OutputNames(const TConvertArgs& args);

}  // namespace qv::cli
