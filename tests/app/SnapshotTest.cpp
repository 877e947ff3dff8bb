// Snapshots: names, the "SnapShot" settings with their defaults, and what is saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "TestSupport.h"
#include "app/model/Snapshot.h"

namespace qv::app {
namespace {

namespace fs = std::filesystem;

// A uniform grey buffer of 8 × 3 × 6 = 144 bytes, all 0x40; the view is built over it with 8, 6
// and 24, which matches 24 bytes a row for six rows.
struct Picture {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(8 * 3 * 6, 0x40);
  imaging::TImageView View() { return {8, 6, 24, bytes.data()}; }
};

class SnapshotTest : public ::testing::Test {
 protected:
  // Each test gets its own scratch folder; home_ only names a path under it, which TakeSnapshot
  // uses as the base of the default snapshot folder.
  void SetUp() override {
    root_ = test::ScratchDir();
    home_ = root_ + "/home";
  }
  std::string root_, home_;
  Picture picture_;
};

TEST_F(SnapshotTest, TheSmallestFreeNumber) {
  IniFile ini(root_ + "/system.ini");
  ASSERT_TRUE(ini.WriteString("SnapShot", "Dir", root_ + "/shots"));
  ASSERT_TRUE(ini.WriteString("SnapShot", "Picture", "PNG"));
  const std::string clip = "/media/v/clip.avi";
  // Names are the clip's stem plus the lowest unused number, so the first two shots are clip_1.png
  // and clip_2.png; the PNG setting gives the .png extension.
  const SnapshotOutcome first = TakeSnapshot(ini, home_, clip, picture_.View());
  const SnapshotOutcome second = TakeSnapshot(ini, home_, clip, picture_.View());
  ASSERT_EQ(first.kind, SnapshotOutcome::Kind::Saved) << first.error;
  EXPECT_EQ(first.path, root_ + "/shots/clip_1.png");
  EXPECT_EQ(second.path, root_ + "/shots/clip_2.png");
  // ffprobe's codec name checks what the file holds, not just its extension.
  EXPECT_EQ(test::ProbeEntry(second.path, "stream=codec_name"), "png");
  fs::remove(first.path);
  // With clip_1 removed the gap is filled first, so the next two shots are clip_1 and then clip_3,
  // because clip_2 still exists.
  EXPECT_EQ(TakeSnapshot(ini, home_, clip, picture_.View()).path, first.path);
  EXPECT_EQ(TakeSnapshot(ini, home_, clip, picture_.View()).path, root_ + "/shots/clip_3.png");
}

TEST_F(SnapshotTest, NoSettingsFileGivesTheDefaultsAndAnUnknownTypeIsBmp) {
  // The settings file is never written here, so every value comes from the defaults, and
  // TakeSnapshot stores those defaults back.
  IniFile ini(root_ + "/system.ini");
  const SnapshotOutcome saved = TakeSnapshot(ini, home_, "/v/clip.avi", picture_.View());
  ASSERT_EQ(saved.kind, SnapshotOutcome::Kind::Saved) << saved.error;
  EXPECT_EQ(saved.path, home_ + "/Video_Directory/快照/clip_1.bmp");
  EXPECT_EQ(ini.ReadString("SnapShot", "Dir", ""), home_ + "/Video_Directory/快照");
  EXPECT_EQ(ini.ReadString("SnapShot", "Picture", ""), "BMP");

  // Matching is exact: lower-case bmp and jpg count as unknown, just like TIFF and Error, so each
  // gives a .bmp file and rewrites the setting to BMP.
  for (const char* value : {"TIFF", "Error", "bmp", "jpg"}) {
    ASSERT_TRUE(ini.WriteString("SnapShot", "Picture", value));
    const SnapshotOutcome s = TakeSnapshot(ini, home_, "/v/clip.avi", picture_.View());
    EXPECT_EQ(fs::path(s.path).extension(), ".bmp") << value;
    EXPECT_EQ(ini.ReadString("SnapShot", "Picture", ""), "BMP");
  }
  for (const char* key : {"JPG", "GIF"}) {
    ASSERT_TRUE(ini.WriteString("SnapShot", "Picture", key));
    const SnapshotOutcome s = TakeSnapshot(ini, home_, "/v/clip.avi", picture_.View());
    // JPG is stored as an mjpeg stream.
    EXPECT_EQ(test::ProbeEntry(s.path, "stream=codec_name"),
              key == std::string("JPG") ? "mjpeg" : "gif");
  }
}

TEST_F(SnapshotTest, NoPictureSavesNothingAndAFailureSaysWhy) {
  IniFile ini(root_ + "/system.ini");
  ASSERT_TRUE(ini.WriteString("SnapShot", "Dir", root_ + "/shots"));
  // An empty view gives NoPicture whatever the clip is.
  const SnapshotOutcome none = TakeSnapshot(ini, home_, "/v/tone.mp3", imaging::TImageView{});
  EXPECT_EQ(none.kind, SnapshotOutcome::Kind::NoPicture);
  // fs::is_empty throws on a missing path, so this also requires the shots folder to exist, and be
  // empty, after the call.
  EXPECT_TRUE(fs::is_empty(root_ + "/shots"));

  // A folder under a plain file cannot be made.
  std::ofstream(root_ + "/plain") << "x";
  ASSERT_TRUE(ini.WriteString("SnapShot", "Dir", root_ + "/plain/shots"));
  const SnapshotOutcome failed = TakeSnapshot(ini, home_, "/v/clip.avi", picture_.View());
  EXPECT_EQ(failed.kind, SnapshotOutcome::Kind::Failed);
  // The error text names the folder that could not be made.
  EXPECT_NE(failed.error.find("plain/shots"), std::string::npos) << failed.error;
}

}  // namespace
}  // namespace qv::app
