/*
 * Saves the preview's current picture. TakeSnapshot resolves the folder and picture type through
 * the settings helpers, which may write defaults into the ini file, and creates the folder when
 * needed. It then picks the first free numbered name and hands the pixels to the imaging writer.
 * Failures come back in the outcome with the path and a reason.
 */
#include "app/model/Snapshot.h"

#include <filesystem>
#include <system_error>

#include "app/model/SystemSettings.h"

namespace qv::app {
namespace {
namespace fs = std::filesystem;
}

imaging::TPictureType PictureTypeOf(const std::string& key) {
  if (key == "JPG") return imaging::TPictureType::Jpg;
  if (key == "GIF") return imaging::TPictureType::Gif;
  if (key == "PNG") return imaging::TPictureType::Png;
  // Any other key, lower-case "jpg" included, falls to BMP.
  return imaging::TPictureType::Bmp;
}

std::string NextSnapshotPath(const std::string& folder, const std::string& previewFile,
                             const std::string& ext) {
  // "/media/clip.avi" gives the base "clip", so names run clip_1.bmp, clip_2.bmp and on.
  const std::string base = fs::path(previewFile).stem().string();
  std::error_code ec;
  for (long n = 1;; ++n) {
    const fs::path candidate = fs::path(folder) / (base + "_" + std::to_string(n) + "." + ext);
    // symlink_status counts a dangling link as taken, so that name is skipped rather than written
    // through.
    const bool taken = fs::exists(fs::symlink_status(candidate, ec));
    // A folder that cannot be examined: the write that follows fails and says why.
    if (!taken || ec) return candidate.string();
  }
}

SnapshotOutcome TakeSnapshot(IniFile& ini, const std::string& home, const std::string& previewFile,
                             const imaging::TImageView& picture) {
  SnapshotOutcome outcome;
  // The folder and type are resolved before the picture check, so their defaults are written even
  // when there is no video.
  const std::string folder = SnapshotFolder(ini, home);
  const imaging::TPictureType type = PictureTypeOf(SnapshotPicture(ini));
  if (picture.width <= 0 || !picture.Valid()) return outcome;  // no video: nothing happens

  std::error_code ec;
  if (!fs::is_directory(fs::path(folder), ec)) {
    fs::create_directories(fs::path(folder), ec);
    if (ec || !fs::is_directory(fs::path(folder))) {
      outcome.kind = SnapshotOutcome::Kind::Failed;
      outcome.path = folder;
      outcome.error = "cannot create the snapshot folder \"" + folder + "\"" +
                      (ec ? ": " + ec.message() : std::string());
      return outcome;
    }
  }
  outcome.path = NextSnapshotPath(folder, previewFile, imaging::PictureExtension(type));
  if (!imaging::WritePicture(type, picture, outcome.path, &outcome.error)) {
    outcome.kind = SnapshotOutcome::Kind::Failed;
    return outcome;
  }
  outcome.kind = SnapshotOutcome::Kind::Saved;
  return outcome;
}

}  // namespace qv::app
