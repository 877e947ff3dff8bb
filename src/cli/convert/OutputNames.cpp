#include "OutputNames.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/model/OutputNames.h"

namespace qv::cli {
namespace fs = std::filesystem;

std::vector<std::string> OutputNames(const TConvertArgs& args) {
  std::error_code ec;
  // A name with an extension is the file of a single input, as users of other converters
  // expect; anything else is a folder, so "-o out" never becomes a file without a type.
  const bool folder = args.Inputs.size() > 1 || !NamesAFile(args.Output);
  if (folder) {
    if (fs::exists(args.Output, ec) && !fs::is_directory(args.Output, ec))
      throw std::invalid_argument("-o " + args.Output + ": several inputs need a folder");
  }
  app::OutputNameGuard guard(args.Inputs);
  // The name the user typed is not changed behind their back: it is refused.
  if (!folder && guard.IsInput(args.Output))
    throw std::invalid_argument("the output " + args.Output + " would replace an input");
  const app::ExistingFilePolicy policy =
      args.Overwrite ? app::ExistingFilePolicy::Overwrite : app::ExistingFilePolicy::NewName;
  std::vector<std::string> names;
  for (const std::string& input : args.Inputs) {
    const std::string candidate =
        folder ? (fs::path(args.Output) / fs::path(input).stem()).string() + "." + args.Extension
               : args.Output;
    // Skipped: an empty name. What counts as existing is the model's rule (a dangling link too).
    if (args.SkipExisting &&
        app::ApplyExistingFilePolicy(candidate, app::ExistingFilePolicy::NewName, guard) !=
            candidate &&
        !guard.IsInput(candidate) && !guard.Taken(candidate)) {
      names.emplace_back();
      continue;
    }
    std::string name = app::ApplyExistingFilePolicy(candidate, policy, guard);
    guard.Take(name);
    names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::string> CreateOutputFolder(const TConvertArgs& args) {
  std::error_code ec;
  std::vector<std::string> created;
  if (args.Inputs.size() == 1 && NamesAFile(args.Output)) return created;
  for (fs::path p = fs::absolute(args.Output, ec);
       !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
    created.push_back(p.string());
    if (p == p.parent_path()) break;
  }
  fs::create_directories(args.Output, ec);
  if (ec) throw std::runtime_error("-o " + args.Output + ": " + ec.message());
  return created;
}

void RemoveCreatedFolders(const std::vector<std::string>& created) {
  std::error_code ec;
  for (const std::string& folder : created) fs::remove(folder, ec);  // only while still empty
}

}  // namespace qv::cli
