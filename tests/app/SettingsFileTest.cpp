// The ini file, system.ini's keys with their defaults and start-up steps, and the skin table.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "TestSupport.h"
#include "app/model/SkinTable.h"
#include "app/model/SystemSettings.h"

namespace qv::app {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so the bytes are compared exactly as stored on disk.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(IniFile, RoundTripKeepsEveryKey) {
  // The path lies under folders that do not exist yet. Reads before the first write return the
  // fallback.
  const std::string path = test::ScratchDir() + "/sub/dir/system.ini";
  IniFile ini(path);
  EXPECT_FALSE(ini.Exists());
  EXPECT_EQ(ini.ReadString("OutPath", "OutPath", "Error"), "Error");

  ASSERT_TRUE(ini.WriteString("OutPath", "OutPath", "/home/用户/Video Directory"));
  EXPECT_TRUE(ini.Exists()) << "the first write creates the file and its folder";
  ASSERT_TRUE(ini.WriteString("SnapShot", "Picture", "BMP"));
  ASSERT_TRUE(ini.WriteString("SnapShot", "Dir", "/home/用户/Video_Directory/快照"));
  ASSERT_TRUE(ini.WriteString("skin", "SetSkin", "skin17"));
  // Rewriting an existing key keeps its place in the file. New sections are appended in the order
  // they are first written.
  ASSERT_TRUE(ini.WriteString("SnapShot", "Picture", "PNG"));  // replaced in place

  IniFile reread(path);
  EXPECT_EQ(reread.ReadString("OutPath", "OutPath", "Error"), "/home/用户/Video Directory");
  // Section and key names match regardless of case.
  EXPECT_EQ(reread.ReadString("snapshot", "picture", "Error"), "PNG");
  EXPECT_EQ(reread.ReadString("SnapShot", "Dir", "Error"), "/home/用户/Video_Directory/快照");
  EXPECT_EQ(reread.ReadString("skin", "SetSkin", "Error"), "skin17");
  EXPECT_EQ(reread.ReadString("skin", "Dir", "Error"), "Error");
  EXPECT_EQ(reread.ReadString("nothing", "Dir", "Error"), "Error");
  EXPECT_EQ(Contents(path),
            "[OutPath]\nOutPath=/home/用户/Video Directory\n"
            "[SnapShot]\nPicture=PNG\nDir=/home/用户/Video_Directory/快照\n"
            "[skin]\nSetSkin=skin17\n");
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST(IniFile, ReadsFilesWrittenByHand) {
  const std::string path = test::ScratchDir() + "/system.ini";
  // A byte-order mark, a comment, CRLF line ends, padded names and values, a blank line and a line
  // without '=' must all still parse. Read results are trimmed.
  std::ofstream(path, std::ios::binary)
      << "\xEF\xBB\xBF; written elsewhere\r\n[ OutPath ]\r\n  OutPath =  /data/out  \r\n"
         "\r\n[SnapShot]\r\nPicture=JPG\r\nstray line\r\n";
  IniFile ini(path);
  EXPECT_EQ(ini.ReadString("OutPath", "OutPath", "Error"), "/data/out");
  EXPECT_EQ(ini.ReadString("SnapShot", "Picture", "Error"), "JPG");
  // The new key goes after the last line of its section. The existing lines keep their spacing,
  // but their CR bytes are not kept, as the find below shows.
  ASSERT_TRUE(ini.WriteString("OutPath", "Extra", "1"));
  EXPECT_EQ(ini.ReadString("OutPath", "Extra", "Error"), "1");
  EXPECT_EQ(ini.ReadString("SnapShot", "Picture", "Error"), "JPG");
  EXPECT_NE(Contents(path).find("; written elsewhere"), std::string::npos);
  EXPECT_NE(Contents(path).find("  OutPath =  /data/out  \nExtra=1\n\n[SnapShot]"),
            std::string::npos);
}

// A value with line breaks, a section name with ']' or a key with '=' could change the file's
// structure, so each write is refused and no file is created. A folder that cannot be created also
// makes the write return false.
TEST(IniFile, RefusesWhatWouldBreakTheFile) {
  const std::string path = test::ScratchDir() + "/system.ini";
  IniFile ini(path);
  EXPECT_FALSE(ini.WriteString("OutPath", "OutPath", "/a\n[skin]\nSetSkin=skin1"));
  EXPECT_FALSE(ini.WriteString("Out]Path", "OutPath", "/a"));
  EXPECT_FALSE(ini.WriteString("OutPath", "Out=Path", "/a"));
  EXPECT_FALSE(ini.Exists());
  EXPECT_FALSE(IniFile("/proc/no/such/dir/system.ini").WriteString("a", "b", "c"));
}

// Settings files that cannot be used as they are: each is left exactly as it was, its keys
// read as missing, and nothing is written over it; start-up goes on with the defaults.
TEST(IniFile, AFileThatCannotBeUsedIsNeverReplaced) {
  // Each case gets its own folder, so the final check can require the file to be the only entry.
  const std::string dir = test::ScratchDir();
  const std::string home = dir + "/home";
  // One byte over IniFile::kMaxSize.
  const std::string huge(IniFile::kMaxSize + 1, ';');
  const struct {
    const char* Name;
    std::function<void(const std::string&)> Make;
  } cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"a folder", [](const std::string& p) { fs::create_directories(p); }},
      {"over 1 MiB",
       [&](const std::string& p) {
         std::ofstream(p, std::ios::binary) << "[OutPath]\nOutPath=/x\n" << huge;
       }},
      // A loop of links cannot be read by anyone, root included.
      {"unreadable (a loop of links)", [](const std::string& p) { fs::create_symlink(p, p); }},
      {"unreadable (no permission)",
       [](const std::string& p) {
         std::ofstream(p) << "[skin]\nSetSkin=skin3\n";
         fs::permissions(p, fs::perms::none);
       }},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string folder = dir + "/case" + std::to_string(++index);
    fs::create_directories(folder);
    const std::string path = folder + "/system.ini";
    c.Make(path);
    // When running as root, the permission case cannot make the file unreadable, so it is skipped.
    if (std::string(c.Name).find("permission") != std::string::npos && ::geteuid() == 0) {
      std::printf("skipped the unreadable-by-permission case: root reads every file\n");
      continue;
    }
    // The file's type and, for a regular file, its size are recorded to prove afterwards that
    // nothing rewrote it.
    const auto before = fs::symlink_status(path).type();
    const auto size = fs::is_regular_file(fs::symlink_status(path)) ? fs::file_size(path) : 0;
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("OutPath", "OutPath", "Error"), "Error");
    EXPECT_FALSE(ini.Problem().empty());
    EXPECT_FALSE(ini.WriteString("skin", "SetSkin", "skin1"));
    // Start-up still resolves the default output folder. Its write to this file fails, so the file
    // stays as it was.
    EXPECT_EQ(StartupOutputFolder(ini, home), home + "/Video_Directory");
    EXPECT_EQ(fs::symlink_status(path).type(), before);
    if (size != 0) {
      EXPECT_EQ(fs::file_size(path), size);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "nothing beside the file itself";
  }
}

// The length 47 covers the whole literal, including the NUL in the OutPath value, which a plain
// char* constructor would stop at.
TEST(IniFile, ANulInAValueReadsAsMissing) {
  const std::string home = test::ScratchDir();
  const std::string path = home + "/system.ini";
  std::ofstream(path, std::ios::binary)
      << std::string("[OutPath]\nOutPath=/tmp\0/x\n[skin]\nSetSkin=skin2\n", 47);
  IniFile ini(path);
  EXPECT_EQ(ini.ReadString("OutPath", "OutPath", "Error"), "Error");
  EXPECT_EQ(StartupOutputFolder(ini, home), home + "/Video_Directory");
  EXPECT_EQ(ini.ReadString("skin", "SetSkin", "Error"), "skin2") << "the other keys stay";
  // A value containing a NUL is refused on write as well.
  EXPECT_FALSE(ini.WriteString("OutPath", "OutPath", std::string("/a\0b", 4)));
}

// A write through a relative link updates the target and keeps both the link and the target's
// permissions. Exactly one regular file remains in the tree afterwards.
TEST(IniFile, AWriteGoesThroughALinkAndLeavesNoTemporaryFile) {
  const std::string dir = test::ScratchDir();
  fs::create_directories(dir + "/real");
  std::ofstream(dir + "/real/system.ini") << "[skin]\nSetSkin=skin4\n";
  fs::permissions(dir + "/real/system.ini", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real/system.ini", dir + "/system.ini");
  IniFile ini(dir + "/system.ini");
  ASSERT_TRUE(ini.WriteString("OutPath", "OutPath", "/data"));
  EXPECT_TRUE(fs::is_symlink(dir + "/system.ini"));
  EXPECT_EQ(Contents(dir + "/real/system.ini"),
            "[skin]\nSetSkin=skin4\n[OutPath]\nOutPath=/data\n");
  EXPECT_EQ(fs::status(dir + "/real/system.ini").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    files += fs::is_regular_file(entry.symlink_status()) ? 1 : 0;
  EXPECT_EQ(files, 1);
}

// The folder beside the executable is used when it exists. Otherwise the path falls back to a
// subfolder of the config home.
TEST(SystemSettings, LocationBesideTheExecutableOrInTheConfigHome) {
  const std::string dir = test::ScratchDir();
  SettingsLocations locations{dir, "/cfg", "/home/u"};
  EXPECT_EQ(SettingsFilePath(locations), dir + "/system.ini");
  locations.ExecutableDir = dir + "/missing";
  EXPECT_EQ(SettingsFilePath(locations), "/cfg/quorvex/system.ini");

  const auto current = CurrentSettingsLocations(dir);
  EXPECT_EQ(current.ExecutableDir, dir);
  EXPECT_FALSE(current.Home.empty());
  EXPECT_FALSE(current.ConfigHome.empty());
}

// On a first start, the skin reads as the "Error" fallback and matches no skin.
// StartupOutputFolder creates the default folder and stores OutPath and Picture, but not Dir.
TEST(SystemSettings, FirstStartCreatesFolderAndKeys) {
  const std::string home = test::ScratchDir();
  IniFile ini(home + "/exe/system.ini");
  EXPECT_EQ(ReadSkin(ini), "Error");
  EXPECT_EQ(FindSkin(ReadSkin(ini)), nullptr) << "no skin applied";

  EXPECT_EQ(StartupOutputFolder(ini, home), home + "/Video_Directory");
  EXPECT_TRUE(fs::is_directory(home + "/Video_Directory"));
  EXPECT_EQ(SnapshotPicture(ini), "BMP");
  EXPECT_EQ(ini.ReadString("OutPath", "OutPath", "Error"), home + "/Video_Directory");
  EXPECT_EQ(ini.ReadString("SnapShot", "Picture", "Error"), "BMP");
  EXPECT_EQ(ini.ReadString("SnapShot", "Dir", "Error"), "Error") << "written on first use only";

  // SnapshotFolder creates the snapshot folder under the output folder and stores it on first use.
  EXPECT_EQ(SnapshotFolder(ini, home), home + "/Video_Directory/快照");
  EXPECT_TRUE(fs::is_directory(home + "/Video_Directory/快照"));
  EXPECT_EQ(ini.ReadString("SnapShot", "Dir", "Error"), home + "/Video_Directory/快照");
}

// Stored folders that have been deleted are created again, and the default folder is never made.
TEST(SystemSettings, StoredFoldersAreRecreated) {
  const std::string home = test::ScratchDir();
  IniFile ini(home + "/system.ini");
  const std::string out = home + "/deleted/out";
  const std::string shots = home + "/deleted/shots";
  ASSERT_TRUE(ini.WriteString("OutPath", "OutPath", out));
  ASSERT_TRUE(ini.WriteString("SnapShot", "Dir", shots));
  EXPECT_EQ(StartupOutputFolder(ini, home), out);
  EXPECT_TRUE(fs::is_directory(out));
  EXPECT_EQ(SnapshotFolder(ini, home), shots);
  EXPECT_TRUE(fs::is_directory(shots));
  EXPECT_FALSE(fs::exists(home + "/Video_Directory"));
}

// "Error" and an empty value are replaced by the default folder, and the replacement is written
// back. A path that cannot be created also falls back, though the test does not read the key back
// in that case.
TEST(SystemSettings, UnusableValuesFallBackToTheDefaults) {
  const std::string home = test::ScratchDir();
  IniFile ini(home + "/system.ini");
  for (const char* value : {"Error", ""}) {
    ASSERT_TRUE(ini.WriteString("OutPath", "OutPath", value));
    EXPECT_EQ(StartupOutputFolder(ini, home), home + "/Video_Directory");
    EXPECT_EQ(ini.ReadString("OutPath", "OutPath", "Error"), home + "/Video_Directory");
  }
  // A folder that cannot be made (a file is in the way).
  std::ofstream(home + "/file") << "x";
  ASSERT_TRUE(ini.WriteString("OutPath", "OutPath", home + "/file/out"));
  EXPECT_EQ(StartupOutputFolder(ini, home), home + "/Video_Directory");

  // Only the exact upper-case names JPG, GIF, PNG and BMP are accepted. Anything else, lower-case
  // included, is rewritten as BMP.
  for (const char* value : {"TIFF", "bmp", "", "Error"}) {
    ASSERT_TRUE(ini.WriteString("SnapShot", "Picture", value));
    EXPECT_EQ(SnapshotPicture(ini), "BMP") << value;
    EXPECT_EQ(ini.ReadString("SnapShot", "Picture", "Error"), "BMP");
  }
  for (const char* value : {"JPG", "GIF", "PNG", "BMP"}) {
    ASSERT_TRUE(ini.WriteString("SnapShot", "Picture", value));
    EXPECT_EQ(SnapshotPicture(ini), value);
  }
}

// A folder that does not exist is refused without creating the settings file.
TEST(SystemSettings, OutputFolderIsStoredOnlyWhenItExists) {
  const std::string home = test::ScratchDir();
  IniFile ini(home + "/system.ini");
  EXPECT_FALSE(StoreOutputFolder(ini, home + "/nope"));
  EXPECT_FALSE(ini.Exists());
  EXPECT_TRUE(StoreOutputFolder(ini, home));
  EXPECT_EQ(ini.ReadString("OutPath", "OutPath", "Error"), home);
  ASSERT_TRUE(WriteSkin(ini, "skin9"));
  EXPECT_EQ(ReadSkin(ini), "skin9");
}

// There are 18 skins keyed skin1 to skin18, each with exactly one of a built-in style or a theme
// file. The menu holds 17 captions, and skin17's caption is empty.
TEST(SkinTable, EighteenKeysAndTheMenu) {
  ASSERT_EQ(Skins().size(), 18u);
  for (std::size_t i = 0; i < Skins().size(); ++i) {
    const Skin& skin = Skins()[i];
    EXPECT_EQ(skin.Key, "skin" + std::to_string(i + 1));
    EXPECT_NE(skin.BuiltInStyle.empty(), skin.ThemeFile.empty()) << skin.Key;
    EXPECT_EQ(FindSkin(skin.Key), &skin);
  }
  const Skin* royale = FindSkin("skin17");
  ASSERT_NE(royale, nullptr);
  EXPECT_EQ(royale->ThemeFile, "skins/royale.kel");
  EXPECT_EQ(royale->MenuCaption, "");
  EXPECT_EQ(FindSkin("skin1")->BuiltInStyle, "MacOS");
  EXPECT_EQ(FindSkin("skin9")->ThemeFile, "skins/Longhorn.kel");
  EXPECT_TRUE(FindSkin("skin2")->RestoreAtStartup);
  EXPECT_TRUE(FindSkin("skin3")->RestoreAtStartup);
  EXPECT_FALSE(FindSkin("skin6")->RestoreAtStartup);
  EXPECT_EQ(FindSkin("Error"), nullptr);
  EXPECT_EQ(FindSkin("skin19"), nullptr);

  const char* menu[] = {"微软MSN皮肤",     "冬天的色彩皮肤",   "WMP10皮肤",      "WinXP标准皮肤",
                        "Protein样式皮肤", "RealOne风格皮肤",  "深蓝色皮肤",     "蓝色玻璃皮肤",
                        "Vista风格皮肤",   "Mac苹果皮肤",      "深绿色皮肤",     "桔红色皮肤",
                        "绿色玻璃皮肤",    "时尚蓝色blue皮肤", "时尚的Cyan皮肤", "运动黑色皮肤",
                        "XP绿色皮肤"};
  ASSERT_EQ(SkinMenu().size(), std::size(menu));
  for (std::size_t i = 0; i < std::size(menu); ++i) {
    EXPECT_EQ(SkinMenu()[i]->MenuCaption, menu[i]);
  }
}

}  // namespace
}  // namespace qv::app
