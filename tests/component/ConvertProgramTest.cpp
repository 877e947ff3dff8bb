// The quorvex-convert program end to end on the generated media: a folder of mixed files on
// two threads, failures and their exit status, the probe report, and Ctrl+C.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"

extern char** environ;

namespace qv::test {
namespace {

const std::string kProgram = QV_CONVERT_PROGRAM;

// Runs the program with its standard error in the result; *status is the exit status.
std::string Convert(const std::string& args, int* status) {
  return RunCommand("'" + kProgram + "' " + args + " 2>&1", status);
}

double Duration(const std::string& file) {
  return std::atof(ProbeEntry(file, "format=duration").c_str());
}

bool Decodes(const std::string& file) {
  int status = -1;
  RunCommand("ffmpeg -nostdin -v error -i '" + file + "' -f null - 2>&1", &status);
  return status == 0;
}

// Relative names with a colon are local files, not URLs of an unknown protocol: as input,
// as output and for the probe; a URL the user writes still works.
TEST(ConvertProgram, NamesWithAColonAreFiles) {
  const std::string dir = ScratchDir();
  std::filesystem::copy_file(MediaPath("short.mp4"), dir + "/a:b.mp4");
  int status = -1;
  std::string log = RunCommand(
      "cd '" + dir + "' && '" + kProgram + "' a:b.mp4 --vcodec mpeg4 -o out:1.mkv 2>&1", &status);
  ASSERT_EQ(status, 0) << log;
  EXPECT_NEAR(Duration(dir + "/out:1.mkv"), 1.0, 0.15);
  log = RunCommand("cd '" + dir + "' && '" + kProgram + "' --info a:b.mp4 2>&1", &status);
  EXPECT_EQ(status, 0) << log;
  EXPECT_NE(log.find("h264"), std::string::npos) << log;
  log = Convert("--info 'file:" + MediaPath("short.mp4") + "'", &status);
  EXPECT_EQ(status, 0) << log;
  EXPECT_NE(log.find("h264"), std::string::npos) << log;
}

TEST(ConvertProgram, AFolderOfMixedFilesOnTwoThreads) {
  const std::string out = ScratchDir() + "/out";
  std::string inputs;
  for (const char* f : {"clip.mp4", "clip.avi", "clip.mkv", "tone.wav", "clip.flv"})
    inputs += "'" + MediaPath(f) + "' ";
  int status = -1;
  const std::string log =
      Convert(inputs + "--jobs 2 --vcodec mpeg4 --acodec mp2 --ext avi -o '" + out + "'", &status);
  EXPECT_EQ(status, 0) << log;
  for (const char* f :
       {"clip.avi", "clip(New_1).avi", "clip(New_2).avi", "tone.avi", "clip(New_3).avi"}) {
    const std::string file = out + "/" + f;
    EXPECT_TRUE(Decodes(file)) << f;
    EXPECT_NEAR(Duration(file), 3.0, 0.2) << f;
  }
  EXPECT_EQ(ProbeEntry(out + "/clip.avi", "stream=codec_name", "v:0"), "mpeg4");
  EXPECT_EQ(ProbeEntry(out + "/tone.avi", "stream=codec_name", "a:0"), "mp2");
  // Not a terminal: plain lines, the final report of each task among them.
  EXPECT_NE(log.find("100%  00:00:03.00"), std::string::npos) << log;
  EXPECT_NE(log.find(": done"), std::string::npos) << log;
}

TEST(ConvertProgram, SettingsReachTheOutput) {
  const std::string file = ScratchDir() + "/small.mkv";
  int status = -1;
  const std::string log = Convert("'" + MediaPath("clip.mp4") +
                                      "' --vcodec mpeg4 --size 160x120 --vb 200k --acodec "
                                      "mp2 --ar 22050 --ac 2 --duration 1.5 --set g=5 -o '" +
                                      file + "'",
                                  &status);
  ASSERT_EQ(status, 0) << log;
  EXPECT_EQ(ProbeEntry(file, "stream=width,height", "v:0"), "160\n120");
  EXPECT_EQ(ProbeEntry(file, "stream=sample_rate,channels", "a:0"), "22050\n2");
  EXPECT_NEAR(Duration(file), 1.5, 0.15);
}

TEST(ConvertProgram, FailuresGiveEachErrorAndANonZeroStatus) {
  const std::string dir = ScratchDir();
  int status = -1;
  std::string log =
      Convert("'" + MediaPath("random.bin") + "' '" + MediaPath("tone.wav") + "' -o '" + dir + "'",
              &status);
  EXPECT_EQ(status, 1) << log;
  EXPECT_NE(log.find("random.bin: "), std::string::npos) << log;
  EXPECT_TRUE(Decodes(dir + "/tone.mkv")) << "the good file still converts";

  log = Convert("'" + MediaPath("clip.mp4") + "' --vcodec nosuchcodec -o '" + dir + "/x.avi'",
                &status);
  EXPECT_EQ(status, 1) << log;
  log = Convert("'" + MediaPath("clip.mp4") + "' --jobs none -o '" + dir + "/x.avi'", &status);
  EXPECT_EQ(status, 2) << log;
  EXPECT_NE(log.find("--jobs"), std::string::npos);
}

TEST(ConvertProgram, InfoPrintsTheProbeReport) {
  int status = -1;
  std::string out = Convert("--info '" + MediaPath("clip.avi") + "'", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("Format Name: avi"), std::string::npos) << out;
  EXPECT_NE(out.find("Video: mpeg4"), std::string::npos) << out;
  EXPECT_EQ(out.find('\r'), std::string::npos);
  Convert("--info '" + ScratchDir() + "/none.avi'", &status);
  EXPECT_EQ(status, 1);
}

// Ctrl+C and SIGTERM (a batch runner's stop) alike: a clean stop, 128 + the signal.
TEST(ConvertProgram, CtrlCStopsWithAPlayableOutput) {
  for (const auto& [signal, exitStatus] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    SCOPED_TRACE(signal);
    const std::string file = ScratchDir() + "/stopped" + std::to_string(signal) + ".avi";
    // Read at the input's own pace, so that the stop comes in the middle.
    std::vector<std::string> args = {kProgram,   MediaPath("clip.mp4"),
                                     "--set",    "re=1",
                                     "--vcodec", "mpeg4",
                                     "--acodec", "mp2",
                                     "-o",       file};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, kProgram.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    // The first progress report shows the run under way.
    std::string log;
    char c = 0;
    bool interrupted = false;
    while (read(pipeFds[0], &c, 1) == 1) {
      log += c;
      if (!interrupted && log.find("%  00:00:0") != std::string::npos) {
        kill(pid, signal);
        interrupted = true;
      }
    }
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(interrupted) << log;
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), exitStatus) << log;
    EXPECT_NE(log.find("stopped"), std::string::npos) << log;
    EXPECT_TRUE(Decodes(file)) << log;
    EXPECT_GT(Duration(file), 0.3);
    EXPECT_LT(Duration(file), 2.9);
  }
}

// The program takes the user's locale: under UTF-8 a Chinese name reaches the libraries as
// itself, and only an ASCII-only locale needs the "unicode:utf8:" route.
TEST(ConvertProgram, ANonAsciiNameUnderAUtf8LocaleIsOpenedByItsPlainName) {
  const std::string input = MediaPath("视频剪辑.mp4");
  const std::string dir = ScratchDir();
  for (const char* locale : {"C.UTF-8", "C"}) {
    int status = -1;
    const std::string log = RunCommand(
        std::string("LC_ALL=") + locale + " '" + kProgram + "' --loglevel debug '" + input +
            "' --vcodec copy --acodec copy -o '" + dir + "/" + locale + ".mkv' 2>&1",
        &status);
    EXPECT_EQ(status, 0) << log;
    const bool utf8 = std::string(locale) == "C.UTF-8";
    EXPECT_EQ(log.find("Opening '" + input + "' for reading") != std::string::npos, utf8)
        << locale << "\n"
        << log;
    EXPECT_EQ(log.find("unicode:utf8:") == std::string::npos, utf8) << locale << "\n" << log;
  }
}

}  // namespace
}  // namespace qv::test
