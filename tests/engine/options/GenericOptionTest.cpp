// The generic path: options of the media libraries set by name on the option holders.
#include <algorithm>

#include "EngineFixture.h"

namespace qv::test {
namespace {

// Reports whether the holders recorded name among their option names. Tests use it to see which
// name a set lands under, for example "b" after setting "vb".
bool Recorded(const TCustomFFmpeg& job, const std::string& name) {
  const auto& names = job.Holders()->Names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Starts from -12345 so that a read that fails, such as a name the object lacks, shows up as that
// value instead of a plausible zero.
std::int64_t IntOf(void* obj, const char* name) {
  std::int64_t v = -12345;
  lib::av_opt_get_int(obj, name, 0, &v);
  return v;
}

// A name or value made only of spaces is refused before any holder is touched, so no name gets
// recorded.
TEST_F(EngineTest, EmptyNamesAndValuesChangeNothing) {
  EXPECT_FALSE(job->SetOptionDefault(" ", "1"));
  EXPECT_FALSE(job->SetOptionDefault("g", "  "));
  EXPECT_TRUE(job->Holders()->Names().empty());
}

// The two refusals differ. A name no holder knows returns false and logs no error. A known name
// with an unparsable value logs the quoted value and name. Neither one records anything.
TEST_F(EngineTest, UnknownNamesAreSilentRejectedValuesLogged) {
  EXPECT_FALSE(job->SetOptionDefault("no_such_option", "1"));
  EXPECT_EQ(LoggedCount(llError), 0);
  EXPECT_FALSE(job->SetOptionDefault("g", "many"));
  EXPECT_TRUE(Logged(llError, "Invalid value \"many\" for option \"g\""));
  EXPECT_TRUE(job->Holders()->Names().empty());
}

TEST_F(EngineTest, CodecOptionsReachEveryMatchingHolder) {
  // "g" lands on the video codec holder and is recorded under its own name.
  ASSERT_TRUE(job->SetOptionDefault("g", 12));
  EXPECT_EQ(IntOf(job->Holders()->Codec(htVideo), "g"), 12);
  EXPECT_TRUE(Recorded(*job, "g"));
  ASSERT_TRUE(job->SetOptionDefault("ar", "22050"));  // audio only
  EXPECT_EQ(IntOf(job->Holders()->Codec(htAudio), "ar"), 22050);
  // The audio-only "ar" must leave the video holder's value alone.
  EXPECT_NE(IntOf(job->Holders()->Codec(htVideo), "ar"), 22050);
}

TEST_F(EngineTest, FormatScalerAndRetryHolders) {
  ASSERT_TRUE(job->SetOptionDefault("packetsize", "2048"));
  EXPECT_EQ(IntOf(job->Holders()->Format(), "packetsize"), 2048);
  ASSERT_TRUE(job->SetOptionDefault("sws_flags", "lanczos"));
  // A bare flag name replaces the scaler flags outright, and a later value with a leading "+" ORs
  // one more flag onto them.
  EXPECT_EQ(job->Holders()->ScalerFlags(), SWS_LANCZOS);
  // A relative value builds on the last one; a refused one changes nothing.
  ASSERT_TRUE(job->SetOptionDefault("sws_flags", "+accurate_rnd"));
  EXPECT_EQ(job->Holders()->ScalerFlags(), SWS_LANCZOS | SWS_ACCURATE_RND);
  EXPECT_FALSE(job->SetOptionDefault("sws_flags", "nosuchflag"));
  EXPECT_EQ(job->Holders()->ScalerFlags(), SWS_LANCZOS | SWS_ACCURATE_RND);
  // "vb" is not an option of its own: the video holder's "b" takes it.
  ASSERT_TRUE(job->SetOptionDefault("vb", "800000"));
  EXPECT_EQ(IntOf(job->Holders()->Codec(htVideo), "b"), 800000);
  EXPECT_TRUE(Recorded(*job, "b"));
  // "abt" likewise reaches the audio holder's "bt".
  ASSERT_TRUE(job->SetOptionDefault("abt", "1000"));
  EXPECT_EQ(IntOf(job->Holders()->Codec(htAudio), "bt"), 1000);
}

TEST_F(EngineTest, DebugOptionRaisesTheLogLevel) {
  GetLogger().SetLogLevel(llInfo);
  ASSERT_TRUE(job->SetOptionDefault("debug", "pict"));
  EXPECT_EQ(GetLogger().LogLevel(), llDebug);
}

TEST_F(EngineTest, EncoderPrivateOptionsNeedThatEncoderPending) {
  // Without libx264 pending, its private options are not guessed from every codec.
  job->SetVideoCodec("mpeg4");
  EXPECT_FALSE(job->SetOptionDefault("mixed-refs", "1"));
  EXPECT_FALSE(job->SetOptionDefault("weightp", "1"));

  job->SetVideoCodec("libx264");
  EXPECT_TRUE(job->SetOptionDefault("weightp", "1"));
  EXPECT_TRUE(job->SetOptionDefault("partitions", "i8x8,p8x8"));
  // A value outside the option's range is refused and never reaches the kept dictionary, as the
  // "coder" lookup below checks.
  EXPECT_FALSE(job->SetOptionDefault("coder", "2"));  // out of range
  // Accepted private options are kept in a dictionary per encoder name rather than set on a codec
  // holder.
  const AVDictionary* kept = job->Holders()->PrivateOptions("libx264");
  ASSERT_NE(kept, nullptr);
  EXPECT_STREQ(lib::av_dict_get(kept, "partitions", nullptr, 0)->value, "i8x8,p8x8");
  EXPECT_EQ(lib::av_dict_get(kept, "coder", nullptr, 0), nullptr);
  EXPECT_TRUE(Recorded(*job, "weightp"));
}

TEST_F(EngineTest, MuxerPrivateOptionsNeedThatMuxerPending) {
  // "muxrate" is refused while no muxer is pending. Making "vcd" the pending format opens that
  // muxer's private options to it.
  EXPECT_FALSE(job->SetOptionDefault("muxrate", "1411200"));
  job->ParseOption("f", "vcd");
  ASSERT_TRUE(job->SetOptionDefault("muxrate", "1411200"));
  const AVDictionary* kept = job->Holders()->PrivateOptions("vcd");
  ASSERT_NE(kept, nullptr);
  EXPECT_STREQ(lib::av_dict_get(kept, "muxrate", nullptr, 0)->value, "1411200");
}

TEST_F(EngineTest, HoldersHandTheirOptionsToANewEncoder) {
  job->SetVideoCodec("mpeg4");
  ASSERT_TRUE(job->SetOptionDefault("g", "18"));
  ASSERT_TRUE(job->SetOptionDefault("b", "300000"));
  ASSERT_TRUE(job->SetOptionDefault("ar", "8000"));
  const AVCodec* codec = lib::avcodec_find_encoder_by_name("mpeg4");
  CodecContextPtr ctx(lib::avcodec_alloc_context3(codec));
  AVDictionary* raw = nullptr;
  // ApplyToCodec copies the holders' values onto a fresh context, filtered by the video and
  // encoding flags. Options it leaves over come back in raw, which DictionaryPtr then owns.
  ASSERT_GE(
      job->Holders()->ApplyToCodec(
          ctx.get(), htVideo, AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM, "mpeg4", &raw),
      0);
  DictionaryPtr options(raw);
  EXPECT_EQ(ctx->gop_size, 18);
  EXPECT_EQ(ctx->bit_rate, 300000);
  // "ar" sits on the audio holder, so the video context's sample rate stays away from 8000.
  EXPECT_NE(ctx->sample_rate, 8000);
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

TEST_F(EngineTest, RefusedPrivateOptionsAreReported) {
  AVDictionary* raw = nullptr;
  lib::av_dict_set(&raw, "qp", "0", 0);
  lib::av_dict_set(&raw, "weightp", "2", 0);
  DictionaryPtr leftovers(raw);
  // ReportRefused returns the number of leftover entries, two here, and logs a warning naming each
  // one with the encoder. A null dictionary counts as zero.
  EXPECT_EQ(TOptionHolders::ReportRefused(leftovers.get(), "libx264"), 2);
  EXPECT_TRUE(Logged(llWarning, "Option \"qp\" = \"0\" was not accepted by libx264"));
  EXPECT_EQ(TOptionHolders::ReportRefused(nullptr, "libx264"), 0);
}

}  // namespace
}  // namespace qv::test
