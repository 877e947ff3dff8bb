// The settings a new output stream takes from the pending state.
#include "EngineFixture.h"
#include "TestSupport.h"

namespace qv::test {
namespace {

// Create opens clip.avi first and parses the options afterwards, so they land on a pending state
// the input has already filled, just before the output consumes it.
class StreamTest : public EngineTest {
 protected:
  // Opens clip.avi, applies the options and creates Output; the created streams.
  const std::vector<std::unique_ptr<TOutputStream>>& Create(
      const std::string& output, const std::vector<std::pair<const char*, const char*>>& options) {
    EXPECT_TRUE(job->OpenInputFile(MediaPath("clip.avi"))) << job->LastError();
    for (const auto& [n, v] : options) job->ParseOption(n, v);
    // OpenOutputFile returns the number of outputs it made, at least 1 on success.
    EXPECT_GE(job->OpenOutputFile(ScratchDir() + "/" + output, false), 1) << job->LastError();
    // A reference to the job's own vector is returned, so streams added later through newvideo or
    // newsubtitle show up in it; in the copy test its size grows from 2 to 4.
    return job->OutputStreams();
  }
};

TEST_F(StreamTest, VideoEncoderSettings) {
  const auto& s =
      Create("v.mpg", {{"vcodec", "mpeg1video"},
                       {"r", "26"},
                       {"qscale", "4"},
                       {"intra", "1"},
                       {"rc_override", "0,10,5/11,20,-50"},
                       {"pass", "1"},
                       {"psnr", "1"},
                       {"dc", "9"},
                       {"vtag", "ABCD"},
                       {"bufsize", "400000"},
                       {"intra_matrix",
                        "8,16,19,22,26,27,29,34,16,16,22,24,27,29,34,37,19,22,26,27,29,34,"
                        "34,38,22,22,26,27,29,34,37,40,22,26,27,29,32,35,40,48,26,27,29,"
                        "32,35,40,48,58,26,27,29,34,38,46,56,69,27,29,35,38,46,56,69,83"}});
  ASSERT_GE(s.size(), 1u);
  const AVCodecContext* v = s[0]->Encoder.get();
  EXPECT_TRUE(s[0]->ForcedCodec);
  // 26 fps is not an MPEG-1 rate: the nearest one is taken.
  EXPECT_EQ(v->time_base.num, 1);
  // 26 fps is mapped to 25, giving a time base of 1/25.
  EXPECT_EQ(v->time_base.den, 25);
  EXPECT_NE(v->flags & AV_CODEC_FLAG_QSCALE, 0);
  // qscale 4 turns on fixed-quality mode, and global_quality is 4 * FF_QP2LAMBDA.
  EXPECT_EQ(v->global_quality, 4 * FF_QP2LAMBDA);
  // intra 1 makes every frame intra, shown by a gop_size of 0.
  EXPECT_EQ(v->gop_size, 0);
  // Each override is start,end,q separated by "/": a positive q is taken as a qscale with factor
  // 1.0, while -50 gives qscale 0 and factor 50/100 = 0.5.
  ASSERT_EQ(v->rc_override_count, 2);
  EXPECT_EQ(v->rc_override[0].qscale, 5);
  EXPECT_FLOAT_EQ(v->rc_override[0].quality_factor, 1.0f);
  EXPECT_EQ(v->rc_override[1].start_frame, 11);
  EXPECT_EQ(v->rc_override[1].qscale, 0);
  EXPECT_FLOAT_EQ(v->rc_override[1].quality_factor, 0.5f);
  EXPECT_NE(v->flags & AV_CODEC_FLAG_PASS1, 0);
  EXPECT_NE(v->flags & AV_CODEC_FLAG_PSNR, 0);
  // dc 9 is stored as 9 - 8 = 1.
  EXPECT_EQ(v->intra_dc_precision, 1);
  EXPECT_EQ(v->codec_tag, MKTAG('A', 'B', 'C', 'D'));
  EXPECT_EQ(v->rc_buffer_size, 400000);
  // The initial occupancy is three quarters of the buffer: 400000 * 3 / 4 = 300000.
  EXPECT_EQ(v->rc_initial_buffer_occupancy, 300000);
  ASSERT_NE(v->intra_matrix, nullptr);
  // Only the last of the 64 entries is checked; it matches the last value in the list.
  EXPECT_EQ(v->intra_matrix[63], 83);
}

TEST_F(StreamTest, MjpegPixelFormatDependsOnStrictness) {
  EXPECT_EQ(Create("a.avi", {{"vcodec", "mjpeg"}})[0]->Encoder->pix_fmt, AV_PIX_FMT_YUVJ420P);
  // Options are reset between calls; each Create opens clip.avi again.
  job->ResetOptions();
  EXPECT_EQ(Create("b.avi", {{"vcodec", "mjpeg"}, {"strict", "unofficial"}})[0]->Encoder->pix_fmt,
            AV_PIX_FMT_YUV420P);
  job->ResetOptions();
  // A format the encoder lacks becomes its first one.
  EXPECT_EQ(Create("c.avi", {{"vcodec", "mpeg4"}, {"pix_fmt", "rgb24"}})[0]->Encoder->pix_fmt,
            AV_PIX_FMT_YUV420P);
}

TEST_F(StreamTest, AudioEncoderSettings) {
  const auto& s = Create(
      "a.mp2", {{"acodec", "mp2"}, {"ar", "44000"}, {"ac", "2"}, {"aq", "3"}, {"atag", "WXYZ"}});
  ASSERT_EQ(s.size(), 1u);
  const AVCodecContext* a = s[0]->Encoder.get();
  // mp2 cannot take 44000 Hz, so the nearest supported rate, 44100, is used with a warning, and
  // the time base follows that rate.
  EXPECT_EQ(a->sample_rate, 44100);
  EXPECT_TRUE(
      Logged(llWarning, "Requested sampling rate unsupported using closest supported (44100)"));
  EXPECT_EQ(a->time_base.den, 44100);
  EXPECT_EQ(a->ch_layout.nb_channels, 2);
  // ac 2 gives a two-channel layout in native order.
  EXPECT_EQ(a->ch_layout.order, AV_CHANNEL_ORDER_NATIVE);
  EXPECT_EQ(a->sample_fmt, AV_SAMPLE_FMT_S16);
  EXPECT_NE(a->flags & AV_CODEC_FLAG_QSCALE, 0);
  EXPECT_EQ(a->global_quality, 3 * FF_QP2LAMBDA);
  EXPECT_EQ(a->codec_tag, MKTAG('W', 'X', 'Y', 'Z'));
  EXPECT_TRUE(job->Pending().AudioCodecName.empty());
}

TEST_F(StreamTest, LegacyEncoderNameIsReplacedAndLoggedOnce) {
  // vn 1 drops the video stream, so the single stream is audio, and libfaac is replaced by aac.
  const auto& s = Create("a.m4a", {{"vn", "1"}, {"acodec", "libfaac"}});
  ASSERT_EQ(s.size(), 1u);
  EXPECT_STREQ(s[0]->Codec->name, "aac");
  job->ParseOption("acodec", "libfaac");
  // newaudio adds a stream to the open output; this second replacement is not logged again, so the
  // count stays 1.
  job->ParseOption("newaudio", "");
  ASSERT_EQ(job->OutputStreams().size(), 2u);
  EXPECT_STREQ(job->OutputStreams()[1]->Codec->name, "aac");
  EXPECT_EQ(
      LoggedCount(llInfo, "The encoder 'libfaac' is not available, using its successor 'aac'"), 1);
}

TEST_F(StreamTest, StreamCopyBitstreamFiltersAndAddedStreams) {
  const auto& s =
      Create("copy.mkv", {{"vcodec", "copy"}, {"aspect", "16:9"}, {"vbsf", "dump_extra"}});
  ASSERT_EQ(s.size(), 2u);
  EXPECT_TRUE(s[0]->StreamCopy);
  EXPECT_EQ(s[0]->Codec, nullptr);
  // 16:9 on 320x240: pixels of 4:3.
  EXPECT_EQ(s[0]->Stream->sample_aspect_ratio.num, 4);
  EXPECT_EQ(s[0]->Stream->sample_aspect_ratio.den, 3);
  // vbsf is attached to output 0, stream 0; the pending filter list and the copy flag are both
  // emptied by the stream that used them.
  ASSERT_EQ(job->BitstreamFilters(0, 0).size(), 1u);
  EXPECT_STREQ(job->BitstreamFilters(0, 0)[0]->name, "dump_extra");
  EXPECT_TRUE(job->PendingBitstreamFilters(fkVideo).empty());
  EXPECT_FALSE(job->Pending().VideoStreamCopy);

  // scodec and slang are used by the subtitle stream that newsubtitle adds; the next newvideo,
  // with copy reset, gets the format's default encoder.
  job->ParseOption("scodec", "ass");
  job->ParseOption("slang", "chi");
  job->ParseOption("newsubtitle", "");
  job->ParseOption("newvideo", "");
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[2]->Stream->codecpar->codec_type, AVMEDIA_TYPE_SUBTITLE);
  EXPECT_STREQ(s[2]->Codec->name, "ass");
  EXPECT_STREQ(lib::av_dict_get(s[2]->Stream->metadata, "language", nullptr, 0)->value, "chi");
  EXPECT_STREQ(s[3]->Codec->name, "libx264");  // the format's choice once the copy is reset
  EXPECT_EQ(s[3]->StreamIndex, 3);

  // A refused stream leaves the file as it was.
  job->ParseOption("rc_override", "1,2,x");
  // An rc_override that cannot be parsed makes newvideo fail; the file's stream count and the
  // stream vector both stay at 4.
  EXPECT_EQ(FailureOf([&] { job->ParseOption("newvideo", ""); }), "error parsing rc_override");
  EXPECT_EQ(job->OutputFile(0)->nb_streams, 4u);
  EXPECT_EQ(s.size(), 4u);
}

}  // namespace
}  // namespace qv::test
