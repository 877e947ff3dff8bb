// scripts/batch-parallel on this machine only (parallel's ":" login, two slots): a folder of
// fixtures with a subfolder, a wide-character name and a file that cannot convert; every
// output checked, the job log kept, and a second run that converts only what is missing.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"

namespace qv::test {
namespace {

TEST(BatchParallel, ConvertsAFolderOnTwoLocalSlots) {
  namespace fs = std::filesystem;
  const std::string dir = ScratchDir();
  fs::create_directories(dir + "/in/sub");
  fs::copy_file(MediaPath("short.mp4"), dir + "/in/a b.mp4");
  fs::copy_file(MediaPath("tone.wav"), dir + "/in/sub/tone.wav");
  fs::copy_file(MediaPath("视频剪辑.mp4"), dir + "/in/视频剪辑.mp4");
  fs::copy_file(MediaPath("random.bin"), dir + "/in/random.bin");
  const std::string run = "cd '" + dir + "' && QUORVEX_CONVERT='" +
                          std::string(QV_CONVERT_PROGRAM) + "' BATCH_RETRIES=1 timeout 240 '" +
                          std::string(QV_BATCH_SCRIPT) +
                          "' 2/: in out --vcodec mpeg4 --acodec mp2 --ext avi 2>&1";
  int status = -1;
  std::string log = RunCommand(run, &status);
  EXPECT_EQ(status, 1) << "one file failed\n" << log;
  EXPECT_NE(log.find("batch-parallel: 4 files, 1 failed"), std::string::npos) << log;
  for (const char* file : {"a b.avi", "sub/tone.avi", "视频剪辑.avi"}) {
    const std::string out = dir + "/out/" + file;
    EXPECT_EQ(ProbeEntry(out, "stream=codec_name", "a:0"), "mp2") << file;
    EXPECT_NEAR(std::atof(ProbeEntry(out, "format=duration").c_str()),
                std::string(file) == "a b.avi" ? 1.0 : 3.0, 0.2)
        << file;
  }
  EXPECT_EQ(ProbeEntry(dir + "/out/a b.avi", "stream=codec_name", "v:0"), "mpeg4");
  EXPECT_FALSE(fs::exists(dir + "/out/random.avi"));
  EXPECT_FALSE(fs::exists(dir + "/out/random.partial.avi"))
      << "nothing half-made is left under the final name";
  const std::string joblog = RunCommand("cat '" + dir + "/out/batch-parallel.joblog'");
  EXPECT_NE(joblog.find("Exitval"), std::string::npos) << joblog;

  // Again: the done files are left alone, only the failed one runs.
  const auto written = fs::last_write_time(dir + "/out/a b.avi");
  log = RunCommand(run, &status);
  EXPECT_EQ(status, 1) << log;
  EXPECT_EQ(log.find("a b.mp4"), std::string::npos) << log;
  EXPECT_NE(log.find("random.bin"), std::string::npos) << log;
  EXPECT_EQ(fs::last_write_time(dir + "/out/a b.avi"), written);

  // A wrong command line.
  RunCommand("'" + std::string(QV_BATCH_SCRIPT) + "' : '" + dir + "/none' out 2>&1", &status);
  EXPECT_EQ(status, 2);
}

}  // namespace
}  // namespace qv::test
