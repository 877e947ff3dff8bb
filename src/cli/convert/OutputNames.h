// Where each input of quorvex-convert is written.
#pragma once

#include <string>
#include <vector>

#include "ConvertArgs.h"

namespace qv::cli {

// One output per input. One input: -o is the file when it has an extension and is not an
// existing folder. Otherwise -o is a folder (created when missing), each output the input's name
// with the extension. Names follow the application's rule (app/model/OutputNames.h): an existing
// file, a name taken by an earlier input, or one of the inputs gets the first free new name;
// --overwrite only lets existing outputs be replaced; with --skip-existing an output that exists
// gets an empty name (its input is skipped). A file named with -o that is one of the inputs is
// refused. Throws std::invalid_argument.
std::vector<std::string> OutputNames(const TConvertArgs& args);
// The folder -o names, created when missing; the folders it made, deepest first. Throws
// std::runtime_error.
std::vector<std::string> CreateOutputFolder(const TConvertArgs& args);
// Removes those of them that are still empty (a run refused before it began).
void RemoveCreatedFolders(const std::vector<std::string>& created);

}  // namespace qv::cli
