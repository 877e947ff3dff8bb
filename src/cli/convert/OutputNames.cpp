#include "OutputNames.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace qv::cli {
namespace fs = std::filesystem;

namespace {

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

}  // namespace

std::string NewName(const std::string& path, const std::set<std::string>& taken) {
  const fs::path p(path);
  const std::string stem = (p.parent_path() / p.stem()).string();
  const std::string ext = p.extension().string();
  for (int n = 1;; ++n) {
    const std::string candidate = stem + "(New_" + std::to_string(n) + ")" + ext;
    std::error_code ec;
    if (!fs::exists(candidate, ec) && taken.count(candidate) == 0) return candidate;
  }
}

std::vector<std::string> OutputNames(const TConvertArgs& args) {
  std::error_code ec;
  const bool folder = args.Inputs.size() > 1 || fs::is_directory(args.Output, ec);
  if (folder) {
    if (fs::exists(args.Output, ec) && !fs::is_directory(args.Output, ec))
      throw std::invalid_argument("-o " + args.Output + ": several inputs need a folder");
    fs::create_directories(args.Output, ec);
    if (ec) throw std::invalid_argument("-o " + args.Output + ": " + ec.message());
  }
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const std::string& input : args.Inputs) {
    std::string name = folder ? (fs::path(args.Output) / fs::path(input).stem()).string() + "." + args.Extension
                              : args.Output;
    // Two inputs of the same name never write one file.
    if ((!args.Overwrite && fs::exists(name, ec)) || taken.count(name) != 0) name = NewName(name, taken);
    for (const std::string& other : args.Inputs)
      if (SameFile(name, other)) throw std::invalid_argument("the output " + name + " would replace an input");
    taken.insert(name);
    names.push_back(name);
  }
  return names;
}

}  // namespace qv::cli
