#include "app/model/OutputNames.h"

#include <filesystem>

#include "app/model/OutputCatalogue.h"

namespace qv::app {

namespace {

constexpr std::string_view kNewMarker = "(New_";

// A dangling link counts as existing: writing through it would land somewhere unexpected.
bool Exists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(name, ec));
}

}  // namespace

std::string CandidateOutputName(const ConversionSettings& settings, AddKind kind) {
  if (kind == AddKind::SingleFile) return settings.OutputFile;
  return JoinPath(settings.OutputFolder, ChangeFileExt(ExtractFileName(settings.SourceFile),
                                                       ExtractFileExt(settings.OutputFile)));
}

std::string ApplyExistingFilePolicy(const std::string& candidate, ExistingFilePolicy policy) {
  if (policy == ExistingFilePolicy::Overwrite || !Exists(candidate)) return candidate;
  const std::string ext = ExtractFileExt(candidate);
  const std::string base = candidate.substr(0, candidate.size() - ext.size());
  for (unsigned long n = 1;; ++n) {
    std::string name = base + std::string(kNewMarker) + std::to_string(n) + ")" + ext;
    if (!Exists(name)) return name;
  }
}

std::string ChooseOutputName(const ConversionSettings& settings, AddKind kind,
                             ExistingFilePolicy policy) {
  return ApplyExistingFilePolicy(CandidateOutputName(settings, kind), policy);
}

std::string RebuildOutputName(std::string_view storedName, std::string_view outputFolder,
                              ExistingFilePolicy policy) {
  std::string fileName = ExtractFileName(storedName);
  const std::string ext = ExtractFileExt(fileName);
  const std::size_t stem = fileName.size() - ext.size();
  const std::size_t marker = fileName.rfind(kNewMarker, stem);
  if (marker == std::string::npos || marker + kNewMarker.size() > stem) {
    return JoinPath(outputFolder, fileName);
  }
  fileName.erase(marker, stem - marker);
  return ApplyExistingFilePolicy(JoinPath(outputFolder, fileName), policy);
}

}  // namespace qv::app
