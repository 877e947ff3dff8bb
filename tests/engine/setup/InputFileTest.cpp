// Opening inputs: what the pending state learns from a file, and the failures.
#include "EngineFixture.h"
#include "TestSupport.h"

namespace qv::test {
namespace {

TEST_F(EngineTest, InputStreamsFillThePendingState) {
  // The forced decoder name is consumed by the open: stream 0 records ForcedCodec, while the
  // pending VideoCodecName is expected to be empty afterwards.
  job->ParseOption("vcodec", "mpeg4");  // a decoder forced by name
  ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.avi"))) << job->LastError();
  EXPECT_EQ(job->InputCount(), 1);
  const TPendingOptions& p = job->Pending();
  // The pending frame and audio fields are filled from the input's streams (320x240 at 25/1,
  // yuv420p, 44100 Hz mono), so options given later start from these values.
  EXPECT_EQ(p.FrameWidth, 320);
  EXPECT_EQ(p.FrameHeight, 240);
  EXPECT_EQ(p.FrameRate.Num, 25);
  EXPECT_EQ(p.FrameRate.Den, 1);
  EXPECT_EQ(p.FramePixFmt, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(p.AudioSampleRate, 44100);
  EXPECT_EQ(p.AudioChannels, 1);
  EXPECT_TRUE(p.VideoCodecName.empty());
  // Durations are in the library's microsecond time base, so 3000000 with a tolerance of 100000
  // means 3 s give or take 0.1 s.
  EXPECT_NEAR(job->TotalDuration(), 3000000, 100000);

  const auto& streams = job->InputStreams();
  // Index 0 is the video stream and takes the forced decoder; the audio stream at index 1 is not
  // forced, so vcodec touches only video.
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_TRUE(streams[0]->ForcedCodec);
  EXPECT_STREQ(streams[0]->Codec->name, "mpeg4");
  EXPECT_FALSE(streams[1]->ForcedCodec);
  for (const auto& s : streams) {
    ASSERT_NE(s->Decoder, nullptr);
    // A thread count of 0 leaves the choice of threads to the library.
    EXPECT_EQ(s->Decoder->thread_count, 0);  // automatic
    // pkt_timebase must follow the stream's time base so packet timestamps are read in stream
    // units; only the denominators are compared.
    EXPECT_EQ(s->Decoder->pkt_timebase.den, s->Stream->time_base.den);
  }

  // A Unicode name, and the total duration is the longest input's.
  ASSERT_TRUE(job->OpenInputFile(MediaPath("视频剪辑.mp4"))) << job->LastError();
  ASSERT_TRUE(job->OpenInputFile(MediaPath("video_only.mp4"))) << job->LastError();
  EXPECT_EQ(job->InputCount(), 3);
  // With several separate inputs the total is the longest duration, not the sum of the three.
  EXPECT_EQ(job->TotalDuration(),
            std::max({job->InputFile(0)->duration, job->InputFile(1)->duration,
                      job->InputFile(2)->duration}));
}

TEST_F(EngineTest, GenericDecodingOptionsReachTheDecoders) {
  // SetOptionDefault sets a generic decoder option; lowres 1 halves each side, so 320x240 becomes
  // 160x120 in the pending frame size.
  ASSERT_TRUE(job->SetOptionDefault("lowres", "1"));
  ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.avi"))) << job->LastError();
  EXPECT_EQ(job->InputStreams()[0]->Decoder->lowres, 1);
  EXPECT_EQ(job->Pending().FrameWidth, 160);
  EXPECT_EQ(job->Pending().FrameHeight, 120);
}

TEST_F(EngineTest, FrameAspectOfAnInputWithoutSampleAspect) {
  ASSERT_TRUE(job->OpenInputFile(MediaPath("nosar.mkv"))) << job->LastError();
  // Exact equality is used because 1.3333334f is the float nearest 4/3.
  EXPECT_EQ(job->Pending().FrameAspectRatio, 1.3333334f);
  // Square pixels, not 4:3, when the shape is unknown: a wide picture stays wide.
  ASSERT_TRUE(job->OpenInputFile(MediaPath("wide_nosar.mkv"))) << job->LastError();
  EXPECT_FLOAT_EQ(job->Pending().FrameAspectRatio, 16.0f / 9.0f);
}

TEST_F(EngineTest, StartTimeSeeksAndIsConsumed) {
  // ss 1.5 seeks this input, after which StartTime is back to 0 so the next input is not seeked as
  // well.
  job->ParseOption("ss", "1.5");
  ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.mp4"))) << job->LastError();
  EXPECT_EQ(job->Pending().StartTime, 0);
  job->ParseOption("programid", "1");
  ASSERT_TRUE(job->OpenInputFile(MediaPath("lang.ts"))) << job->LastError();
  EXPECT_EQ(job->Pending().ProgramId, 0);
  // The selected program's streams are kept; only stream 0 of the second input is checked, and
  // ProgramId is already reset for later inputs.
  EXPECT_NE(job->InputFile(1)->streams[0]->discard, AVDISCARD_ALL);
}

struct TOpenFailure {
  const char* Name;
  std::vector<std::pair<const char*, const char*>> Options;
  std::string File;
  std::string Text;  // LastError; the file name precedes it when it starts with ": "
};

TEST_F(EngineTest, InputOpenFailures) {
  const std::string missing = ScratchDir() + "/missing.avi";
  const TOpenFailure cases[] = {
      {"missing", {}, missing, ": No such file or directory"},
      {"garbage", {}, MediaPath("random.bin"), ": Unknown format"},
      {"truncated", {}, MediaPath("truncated.mp4"), ": Invalid data found when processing input"},
      {"unknown decoder",
       {{"vcodec", "nosuch"}},
       MediaPath("clip.avi"),
       "Unknown decoder 'nosuch'"},
      {"decoder of another type",
       {{"acodec", "h264"}},
       MediaPath("clip.avi"),
       "Invalid decoder type 'h264'"},
      {"program", {{"programid", "77"}}, MediaPath("lang.ts"), "Specified program id not found"},
  };
  for (const TOpenFailure& c : cases) {
    // Options are reset before each case so those of one case cannot leak into the next.
    job->ResetOptions();
    for (const auto& [n, v] : c.Options) job->ParseOption(n, v);
    EXPECT_FALSE(job->OpenInputFile(c.File)) << c.Name;
    // rfind(": ", 0) == 0 tests for a prefix; for "missing" the expected text is ScratchDir() +
    // "/missing.avi: No such file or directory".
    const std::string expected = c.Text.rfind(": ", 0) == 0 ? c.File + c.Text : c.Text;
    EXPECT_EQ(job->LastError(), expected) << c.Name;
    // A failed open adds no input file, no streams and leaves no forced codec names in the pending
    // state.
    EXPECT_EQ(job->InputCount(), 0) << c.Name;
    EXPECT_TRUE(job->InputStreams().empty()) << c.Name;
    EXPECT_TRUE(job->Pending().VideoCodecName.empty() && job->Pending().AudioCodecName.empty())
        << c.Name;
  }
  job->ResetOptions();
  job->ParseOption("f", "nosuchformat");
  // The return value is ignored; FailureOf yields the message of the failure the call raises,
  // which here does not go through LastError.
  EXPECT_EQ(FailureOf([&] { job->OpenInputFile(MediaPath("clip.avi")); }),
            "Unknown input format: \"nosuchformat\"");
  EXPECT_EQ(job->InputCount(), 0);
}

TEST_F(EngineTest, ForcedInputFormatIsConsumed) {
  job->ParseOption("f", "mpeg");
  ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.dat"))) << job->LastError();
  // The forced name decides the demuxer, and FormatName is emptied afterwards so a later input is
  // probed on its own.
  EXPECT_STREQ(job->InputFile(0)->iformat->name, "mpeg");
  EXPECT_TRUE(job->Pending().FormatName.empty());
}

}  // namespace
}  // namespace qv::test
