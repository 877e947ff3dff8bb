// The output file name of a task and the rule for names that already exist on disk.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/ConversionSettings.h"
#include "app/model/TaskRecords.h"

namespace qv::app {

// The "如果输出文件存在：" selector.
enum class ExistingFilePolicy {
  NewName = 0,    // "自动生成相应的新文件名": name(New_n).ext
  Overwrite = 1,  // "直接覆盖该文件"
};

// What an output name must keep clear of besides the files on disk: the inputs of the run,
// which an output never replaces whatever the policy (compared as files, so a symbolic link,
// a hard link or "../" to one is caught), and the names given to earlier tasks of the run.
class OutputNameGuard {
 public:
  OutputNameGuard() = default;
  explicit OutputNameGuard(const std::vector<std::string>& inputs);
  // Whether writing `name` would write over one of the inputs.
  bool IsInput(const std::string& name) const;
  bool Taken(const std::string& name) const;
  void Take(const std::string& name);

 private:
  std::vector<std::pair<unsigned long long, unsigned long long>> inputIds_;  // device, inode
  std::set<std::string> inputPaths_, taken_;  // absolute and normalised
};

// Single-file add: OutputFile. Multi-file add: the output folder, the source's name without
// its extension, and the extension of OutputFile.
std::string CandidateOutputName(const ConversionSettings& settings, AddKind kind);
// The candidate, or the first free base(New_n)ext, n = 1, 2..., when the candidate exists
// (NewName), is one of the guard's inputs or is taken (either policy). A new name neither
// exists nor is an input or taken. Throws std::invalid_argument for a name holding a NUL or
// when no new name is free.
std::string ApplyExistingFilePolicy(const std::string& candidate, ExistingFilePolicy policy,
                                    const OutputNameGuard& guard = {});
std::string ChooseOutputName(const ConversionSettings& settings, AddKind kind,
                             ExistingFilePolicy policy, const OutputNameGuard& guard = {});

// A stored name looked at again when a run starts: moved into the output folder; a name with
// "(New_" loses the text from "(New_" up to its extension and gets the policy again, any other
// name is used as it is.
// A name that would replace one of the guard's inputs, or that an earlier task of the run
// was given, gets a new name in any case.
std::string RebuildOutputName(std::string_view storedName, std::string_view outputFolder,
                              ExistingFilePolicy policy, const OutputNameGuard& guard = {});

}  // namespace qv::app
