// Filters that change the timing of pictures: the output follows the graph's clock, and the
// ffmpeg command-line program, given the same filters, agrees on pictures and duration.
#include "TranscodeFixture.h"

namespace qv::test {
namespace {

TEST_F(TranscodeTest, FilteredPicturesKeepTheGraphsTimes) {
  const struct {
    const char* Filters;
    const char* Output;
  } cases[] = {
      {"setpts=0.5*PTS", "fast.mkv"},  // half the time: every other picture goes
      {"reverse", "reverse.mkv"},      // every picture comes at the end
      {"reverse", "reverse.avi"},     {"yadif", "yadif.mkv"},  // one picture held back
      {"tpad=stop=25", "padded.mkv"},                          // 25 pictures added after the end
      {"tpad=stop=25", "padded.avi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Filters) + " " + c.Output);
    NewJob();
    const std::string out =
        Convert("clip.avi", c.Output, {{"vcodec", "mpeg4"}, {"vf", c.Filters}, {"an", "1"}});
    ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
    const std::string reference =
        out.substr(0, out.rfind('/')) + "/reference" + out.substr(out.rfind('.'));
    int exitCode = -1;
    RunCommand("ffmpeg -nostdin -v error -y -i '" + MediaPath("clip.avi") +
                   "' -an -c:v mpeg4 -vf '" + c.Filters + "' '" + reference + "' 2>&1",
               &exitCode);
    ASSERT_EQ(exitCode, 0);
    EXPECT_EQ(CountedFrames(out), CountedFrames(reference));
    EXPECT_NEAR(Seconds(ProbeEntry(out, "format=duration")),
                Seconds(ProbeEntry(reference, "format=duration")), 0.05);
  }
}

}  // namespace
}  // namespace qv::test
