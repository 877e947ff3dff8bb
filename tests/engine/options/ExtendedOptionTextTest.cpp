// The extended option text of the option records.
#include "EngineFixture.h"
#include "engine/options/ExtendedOptionText.h"

namespace qv::test {
namespace {

TEST(ExtendedOptionText, LinesAreNormalisedAndNamesLowerCased) {
  // Lines break at CR LF, CR, LF and the literal <CRLF>, and leading blanks go. Names are
  // lower-cased, and the value is all after the first '=' with its blanks kept. A line without '='
  // has an empty value.
  EXPECT_EQ(OptionTextLines("  A=1\r\nB=x=y\rC= 3 <CRLF>newVideo\n"),
            (TOptionList{{"a", "1"}, {"b", "x=y"}, {"c", " 3 "}, {"newvideo", ""}}));
  // Lines of blanks alone are dropped.
  EXPECT_TRUE(OptionTextLines(" \r\n ").empty());
}

TEST_F(EngineTest, InputTextSkipsStreamPresetAndFilterLines) {
  ApplyInputOptionText(*job,
                       "vcodec=h264\nvf=hflip\nvpre=default\nnewvideo=\nss=2\nvfilters=vflip");
  EXPECT_EQ(job->Pending().VideoCodecName, "h264");
  // ss=2 is taken as 2 seconds and stored as 2000000.
  EXPECT_EQ(job->Pending().StartTime, 2000000);
  // The vf, vfilters, vpre and newvideo lines are skipped, so no video filters are set.
  EXPECT_EQ(job->Pending().VideoFilters, "");
}

TEST(ExtendedOptionText, DefaultListTakesRecordFieldsThenTextLines) {
  TOutputOptions options;
  options.AudioCodec = "mp2";
  options.FrameSize = "320x240";
  options.ExtOptions = "acodec=aac\nvfilters=hflip\ns=\nvcodec=mpeg4\ng=10";
  // Record fields come first, as def_ entries. Then acodec keeps its line only, vfilters becomes
  // def_vf and vf, and vcodec gives def_vcodec and vcodec. The empty s= and the g line add
  // nothing.
  EXPECT_EQ(BuildOutputDefaultList(options), (TOptionList{{"def_acodec", "mp2"},
                                                          {"def_s", "320x240"},
                                                          {"acodec", "aac"},
                                                          {"def_vf", "hflip"},
                                                          {"vf", "hflip"},
                                                          {"def_vcodec", "mpeg4"},
                                                          {"vcodec", "mpeg4"}}));
}

TEST_F(EngineTest, FirstPassSkipsCodecsAndSize) {
  ApplyOutputOptionTextFirstPass(*job,
                                 "vcodec=mpeg4\ns=320x240\nasync=1\nvf=hflip\nnewaudio=\ng=10");
  EXPECT_EQ(job->Pending().VideoCodecName, "");
  EXPECT_EQ(job->Pending().FrameWidth, 0);
  EXPECT_EQ(job->Pending().AudioSyncMethod, 1);
  EXPECT_EQ(job->Pending().VideoFilters, "");
  std::int64_t g = 0;
  lib::av_opt_get_int(job->Holders()->Codec(htVideo), "g", 0, &g);
  EXPECT_EQ(g, 10);
}

TEST_F(EngineTest, CrlfTextWithNewvideo) {
  TOutputOptions options;
  options.ExtOptions = "VCODEC=mpeg4<CRLF>newvideo=";
  TOptionList list = BuildOutputDefaultList(options);
  EXPECT_EQ(list, (TOptionList{{"def_vcodec", "mpeg4"}, {"vcodec", "mpeg4"}}));
  EXPECT_EQ(DefaultListValue(list, "vcodec"), "mpeg4");
  // The first pass leaves both lines alone (no stream is created before the output).
  EXPECT_EQ(FailureOf([&] { ApplyOutputOptionTextFirstPass(*job, options.ExtOptions); }), "");
  EXPECT_EQ(job->Pending().VideoCodecName, "");
  // The second pass resolves the codec before the newvideo line asks for the stream; this
  // job has no output yet, so the stream itself is refused.
  EXPECT_EQ(FailureOf([&] { ApplyOutputOptionTextSecondPass(*job, options.ExtOptions, list); }),
            "At least one output file must be specified");
  EXPECT_EQ(job->Pending().VideoCodecName, "mpeg4");
  // The second pass removed the vcodec entry it used, leaving only the default.
  EXPECT_EQ(list, (TOptionList{{"def_vcodec", "mpeg4"}}));
}

TEST_F(EngineTest, SecondPassUsesDefaultsWhenNoLineIsLeft) {
  TOptionList list{{"def_acodec", "mp2"}};
  // No codec line is in the text, so the def_acodec default sets the audio codec before newaudio
  // fails.
  EXPECT_EQ(FailureOf([&] { ApplyOutputOptionTextSecondPass(*job, "newaudio=", list); }),
            "At least one output file must be specified");
  EXPECT_EQ(job->Pending().AudioCodecName, "mp2");
}

}  // namespace
}  // namespace qv::test
