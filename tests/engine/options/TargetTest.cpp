// Target presets (option "target" and SetTarget).
#include "EngineFixture.h"
#include "TestSupport.h"

namespace qv::test {
namespace {

// Starts at -1 so that a failed read is visible.
std::int64_t HolderInt(void* obj, const char* name) {
  std::int64_t v = -1;
  lib::av_opt_get_int(obj, name, 0, &v);
  return v;
}

TEST_F(EngineTest, VcdAutoDetectsNtscFromThePendingFrameRate) {
  // 30000/1001 decides NTSC for the vcd target. That gives 352x240, a gop of 18, and 4:3 when no
  // aspect was given, with muxrate kept under "vcd".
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
  // "auto" needs a frame rate to judge by and fails with none pending. "pal-vhs" fails on its type
  // part.
  EXPECT_EQ(FailureOf([&] { job->SetTarget("vcd", "auto", "pal"); }), "frame_rate is invalid.");
  EXPECT_EQ(FailureOf([&] { job->ParseOption("target", "pal-vhs"); }), "Unknown target type");
}

TEST_F(EngineTest, TargetUndecidedRateFallsBack) {
  // 15 fps matches neither norm, so the third argument, ntsc, decides: 480 lines, a 30000
  // numerator, and the dv target's yuv411p.
  job->ParseOption("r", "15");
  job->SetTarget("dv", "auto", "ntsc");
  EXPECT_EQ(job->Pending().FrameHeight, 480);
  EXPECT_EQ(job->Pending().FramePixFmt, AV_PIX_FMT_YUV411P);
  EXPECT_EQ(job->Pending().FrameRate.Num, 30000);
}

TEST_F(EngineTest, PalDvdAndSvcd) {
  // The dvd target sets 2 channels over the earlier "ac 1", gives 16:9 when no aspect was given,
  // and keeps muxrate under "dvd".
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
  EXPECT_STREQ(
      lib::av_dict_get(job->Holders()->PrivateOptions("dvd"), "muxrate", nullptr, 0)->value,
      "10080000");

  // An aspect set before the target is kept. The film variant gives a 24000 numerator with 480
  // lines.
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
  job->ParseOption("r", "15");
  // The pending 15 fps decides nothing, so the input's 25 fps picks PAL: 288 lines, and the rate
  // becomes 25.
  job->SetTarget("vcd", "auto", "ntsc");
  EXPECT_EQ(job->Pending().FrameHeight, 288);
  EXPECT_EQ(job->Pending().FrameRate.Num, 25);
  EXPECT_TRUE(Logged(llVerbose, "Assuming PAL for target."));
}

TEST_F(EngineTest, VcdTargetReachesTheOutput) {
  ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.avi"))) << job->LastError();
  job->ParseOption("target", "pal-vcd");
  // OpenOutputFile must return 1 before OutputFile(0) is read.
  ASSERT_EQ(job->OpenOutputFile(ScratchDir() + "/disc.mpg", false), 1) << job->LastError();
  const AVFormatContext* oc = job->OutputFile(0);
  EXPECT_STREQ(oc->oformat->name, "vcd");
  EXPECT_EQ(oc->packet_size, 2324u);
  std::int64_t muxrate = 0, preload = 0;
  lib::av_opt_get_int(oc->priv_data, "muxrate", 0, &muxrate);
  lib::av_opt_get_int(oc->priv_data, "preload", 0, &preload);
  EXPECT_EQ(muxrate, 1411200);
  // preload 440000 is the target's 0.44 s in microseconds.
  EXPECT_EQ(preload, 440000);
  const auto& s = job->OutputStreams();
  ASSERT_EQ(s.size(), 2u);
  const AVCodecContext* v = s[0]->Encoder.get();
  EXPECT_STREQ(s[0]->Codec->name, "mpeg1video");
  EXPECT_EQ(v->width, 352);
  EXPECT_EQ(v->height, 288);
  // PAL vcd gives a gop of 15, against 18 for NTSC in the first test.
  EXPECT_EQ(v->gop_size, 15);
  EXPECT_EQ(v->bit_rate, 1150000);
  EXPECT_EQ(v->rc_min_rate, 1150000);
  EXPECT_EQ(v->rc_buffer_size, 327680);
  // The clip's square pixels on a 4:3 picture squeezed into 352x288.
  EXPECT_EQ(v->sample_aspect_ratio.num, 12);
  // 4:3 shown over 352x288 gives (4*288)/(3*352) = 1152/1056 = 12/11.
  EXPECT_EQ(v->sample_aspect_ratio.den, 11);
  const AVCodecContext* a = s[1]->Encoder.get();
  EXPECT_STREQ(s[1]->Codec->name, "mp2");
  EXPECT_EQ(a->bit_rate, 224000);
  EXPECT_EQ(a->sample_rate, 44100);
  EXPECT_EQ(a->ch_layout.nb_channels, 2);
}

}  // namespace
}  // namespace qv::test
