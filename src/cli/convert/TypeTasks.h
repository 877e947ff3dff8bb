// quorvex-convert --type N: the application's conversion model turns each input into the two
// option records of a task, with the type's default entries and the entries named by caption.
#pragma once

#include <string>

#include "ConvertArgs.h"
#include "app/model/OutputNames.h"
#include "engine/options/OptionRecords.h"

namespace qv::cli {

struct TTypeTask {
  TInputOptions Input;
  TOutputOptions Output;  // FileName is the output's name
};

// -o when it names the one output file (one input, a name with an extension that is no
// folder); empty otherwise.
std::string TypeOutputFile(const TConvertArgs& args);
// The folder outputs of a type go to: the folder of that file, else -o when given (created when
// missing), else the OutPath of system.ini (created, and written when missing, as the application
// does at start-up).
std::string TypeOutputFolder(const TConvertArgs& args);

// The records of one input. `durationUs` is the input's duration (negative: unknown) for the
// clip-range checks; `guard` holds the run's inputs and the names given to earlier inputs. Throws
// std::invalid_argument: an unknown type, a caption the type's list does not have, a refused
// clip range, or a type the installed libraries cannot write. With --skip-existing, an output
// that exists gives records without a file name (the input is skipped).
TTypeTask MakeTypeTask(const TConvertArgs& args, const std::string& input,
                       const std::string& outputFolder, std::int64_t durationUs,
                       const app::OutputNameGuard& guard);

// What --type can tell before any input is read or any folder made: the type exists, every
// entry named is in its list, the filters and --cut fit. Throws std::invalid_argument.
void CheckTypeEntries(const TConvertArgs& args);

// The catalogue page by page: each type's index, extension, caption and availability, and the
// encoders, size, rates and bit rates the options dialog opens it with. `json`: one array.
std::string TypeListText(bool json = false);

}  // namespace qv::cli
