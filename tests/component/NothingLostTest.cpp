// quorvex-convert never loses what the user has: outputs never over inputs, a settings file
// that cannot be used is left alone, failures are never reported as success, and an abort
// leaves no empty files behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
const std::string kProgram = QV_CONVERT_PROGRAM;

std::string Convert(const std::string& args, int* status) {
  return RunCommand("timeout 120 '" + kProgram + "' " + args + " 2>&1", status);
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quoted(const std::string& path) { return "'" + path + "' "; }

TEST(NothingLost, AnOutputNeverReplacesAnInput) {
  const std::string dir = ScratchDir();
  const std::string original = Bytes(MediaPath("short.mp4"));
  fs::copy_file(MediaPath("short.mp4"), dir + "/clip.mp4");
  fs::copy_file(MediaPath("short.mp4"), dir + "/x.mp4");
  fs::copy_file(MediaPath("clip.avi"), dir + "/x.avi");
  fs::create_directories(dir + "/out/sub");
  fs::create_symlink(dir + "/clip.mp4", dir + "/out/clip.mp4");
  int status = -1;
  // Type 510 names the output after the input with ".mp4": its own folder, a link to it, "../".
  for (const std::string& folder : {dir, dir + "/out", dir + "/out/sub/../.."}) {
    SCOPED_TRACE(folder);
    const std::string log = Convert(
        "--type 510 --overwrite " + Quoted(dir + "/clip.mp4") + "-o " + Quoted(folder), &status);
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(Bytes(dir + "/clip.mp4"), original);
    EXPECT_TRUE(fs::is_symlink(dir + "/out/clip.mp4"));
  }
  EXPECT_TRUE(fs::exists(dir + "/out/clip(New_1).mp4"));
  // Two inputs of a run: x.avi's output would be x.mp4, which is read by the next task.
  std::string log = Convert("--type 510 --overwrite " + Quoted(dir + "/x.avi") +
                                Quoted(dir + "/x.mp4") + "-o " + Quoted(dir),
                            &status);
  EXPECT_EQ(status, 0) << log;
  EXPECT_EQ(Bytes(dir + "/x.mp4"), original);
  EXPECT_NEAR(std::atof(ProbeEntry(dir + "/x(New_1).mp4", "format=duration").c_str()), 3.0, 0.2)
      << "x.avi's";
  EXPECT_NEAR(std::atof(ProbeEntry(dir + "/x(New_2).mp4", "format=duration").c_str()), 1.0, 0.2)
      << "x.mp4's";
  // The engine options path, the same rule; a file named with -o that is an input is refused.
  log = Convert("--overwrite --ext mp4 " + Quoted(dir + "/x.avi") + Quoted(dir + "/x.mp4") + "-o " +
                    Quoted(dir),
                &status);
  EXPECT_EQ(status, 0) << log;
  EXPECT_EQ(Bytes(dir + "/x.mp4"), original);
  fs::create_hard_link(dir + "/x.mp4", dir + "/hard.mp4");
  log =
      Convert("--overwrite " + Quoted(dir + "/x.mp4") + "-o " + Quoted(dir + "/hard.mp4"), &status);
  EXPECT_EQ(status, 2) << log;
  EXPECT_NE(log.find("would replace an input"), std::string::npos) << log;
  EXPECT_EQ(Bytes(dir + "/x.mp4"), original);
}

// A copy of the program in a folder of its own, so that its system.ini is the test's.
std::string ProgramCopy(const std::string& scratch) {
  fs::create_directories(scratch + "/bin");
  fs::copy_file(kProgram, scratch + "/bin/quorvex-convert");
  return scratch + "/bin/quorvex-convert";
}

TEST(NothingLost, ABadSettingsFileNeitherHangsNorIsLost) {
  const std::string scratch = ScratchDir();
  const std::string program = ProgramCopy(scratch);
  const std::string ini = scratch + "/bin/system.ini";
  const std::string run = "timeout 120 env HOME='" + scratch + "' '" + program + "' --type 202 " +
                          Quoted(MediaPath("short_tone.wav")) + " 2>&1";
  int status = -1;
  // A NUL in the folder: the new-name search never ended.
  std::ofstream(ini, std::ios::binary)
      << std::string("[OutPath]\nOutPath=" + scratch + "/a") + '\0' + "b\n";
  std::string log = RunCommand(run, &status);
  EXPECT_EQ(status, 0) << log;
  EXPECT_TRUE(fs::exists(scratch + "/Video_Directory/short_tone.wav")) << log;
  fs::remove(ini);
  // A FIFO: start-up waited for a writer for ever.
  ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0);
  log = RunCommand(run, &status);
  EXPECT_EQ(status, 0) << log;
  EXPECT_NE(log.find("not a regular file"), std::string::npos) << log;
  EXPECT_TRUE(fs::is_fifo(ini));
  fs::remove(ini);
  // Too big to be settings: used as defaults, never rewritten.
  std::ofstream(ini, std::ios::binary) << "[skin]\nSetSkin=skin1\n" << std::string(2 << 20, ';');
  const auto size = fs::file_size(ini);
  log = RunCommand(run, &status);
  EXPECT_EQ(status, 0) << log;
  EXPECT_EQ(fs::file_size(ini), size);
}

TEST(NothingLost, NothingMadeIsAFailureAndDamageIsAWarning) {
  const std::string dir = ScratchDir();
  const std::string clip = Quoted(MediaPath("clip.mp4"));
  const struct {
    const char* Name;
    std::string Args, Output, Text;
    int Status;
  } cases[] = {
      {"a start past the end", clip + "--start 10", "late.mkv", "lies past the end of the input",
       1},
      {"a duration of 0", clip + "--duration 0", "none.mkv", "the duration is 0", 1},
      {"a damaged input", Quoted(MediaPath("corrupt.avi")) + "--vcodec mpeg4", "damaged.mkv",
       "holds damaged data", 3},
      {"a truncated input", Quoted(MediaPath("truncated.avi")) + "--vcodec mpeg4", "cut.mkv",
       "warning: input #0", 3},
      {"a start of 30 digits", clip + "--start 123456789012345678901234567890", "big.mkv",
       "at most", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    int status = -1;
    const std::string out = dir + "/" + c.Output;
    const std::string log = Convert(c.Args + " -o " + Quoted(out), &status);
    EXPECT_EQ(status, c.Status) << log;
    EXPECT_NE(log.find(c.Text), std::string::npos) << log;
    // A failed task leaves no file it made nothing in.
    EXPECT_EQ(fs::exists(out), c.Status == 3) << log;
  }
}

TEST(NothingLost, AnAbortLeavesNoEmptyFiles) {
  for (const int signal : {SIGINT, SIGKILL}) {
    SCOPED_TRACE(signal);
    const std::string dir = ScratchDir();
    const std::string out = dir + "/out";
    fs::create_directories(out);
    std::string inputs;
    for (int i = 0; i < 4; ++i) inputs += Quoted(MediaPath(i % 2 ? "clip.avi" : "clip.mp4"));
    // Read at the input's own pace; stopped once the first task reports progress (its file has
    // its header on disk): Ctrl+C twice aborts at once, SIGKILL even sooner.
    const std::string log = dir + "/log";
    const std::string kill =
        signal == SIGINT ? "kill -INT $p; sleep 0.1; kill -INT $p" : "kill -KILL $p";
    int status = -1;
    RunCommand("'" + kProgram + "' " + inputs +
                   "--set re=1 --vcodec mpeg4 --acodec mp2 --ext avi -o " + Quoted(out) + "2>" +
                   Quoted(log) + "& p=$!; for i in $(seq 1 1200); do grep -q '%  00:00:0' " +
                   Quoted(log) + "&& break; sleep 0.05; done; " + kill + "; wait $p",
               &status);
    ASSERT_NE(Bytes(log).find("%  00:00:0"), std::string::npos) << Bytes(log);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(out)) {
      files.push_back(entry.path().filename().string());
      EXPECT_GT(entry.file_size(), 0u) << entry.path();
    }
    EXPECT_LE(files.size(), 1u) << "only the task that ran has a file";
  }
}

// Waiting MP4 inputs are put back on their first samples after the stream analysis: every
// packet still arrives, the audio encoder's delay before the first picture included.
TEST(NothingLost, AWaitingMp4InputKeepsEveryPacket) {
  const std::string dir = ScratchDir();
  for (const char* name : {"clip.mp4", "clip.mov", "short.mp4"}) {
    SCOPED_TRACE(name);
    int status = -1;
    const std::string out = dir + "/" + name + ".mkv";
    const std::string log =
        Convert(Quoted(MediaPath(name)) + "--vcodec copy --acodec copy -o " + Quoted(out), &status);
    ASSERT_EQ(status, 0) << log;
    const std::string count =
        "ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 ";
    EXPECT_EQ(RunCommand(count + Quoted(out)), RunCommand(count + Quoted(MediaPath(name))));
  }
}

TEST(NothingLost, AFullDiskSaysSo) {
  const std::string dir = ScratchDir() + "/small";
  fs::create_directories(dir);
  if (::geteuid() != 0 || ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "needs root and the right to mount a small tmpfs";
  int status = -1;
  const std::string log = Convert(
      Quoted(MediaPath("clip.mp4")) + "--vcodec mpeg4 --vb 2M -o " + Quoted(dir + "/full.avi"),
      &status);
  ::umount(dir.c_str());
  EXPECT_EQ(status, 1) << log;
  EXPECT_NE(log.find("No space left on device"), std::string::npos) << log;
}

}  // namespace
}  // namespace qv::test
