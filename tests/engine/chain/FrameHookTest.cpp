// Frame-hook libraries: loading, arguments, failures, their effect on real pictures, and
// their release with the job.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ChainFixture.h"
#include "TestSupport.h"
#include "engine/chain/FrameHookLibrary.h"

namespace qv::test {
namespace {

using Tokens = std::vector<std::string>;

// With a bar anywhere in the text, the split happens only at bars. Blanks inside or around a piece
// stay in it, and empty pieces from doubled or trailing bars are dropped. Without a bar, runs of
// blanks or tabs separate the tokens. Text of blanks alone, or nothing, gives no tokens.
TEST(FrameHookArguments, SplitAtBarsWhenThereAreAnyElseAtBlanks) {
  EXPECT_EQ(SplitFrameHookArguments("hook.so -a  1\tb"), Tokens({"hook.so", "-a", "1", "b"}));
  // The two leading blanks stay in the library path because bar mode trims nothing.
  EXPECT_EQ(SplitFrameHookArguments("  /my dir/hook.so|text with blanks||x|"),
            Tokens({"  /my dir/hook.so", "text with blanks", "x"}));
  EXPECT_EQ(SplitFrameHookArguments("   "), Tokens{});
  EXPECT_EQ(SplitFrameHookArguments(""), Tokens{});
}

class FrameHookTest : public ChainTest {
 protected:
  // Reads the whole file into one string, to compare with the lines the hook library appends to
  // its log.
  std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(FrameHookTest, InvertingLibraryChangesThePictures) {
  auto pictures = Decode("clip.mp4", 2);
  ASSERT_EQ(pictures.size(), 2u);
  // A bare library path gives no arguments, so the test hook inverts the first plane.
  job->ParseOption("vhook", QV_INVERT_HOOK);
  EXPECT_TRUE(job->Pending().UsingFrameHooks);
  for (const FramePtr& p : pictures) {
    const AVFrame* out = job->EnterFrameChain(p.get(), p->pts);
    // Only luma is inverted, checked on every 11th column and 13th row of the 320x240 picture;
    // both chroma planes come out identical.
    for (int y = 0; y < 240; y += 13)
      for (int x = 0; x < 320; x += 11) ASSERT_EQ(Y(out, x, y), 255 - Y(p.get(), x, y));
    EXPECT_TRUE(SamePlane(out, p.get(), 1));
    EXPECT_TRUE(SamePlane(out, p.get(), 2));
  }
}

TEST_F(FrameHookTest, HooksRunInOrderWithTheirArgumentsAndAreReleasedWithTheJob) {
  auto pictures = Decode("clip.mp4", 1);
  ASSERT_EQ(pictures.size(), 1u);
  const std::string log = ScratchDir() + "/hook.log";
  // The library is loaded once and used by two hooks with contexts of their own.
  job->ParseOption("vhook", std::string(QV_INVERT_HOOK) + "|set=20|log=" + log);
  // The blank form gives the path and log=..., so Configure sees argc 2. The bar form above gives
  // path, set=20 and log=..., so argc 3.
  job->ParseOption("vhook", std::string(QV_INVERT_HOOK) + " log=" + log);
  const AVFrame* out = job->EnterFrameChain(pictures[0].get(), 1234);
  // The first hook fills luma with 20 and the second inverts it: 255 - 20 = 235 at every pixel.
  EXPECT_EQ(Y(out, 5, 5), 235);
  EXPECT_EQ(Y(out, 300, 200), 235);
  // Both Configure calls happen while the options are parsed, in the order given, and each hook
  // logs the pts passed to EnterFrameChain.
  EXPECT_EQ(ReadFile(log), "configure 3\nconfigure 2\nprocess 1234\nprocess 1234\n");
  job->ResetOptions();  // releases the job
  EXPECT_EQ(ReadFile(log),
            "configure 3\nconfigure 2\nprocess 1234\nprocess 1234\nrelease\nrelease\n");
}

struct TFailureCase {
  std::string Value;
  std::string Logged;  // logged at the library's error level
  // Prints at most 80 characters, which keeps the long TooMany value short wherever the test
  // framework prints the parameter.
  friend std::ostream& operator<<(std::ostream& os, const TFailureCase& c) {
    return os << c.Value.substr(0, 80);
  }
};

class FrameHookFailureTest : public FrameHookTest,
                             public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(FrameHookFailureTest, FailsWithTheValueAndLogsTheReason) {
  const TFailureCase& c = GetParam();
  // Every failure gives the same message with the full option value appended.
  EXPECT_EQ(FailureOf([&] { job->ParseOption("vhook", c.Value); }),
            "Failed to add video hook function: " + c.Value);
  if (!c.Logged.empty()) {
    EXPECT_TRUE(Logged(llError, c.Logged)) << c.Logged;
  }
  EXPECT_FALSE(job->Pending().UsingFrameHooks);
}

// The library path plus 63 arguments, 64 tokens in all, which is refused as too many.
std::string TooMany() {
  std::string value = QV_INVERT_HOOK;
  for (int i = 0; i < 63; ++i) value += " a";
  return value;
}

// In order: a library without Process, a Process-only library given an argument, Configure
// returning nonzero for fail, a path that cannot be opened, a value with no tokens (no log to
// check) and too many arguments.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameHookFailureTest,
    ::testing::Values(
        TFailureCase{QV_NO_PROCESS_HOOK,
                     std::string("Failed to find Process entrypoint in ") + QV_NO_PROCESS_HOOK},
        TFailureCase{std::string(QV_PROCESS_ONLY_HOOK) + " x",
                     std::string("Failed to find Configure entrypoint in ") + QV_PROCESS_ONLY_HOOK},
        TFailureCase{std::string(QV_INVERT_HOOK) + " fail",
                     std::string("Failed to Configure ") + QV_INVERT_HOOK},
        TFailureCase{"/no/such/hook.so", "/no/such/hook.so: cannot open shared object file"},
        TFailureCase{"  ", ""}, TFailureCase{TooMany(), "Too many arguments"}));

// With no arguments, a library lacking Configure is accepted, unlike the failure case with x. Its
// Process zeroes the middle luma column, 320 / 2 = 160, on every row.
TEST_F(FrameHookTest, LibraryWithoutConfigureTakesNoArguments) {
  auto pictures = Decode("clip.mp4", 1);
  ASSERT_EQ(pictures.size(), 1u);
  job->ParseOption("vhook", QV_PROCESS_ONLY_HOOK);
  const AVFrame* out = job->EnterFrameChain(pictures[0].get(), 0);
  EXPECT_EQ(Y(out, 160, 100), 0);
}

}  // namespace
}  // namespace qv::test
