// The output file name of a task and the rule for names that already exist on disk.
#pragma once

#include <string>
#include <string_view>

#include "app/model/ConversionSettings.h"
#include "app/model/TaskRecords.h"

namespace qv::app {

// The "如果输出文件存在：" selector.
enum class ExistingFilePolicy {
  NewName = 0,    // "自动生成相应的新文件名": name(New_n).ext
  Overwrite = 1,  // "直接覆盖该文件"
};

// Single-file add: OutputFile. Multi-file add: the output folder, the source's name without
// its extension, and the extension of OutputFile.
std::string CandidateOutputName(const ConversionSettings& settings, AddKind kind);
// The candidate, or with NewName and an existing file the first free base(New_n)ext, n = 1, 2...
// Looks at the disk only.
std::string ApplyExistingFilePolicy(const std::string& candidate, ExistingFilePolicy policy);
std::string ChooseOutputName(const ConversionSettings& settings, AddKind kind,
                             ExistingFilePolicy policy);

// A stored name looked at again when a run starts: moved into the output folder; a name with
// "(New_" loses the text from "(New_" up to its extension and gets the policy again, any other
// name is used as it is.
std::string RebuildOutputName(std::string_view storedName, std::string_view outputFolder,
                              ExistingFilePolicy policy);

}  // namespace qv::app
