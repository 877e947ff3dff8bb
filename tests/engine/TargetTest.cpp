// Target presets (option "target" and SetTarget).
#include "EngineFixture.h"
#include "TestSupport.h"

namespace qv::test {
namespace {

// The return value of av_opt_get_int is ignored, so a missing option gives -1.
std::int64_t HolderInt(void* obj, const char* name) {
  std::int64_t v = -1;
  lib::av_opt_get_int(obj, name, 0, &v);
  return v;
}

TEST_F(EngineTest, VcdAutoDetectsNtscFromThePendingFrameRate) {
  // The rate is set before the target, so "vcd" without a norm prefix can decide from it:
  // 30000/1001 means NTSC, hence 352x240.
  job->ParseOption("r", "30000/1001");
  job->ParseOption("target", "vcd");
  const TPendingOptions& p = job->Pending();
  EXPECT_EQ(p.FrameWidth, 352);
  EXPECT_EQ(p.FrameHeight, 240);
  EXPECT_EQ(p.VideoCodecName, "mpeg1video");
  EXPECT_EQ(p.AudioCodecName, "mp2");
  EXPECT_EQ(p.FormatName, "vcd");
  EXPECT_EQ(p.AudioSampleRate, 44100);
  EXPECT_FLOAT_EQ(p.MuxPreload, 0.44f);
  EXPECT_FLOAT_EQ(p.FrameAspectRatio, 4.0f / 3.0f);
  // Codec and format defaults land in the holder objects, while muxrate goes into the private
  // options kept under the format name "vcd".
  EXPECT_EQ(HolderInt(job->Holders()->Codec(htVideo), "g"), 18);
  EXPECT_EQ(HolderInt(job->Holders()->Codec(htVideo), "minrate"), 1150000);
  EXPECT_EQ(HolderInt(job->Holders()->Codec(htAudio), "b"), 224000);
  EXPECT_EQ(HolderInt(job->Holders()->Format(), "packetsize"), 2324);
  const AVDictionary* mux = job->Holders()->PrivateOptions("vcd");
  ASSERT_NE(mux, nullptr);
  EXPECT_STREQ(lib::av_dict_get(mux, "muxrate", nullptr, 0)->value, "1411200");
  EXPECT_TRUE(Logged(llVerbose, "Assuming NTSC for target."));
  EXPECT_TRUE(Logged(llInfo, "Assuming 4:3 for aspect ratio"));
}

TEST_F(EngineTest, TargetAutoWithoutAFrameRateFails) {
  // With neither a pending rate nor an input there is nothing to judge the norm by. "pal-vhs" has
  // a norm prefix but names no known type.
  EXPECT_EQ(FailureOf([&] { job->SetTarget("vcd", "auto", "pal"); }), "frame_rate is invalid.");
  EXPECT_EQ(FailureOf([&] { job->ParseOption("target", "pal-vhs"); }), "Unknown target type");
}

TEST_F(EngineTest, TargetUndecidedRateFallsBack) {
  // 15 fps matches neither norm, so the third argument, "ntsc", decides: 480 rows, yuv411p and
  // numerator 30000.
  job->ParseOption("r", "15");
  job->SetTarget("dv", "auto", "ntsc");
  EXPECT_EQ(job->Pending().FrameHeight, 480);
  EXPECT_EQ(job->Pending().FramePixFmt, AV_PIX_FMT_YUV411P);
  EXPECT_EQ(job->Pending().FrameRate.Num, 30000);
}

TEST_F(EngineTest, PalDvdAndSvcd) {
  // The target overrides the single channel asked for earlier; two channels are expected.
  job->ParseOption("ac", "1");
  job->ParseOption("target", "pal-dvd");
  const TPendingOptions& p = job->Pending();
  EXPECT_EQ(p.FrameWidth, 720);
  EXPECT_EQ(p.FrameHeight, 576);
  EXPECT_EQ(p.FrameRate.Num, 25);
  EXPECT_EQ(p.AudioCodecName, "ac3");
  EXPECT_EQ(p.AudioSampleRate, 48000);
  EXPECT_EQ(p.AudioChannels, 2);
  EXPECT_FLOAT_EQ(p.FrameAspectRatio, 16.0f / 9.0f);
  EXPECT_EQ(HolderInt(job->Holders()->Codec(htVideo), "maxrate"), 9000000);
  EXPECT_STREQ(lib::av_dict_get(job->Holders()->PrivateOptions("dvd"), "muxrate", nullptr, 0)->value, "10080000");

  // Presets apply one after another on the same job. The aspect set before film-svcd survives it,
  // replacing pal-dvd's 16:9.
  job->ParseOption("aspect", "4:3");
  job->ParseOption("target", "film-svcd");
  EXPECT_EQ(job->Pending().FrameHeight, 480);
  EXPECT_EQ(job->Pending().FrameRate.Num, 24000);
  EXPECT_FLOAT_EQ(job->Pending().FrameAspectRatio, 4.0f / 3.0f);
  // The legacy "flags=+scan_offset" is the MPEG-2 encoder's private switch now.
  const AVDictionary* mpeg2 = job->Holders()->PrivateOptions("mpeg2video");
  ASSERT_NE(mpeg2, nullptr);
  EXPECT_STREQ(lib::av_dict_get(mpeg2, "scan_offset", nullptr, 0)->value, "1");
}

TEST_F(EngineTest, TargetNormFromTheInputs) {
  // An audio-only input leaves no frame rate to judge by.
  ASSERT_TRUE(job->OpenInputFile(MediaPath("tone.mp3"))) << job->LastError();
  EXPECT_EQ(FailureOf([&] { job->SetTarget("vcd", "auto", "ntsc"); }), "frame_rate is invalid.");

  // 15 fps tells nothing; the 25 fps video of the input says PAL.
  ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.avi"))) << job->LastError();
  // A pending rate of 15 is undecided, so the norm comes from the input's 25 fps video: PAL, 288
  // rows, rate 25.
  job->ParseOption("r", "15");
  job->SetTarget("vcd", "auto", "ntsc");
  EXPECT_EQ(job->Pending().FrameHeight, 288);
  EXPECT_EQ(job->Pending().FrameRate.Num, 25);
  EXPECT_TRUE(Logged(llVerbose, "Assuming PAL for target."));
}

}  // namespace
}  // namespace qv::test
