// A snapshot of the preview: the current picture saved into the snapshot folder as
// base_N.ext, N the smallest number whose file does not exist yet.
#pragma once

#include <string>

#include "app/model/IniFile.h"
#include "imaging/ImageView.h"
#include "imaging/Writers.h"

namespace qv::app {

// The status bar's text after a saved snapshot.
inline constexpr const char* kSnapshotSavedText =
    "已经为您捕获视频快照，您可以点击“快照设置”按钮打开快照目录查看图片。";

// "BMP", "JPG", "GIF" or "PNG" as a writer's type (anything else is BMP).
imaging::TPictureType PictureTypeOf(const std::string& key);

// folder/base_N.ext with the smallest free N from 1; base is `previewFile`'s name without its
// folder and extension, ext the type's ("bmp", "jpg", "gif", "png").
std::string NextSnapshotPath(const std::string& folder, const std::string& previewFile,
                             const std::string& ext);

struct SnapshotOutcome {
  enum class Kind { Saved, NoPicture, Failed } kind = Kind::NoPicture;
  std::string path;   // the file written (Saved) or attempted (Failed)
  std::string error;  // why it failed
};

// Resolves the folder and the type from the settings (writing the defaults where the values
// are missing, empty, "Error" or unknown) and, when the picture has a width, saves it. A file
// without video gives an empty picture: nothing is saved and nothing reported. A folder that
// cannot be made or a write that fails is reported with its reason.
SnapshotOutcome TakeSnapshot(IniFile& ini, const std::string& home, const std::string& previewFile,
                             const imaging::TImageView& picture);

}  // namespace qv::app
