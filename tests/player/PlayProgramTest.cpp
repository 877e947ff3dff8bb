// quorvex-play: its command line, and the program on a generated clip. (The player's own
// leaks are checked by player_tests; SDL's X11 and GL libraries leave a few behind at exit.)
#include <gtest/gtest.h>

#include <stdexcept>

#include "PlayArgs.h"
#include "TestSupport.h"

namespace qv::test {
namespace {

using cli::ParsePlayArgs;

// Checks that one command line carrying every option fills in each field of the parsed result,
// with the single bare word taken as the file.
TEST(PlayArgs, OptionsAndTheirValues) {
  const cli::TPlayArgs a = ParsePlayArgs(
      {"clip.mp4", "--paused", "--seek", "1.5", "--mute", "--volume", "64", "--noaudio",
       "--autoexit", "--size", "640x360", "--aspect", "-1", "--loglevel", "info", "--stats"});
  EXPECT_EQ(a.File, "clip.mp4");
  EXPECT_TRUE(a.Paused && a.Mute && a.NoAudio && a.AutoExit && a.Stats);
  EXPECT_DOUBLE_EQ(a.SeekSeconds, 1.5);
  EXPECT_EQ(a.Volume, 64);
  EXPECT_EQ(a.Width, 640);
  EXPECT_EQ(a.Height, 360);
  EXPECT_FLOAT_EQ(a.Aspect, -1.0f);
  EXPECT_EQ(a.LogLevel, "info");
  // A lone "--help" with no file is expected to parse and set Help, while the empty command line
  // in the next test must throw.
  EXPECT_TRUE(ParsePlayArgs({"--help"}).Help);
}

// Each of these must throw std::invalid_argument: no file, two files, a volume of 129 or of a
// word, a size without a height, a negative seek, a seek with no value, an unknown option, and
// turning off both sound and pictures.
TEST(PlayArgs, WrongCommandLines) {
  const std::vector<std::vector<std::string>> wrong = {{},
                                                       {"a", "b"},
                                                       {"a", "--volume", "129"},
                                                       {"a", "--volume", "loud"},
                                                       {"a", "--size", "640"},
                                                       {"a", "--seek", "-3"},
                                                       {"a", "--seek"},
                                                       {"a", "--frobnicate"},
                                                       {"a", "--noaudio", "--novideo"}};
  for (const auto& args : wrong)
    EXPECT_THROW(ParsePlayArgs(args), std::invalid_argument) << ::testing::PrintToString(args);
}

// The program runs on the Xvfb display with SDL's dummy sound driver and leak detection off. Its
// error output is merged in, so the " A-V " status lines from --stats and the closing
// dropped-pictures line can be searched.
TEST(PlayProgram, PlaysAClipToItsEndWithStatusLines) {
  UseXvfbDisplay();
  int code = -1;
  const std::string out =
      RunCommand("SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" QV_PLAY_PROGRAM "' '" +
                     MediaPath("short.mp4") + "' --autoexit --stats 2>&1",
                 &code);
  // The output is streamed into the failure message so a wrong exit code shows what the program
  // printed.
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find(" A-V "), std::string::npos) << out;
  EXPECT_NE(out.find("quorvex-play: pictures dropped"), std::string::npos) << out;
}

// Unlike the test above, this one sets up no Xvfb display. It expects exit code 1 and the
// library's "Unknown format" text after the file's path.
TEST(PlayProgram, AFileThatCannotBeOpened) {
  int code = -1;
  const std::string out =
      RunCommand("SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" QV_PLAY_PROGRAM "' '" +
                     MediaPath("random.bin") + "' --nodisp 2>&1",
                 &code);
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find(MediaPath("random.bin") + ": Unknown format"), std::string::npos) << out;
}

}  // namespace
}  // namespace qv::test
