/*
 * Chooses output file names. The candidate comes from the settings and is then checked against the
 * disk, the run's inputs and the names already given out in the run. OutputNameGuard stores each
 * input both as a normalised absolute path and, when stat succeeds, as a device and inode pair.
 * The functions here only read the guard; recording each chosen name with Take so later tasks
 * avoid it is up to the caller.
 */
#include "app/model/OutputNames.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "app/model/OutputCatalogue.h"

namespace qv::app {

namespace {

constexpr std::string_view kNewMarker = "(New_";

// A dangling link counts as existing: writing through it would land somewhere unexpected.
bool Exists(const std::string& name) {
  std::error_code ec;
  // With an error code, a status that cannot be read reports false, so such a name counts as free.
  return std::filesystem::exists(std::filesystem::symlink_status(name, ec));
}

// More than any folder holds of one name; a bound, so that a name the file system answers
// strangely for can never keep the search going.
constexpr unsigned long kMaxNewNames = 100000;

std::string PathKey(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(name, ec);
  // lexically_normal folds "./" and "a/../" but leaves links unresolved, which the inode ids
  // cover; if absolute fails, the name is used as given.
  return (ec ? std::filesystem::path(name) : absolute).lexically_normal().string();
}

}  // namespace

OutputNameGuard::OutputNameGuard(const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    struct stat info {};
    // An input that stat cannot reach is remembered only by its path.
    if (::stat(input.c_str(), &info) == 0) inputIds_.emplace_back(info.st_dev, info.st_ino);
    inputPaths_.insert(PathKey(input));
  }
}

bool OutputNameGuard::IsInput(const std::string& name) const {
  if (inputPaths_.count(PathKey(name)) != 0) return true;
  struct stat info {};
  // A name that does not exist can match only by its path.
  if (::stat(name.c_str(), &info) != 0) return false;
  for (const auto& [device, inode] : inputIds_)
    if (device == info.st_dev && inode == info.st_ino) return true;
  return false;
}

bool OutputNameGuard::Taken(const std::string& name) const {
  return taken_.count(PathKey(name)) != 0;
}

void OutputNameGuard::Take(const std::string& name) { taken_.insert(PathKey(name)); }

std::string CandidateOutputName(const ConversionSettings& settings, AddKind kind) {
  if (kind == AddKind::SingleFile) return settings.OutputFile;
  // For example, folder "/out", source "/in/b.mkv" and OutputFile "/x/a.mp4" give "/out/b.mp4".
  return JoinPath(settings.OutputFolder, ChangeFileExt(ExtractFileName(settings.SourceFile),
                                                       ExtractFileExt(settings.OutputFile)));
}

std::string ApplyExistingFilePolicy(const std::string& candidate, ExistingFilePolicy policy,
                                    const OutputNameGuard& guard) {
  // The system would see the name cut at the NUL: another file than the one shown.
  if (candidate.find('\0') != std::string::npos)
    throw std::invalid_argument("the output name holds a NUL character");
  // Overwrite skips only the disk check; an input or an already taken name always falls through to
  // a new name.
  if (!guard.IsInput(candidate) && !guard.Taken(candidate) &&
      (policy == ExistingFilePolicy::Overwrite || !Exists(candidate)))
    return candidate;
  const std::string ext = ExtractFileExt(candidate);
  // The base keeps the folder, so "/out/a.mp4" leads to "/out/a(New_1).mp4", and a name without an
  // extension gets the marker at its end.
  const std::string base = candidate.substr(0, candidate.size() - ext.size());
  // Numbers are tried from 1 and the first free one wins, so a gap left by a deleted file is
  // reused.
  for (unsigned long n = 1; n <= kMaxNewNames; ++n) {
    std::string name = base + std::string(kNewMarker) + std::to_string(n) + ")" + ext;
    if (!Exists(name) && !guard.Taken(name) && !guard.IsInput(name)) return name;
  }
  throw std::invalid_argument("no free output name for " + candidate);
}

std::string ChooseOutputName(const ConversionSettings& settings, AddKind kind,
                             ExistingFilePolicy policy, const OutputNameGuard& guard) {
  return ApplyExistingFilePolicy(CandidateOutputName(settings, kind), policy, guard);
}

std::string RebuildOutputName(std::string_view storedName, std::string_view outputFolder,
                              ExistingFilePolicy policy, const OutputNameGuard& guard) {
  std::string fileName = ExtractFileName(storedName);
  const std::string ext = ExtractFileExt(fileName);
  const std::size_t stem = fileName.size() - ext.size();
  // The marker must lie wholly inside the stem: for "a(New_2).mp4" the stem length is 8 and the
  // marker is at 1.
  const std::size_t marker = fileName.rfind(kNewMarker, stem);
  if (marker == std::string::npos || marker + kNewMarker.size() > stem) {
    // On this path the disk is not checked, and only an input or a taken name gets a new name.
    const std::string name = JoinPath(outputFolder, fileName);
    return guard.IsInput(name) || guard.Taken(name)
               ? ApplyExistingFilePolicy(name, ExistingFilePolicy::NewName, guard)
               : name;
  }
  // Everything from the marker to the extension is removed, so "a(New_2) copy.mp4" becomes
  // "a.mp4".
  fileName.erase(marker, stem - marker);
  // For example, "/old/a(New_2).mp4" moved into "/out" becomes "/out/a.mp4", or
  // "/out/a(New_1).mp4" under NewName when that already exists.
  return ApplyExistingFilePolicy(JoinPath(outputFolder, fileName), policy, guard);
}

}  // namespace qv::app
