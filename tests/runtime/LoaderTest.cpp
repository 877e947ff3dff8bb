/*
 * Tests the library loader: it maps each library kind to a file name, loads a set of kinds from a
 * configured folder or else from the system, and binds their entries into the lib:: pointers. A
 * failed load unloads the whole requested set and clears its entries. All tests share one loader,
 * so TearDown unloads the player set and clears the folder path. Folders are built from symbolic
 * links to the system's copies, found through ldconfig's cache. Failure cases use QV_FAKE_AVUTIL,
 * a utility library without av_log, and a plain text file named like a library.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestSupport.h"
#include "runtime/FFmpegLoader.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/LibraryEntries.h"
#include "runtime/UnicodeProtocol.h"

namespace fs = std::filesystem;

namespace qv {
namespace {

// All nine kinds, used to build folders and to check that nothing stays loaded after a failure.
constexpr TLibraryKind kAllKinds[] = {lkAVCodec, lkAVDevice,   lkAVFilter, lkAVFormat, lkAVUtil,
                                      lkSwScale, lkSwResample, lkMSVCRT,   lkSDL};

// The system's copy of a library, found in the loader's cache without loading it (a test
// that loaded it here would see the folder's links resolve to this very object).
std::string SystemPath(TLibraryKind kind) {
  // Cache lines look like "\tname (libc6,x86-64) => path". Only the x86-64 entry matches, and an
  // absent one gives an empty path.
  const std::string name = TFFmpegLoader::LibraryFileName(kind);
  const std::string cache = test::RunCommand("/sbin/ldconfig -p");
  const size_t at = cache.find("\t" + name + " (libc6,x86-64) => ");
  if (at == std::string::npos) return {};
  const size_t start = cache.find("=> ", at) + 3;
  return cache.substr(start, cache.find('\n', start) - start);
}

// A LibAV folder holding links to the system's libraries, except the kinds given.
std::string LinkedLibraryFolder(std::initializer_list<TLibraryKind> except = {}) {
  const std::string dir = test::ScratchDir() + "/LibAV";
  fs::create_directories(dir);
  for (TLibraryKind kind : kAllKinds) {
    if (std::find(except.begin(), except.end(), kind) != except.end()) continue;
    // Each link points at the canonical file, not at another link.
    fs::create_symlink(fs::canonical(SystemPath(kind)),
                       dir + "/" + TFFmpegLoader::LibraryFileName(kind));
  }
  return dir;
}

class LoaderTest : public ::testing::Test {
 protected:
  // The loader is shared, so the player set is unloaded and the folder cleared for the next test.
  void TearDown() override {
    loader.UnloadKinds(PlayerLibraries);
    loader.SetLibraryPath("");
  }
  TFFmpegLoader& loader = LibraryLoader();
};

// The numbers follow the major versions of the headers built against, and lkMSVCRT maps to the C
// library.
TEST_F(LoaderTest, FileNamesCarryTheMajorVersionOfTheHeaders) {
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(lkAVCodec), "libavcodec.so.59");
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(lkAVDevice), "libavdevice.so.59");
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(lkAVFilter), "libavfilter.so.8");
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(lkAVFormat), "libavformat.so.59");
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(lkAVUtil), "libavutil.so.57");
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(lkSwScale), "libswscale.so.6");
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(lkSwResample), "libswresample.so.4");
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(lkMSVCRT), "libc.so.6");
  EXPECT_EQ(TFFmpegLoader::LibraryFileName(lkSDL), "libSDL2-2.0.so.0");
}

// The player set does not include the device library. Loading also checks that the run-time major
// version equals the header's and registers the Unicode protocol. Unloading nulls the entries,
// av_log included.
TEST_F(LoaderTest, LoadsTheSystemLibrariesWithoutAFolderAndClearsEntriesOnUnload) {
  ASSERT_TRUE(loader.LoadKinds(PlayerLibraries)) << loader.LastError();
  EXPECT_TRUE(loader.KindsLoaded(PlayerLibraries));
  EXPECT_FALSE(loader.KindLoaded(lkAVDevice));
  EXPECT_NE(lib::avcodec_open2, nullptr);
  EXPECT_NE(lib::swr_convert, nullptr);
  EXPECT_NE(lib::SDL_Init, nullptr);
  EXPECT_NE(lib::vsnprintf, nullptr);
  EXPECT_EQ(AV_VERSION_MAJOR(lib::avcodec_version()), LIBAVCODEC_VERSION_MAJOR);
  EXPECT_TRUE(UnicodeProtocolRegistered());

  loader.UnloadKinds(PlayerLibraries);
  EXPECT_FALSE(loader.KindLoaded(lkAVCodec));
  EXPECT_EQ(lib::avcodec_open2, nullptr);
  EXPECT_EQ(lib::av_log, nullptr);
  EXPECT_EQ(lib::SDL_Init, nullptr);
}

TEST_F(LoaderTest, LoadsFromALibraryFolderOfLinks) {
  const std::string dir = LinkedLibraryFolder();
  loader.SetLibraryPath(dir);
  ASSERT_TRUE(loader.LoadKinds(PlayerLibraries)) << loader.LastError();
  for (TLibraryKind kind : {lkAVCodec, lkAVFormat, lkAVUtil, lkSDL})
    EXPECT_EQ(loader.LoadedFrom(kind), dir + "/" + TFFmpegLoader::LibraryFileName(kind));
}

TEST_F(LoaderTest, AFileMissingFromTheFolderComesFromTheSystem) {
  const std::string dir = LinkedLibraryFolder({lkSwScale});
  loader.SetLibraryPath(dir + "/");  // a trailing separator is kept, not doubled
  ASSERT_TRUE(loader.LoadKinds(EncoderLibraries)) << loader.LastError();
  EXPECT_EQ(loader.LoadedFrom(lkAVCodec), dir + "/libavcodec.so.59");
  // A kind missing from the folder falls back to the system copy.
  EXPECT_NE(loader.LoadedFrom(lkSwScale).rfind(dir, 0), 0u);
  EXPECT_TRUE(loader.KindLoaded(lkSwScale));
}

// The scaling library is loaded from the system first. The failed load of {util, scale} then
// unloads the whole set, that earlier library too, and clears entries bound before the missing
// av_log. The error reads "Load function name@file error: " followed by the system's text.
TEST_F(LoaderTest, AUtilityLibraryWithoutAvLogIsRefusedAndLeavesNothingBound) {
  const std::string dir = test::ScratchDir() + "/LibAV";
  fs::create_directories(dir);
  fs::copy_file(QV_FAKE_AVUTIL, dir + "/libavutil.so.57");
  ASSERT_TRUE(loader.LoadKind(lkSwScale));  // another component's library, loaded before

  loader.SetLibraryPath(dir);
  EXPECT_FALSE(loader.LoadKinds({lkAVUtil, lkSwScale}));
  EXPECT_EQ(loader.LastError(), "Load function av_log@libavutil.so.57 error: " + dir +
                                    "/libavutil.so.57: undefined symbol: av_log");
  EXPECT_FALSE(loader.KindLoaded(lkAVUtil));
  EXPECT_EQ(loader.Status(lkAVUtil).Handle, nullptr);
  EXPECT_FALSE(loader.KindLoaded(lkSwScale)) << "the whole requested set is unloaded";
  EXPECT_EQ(lib::avutil_version, nullptr) << "entries bound before the missing one are cleared";
  EXPECT_EQ(lib::av_log_set_callback, nullptr);
  EXPECT_EQ(lib::sws_scale, nullptr);
}

TEST_F(LoaderTest, ABrokenUtilityLibraryFailsTheEncoderSetWithTheSystemsReason) {
  const std::string dir = LinkedLibraryFolder({lkAVUtil});
  fs::copy_file(QV_FAKE_AVUTIL, dir + "/libavutil.so.57");
  loader.SetLibraryPath(dir);
  // Nothing of the set, nor any other kind, stays loaded.
  EXPECT_FALSE(loader.LoadKinds(EncoderLibraries));
  // The codec library comes first and cannot use the broken utility library it needs.
  EXPECT_EQ(loader.LastError().rfind("Load library " + dir + "/libavcodec.so.59 error: ", 0), 0u)
      << loader.LastError();
  for (TLibraryKind kind : kAllKinds) EXPECT_FALSE(loader.KindLoaded(kind)) << kind;
  EXPECT_EQ(lib::avcodec_open2, nullptr);
}

// The encoder set is loaded from the system first. The failed player load also removes it, and
// LastError keeps its text after a later success.
TEST_F(LoaderTest, AFileThatIsNoLibraryGivesTheLoadLibraryText) {
  const std::string dir = test::ScratchDir() + "/LibAV";
  fs::create_directories(dir);
  std::ofstream(dir + "/libSDL2-2.0.so.0") << "not a shared object";
  ASSERT_TRUE(loader.LoadKinds(EncoderLibraries)) << loader.LastError();

  loader.SetLibraryPath(dir);
  EXPECT_FALSE(loader.LoadKinds(PlayerLibraries));
  EXPECT_EQ(loader.LastError().rfind("Load library " + dir + "/libSDL2-2.0.so.0 error: ", 0), 0u)
      << loader.LastError();
  // Also the encoder component's libraries, loaded before, are gone.
  EXPECT_FALSE(loader.KindsLoaded(EncoderLibraries));
  EXPECT_FALSE(loader.KindLoaded(lkAVCodec));
  // A later success does not clear the text.
  loader.SetLibraryPath("");
  ASSERT_TRUE(loader.LoadKinds(EncoderLibraries));
  EXPECT_NE(loader.LastError().find("libSDL2-2.0.so.0"), std::string::npos);
}

// A second load keeps BindCount and the entry pointers, but repeats the set-up: it restores the
// level to LibraryLevel() and routes av_log back to the logger.
TEST_F(LoaderTest, LoadingALoadedSetBindsNothingAgainButRepeatsTheSetUpSteps) {
  ASSERT_TRUE(loader.LoadKinds(EncoderLibraries));
  const auto openBefore = lib::avcodec_open2;
  const int bindsBefore = loader.Status(lkAVUtil).BindCount;

  // Undo both observable set-up effects of the utility library's load.
  lib::av_log_set_level(AV_LOG_QUIET);
  lib::av_log_set_callback(lib::av_log_default_callback);

  ASSERT_TRUE(loader.LoadKinds(EncoderLibraries));
  EXPECT_EQ(loader.Status(lkAVUtil).BindCount, bindsBefore);
  EXPECT_EQ(lib::avcodec_open2, openBefore);
  EXPECT_EQ(lib::av_log_get_level(), LibraryLevel());

  std::string seen;
  GetLogger().SetOnLog(
      [&](const void*, std::uint32_t, TLogLevel, const std::string& msg) { seen = msg; });
  // The trailing newline of the message is dropped before it reaches the handler.
  lib::av_log(nullptr, AV_LOG_ERROR, "back in our logger\n");
  GetLogger().SetOnLog(nullptr);
  EXPECT_EQ(seen, "back in our logger");
}

}  // namespace
}  // namespace qv
