// The option table: each option's effect on the pending state, or its exact failure text.
#include <functional>
#include <set>

#include "EngineFixture.h"
#include "runtime/CodecLock.h"

namespace qv::test {
namespace {

using TCheck = std::function<void(const TCustomFFmpeg&)>;

// One table row. Exactly one of Check and Failure is set, through Ok or Fails, and EffectOrFailure
// picks its branch by whether Failure is null.
struct TOptionCase {
  const char* Name;
  const char* Value;
  TCheck Check;         // the effect, when the option succeeds
  const char* Failure;  // the exact failure text, when it fails
};

// Lets the test framework print a row as name=value when a case fails.
std::ostream& operator<<(std::ostream& os, const TOptionCase& c) {
  return os << c.Name << "=" << c.Value;
}

TOptionCase Ok(const char* name, const char* value, TCheck check) {
  return {name, value, std::move(check), nullptr};
}
TOptionCase Fails(const char* name, const char* value, const char* text) {
  return {name, value, nullptr, text};
}

// Shorthand for reading a pending field inside the row checks, whose job parameter is named j. It
// is undefined again right after the table.
#define P(field) j.Pending().field

// The rows are built once into a function-local static, so ValuesIn reads a vector that lives for
// the whole run.
const std::vector<TOptionCase>& Cases() {
  // Several rows pin parsing edges. ss trims the spaces around " 10.5 " and stores 10500000 us,
  // while "0:90" is refused. fs clamps -5 to 0 but refuses the suffix in "1M". copyts and xerror
  // set their flag even for "0", while shortest, isync and hex read the value. A comma decimal
  // such as "0,25" fails as a float, and "1e-1" is accepted.
  static const std::vector<TOptionCase> cases = {
      // Refusals.
      Fails("threads", "2", "TODO: option - threads"),
      Fails("padtop", "4", "Please use vfilters=pad"),
      Fails("padcolor", "000000", "Please use vfilters=pad"),
      // General options.
      Ok("f", "pgmyuv",
         [](auto& j) {
           // "pgmyuv" is stored as the image2 format with the compatibility flag set. An empty
           // value clears the format name.
           EXPECT_EQ(P(FormatName), "image2");
           EXPECT_TRUE(P(PgmYuvCompatibility));
         }),
      Ok("f", "", [](auto& j) { EXPECT_EQ(P(FormatName), ""); }),
      Ok("map", "1.2",
         [](auto& j) {
           // With no sync part, the sync file and stream repeat the mapped ones, so "1.2" gives
           // 1,2,1,2.
           ASSERT_EQ(j.StreamMaps().size(), 1u);
           const TStreamMap m = j.StreamMaps()[0];
           EXPECT_EQ(
               std::vector<int>({m.FileIndex, m.StreamIndex, m.SyncFileIndex, m.SyncStreamIndex}),
               std::vector<int>({1, 2, 1, 2}));
         }),
      Ok("map", "0x1:010:2.3",
         [](auto& j) {
           // Numbers keep their prefix: "0x1" is 1, and the leading zero makes "010" octal 8. The
           // text after the last ":" gives the sync pair 2,3.
           const TStreamMap m = j.StreamMaps().at(0);
           EXPECT_EQ(
               std::vector<int>({m.FileIndex, m.StreamIndex, m.SyncFileIndex, m.SyncStreamIndex}),
               std::vector<int>({1, 8, 2, 3}));
         }),
      Ok("map_meta_data", "0:1",
         [](auto& j) {
           // "0:1" is read output file first, then input file.
           EXPECT_EQ(j.MetaDataMaps().at(0).OutFile, 0);
           EXPECT_EQ(j.MetaDataMaps().at(0).InFile, 1);
         }),
      Ok("t", "1:02",
         [](auto& j) {
           // "1:02" is minutes and seconds: 62 s, stored as 62000000 microseconds and also
           // reported as the total duration.
           EXPECT_EQ(P(RecordingTime), 62000000);
           EXPECT_EQ(j.TotalDuration(), 62000000);
         }),
      Fails("t", "abc", "Invalid duration specification for t: abc"),
      Ok("ss", " 10.5 ", [](auto& j) { EXPECT_EQ(P(StartTime), 10500000); }),
      Fails("ss", "0:90", "Invalid duration specification for ss: 0:90"),
      Ok("itsoffset", "-2", [](auto& j) { EXPECT_EQ(P(InputTsOffset), -2000000); }),
      Ok("itsscale", "1:2.5", [](auto& j) { EXPECT_DOUBLE_EQ(j.InputTsScale(0, 1), 2.5); }),
      Fails("itsscale", "20:2", "stream index over MAX_STREAMS(20)"),
      Ok("timestamp", "2010-06-15 12:34:56Z",
         [](auto& j) { EXPECT_EQ(P(RecordTimestamp), 1276605296); }),
      Fails("timestamp", "2010-06-15", "Invalid date specification for timestamp: 2010-06-15"),
      Ok("fs", "1000000", [](auto& j) { EXPECT_EQ(P(FileSizeLimit), 1000000u); }),
      Ok("fs", "-5", [](auto& j) { EXPECT_EQ(P(FileSizeLimit), 0u); }),
      Fails("fs", "1M", "'1M' is not a valid integer value"),
      Ok("metadata", "title=a=b",
         [](auto& j) {
           // Only the first "=" splits, so "title=a=b" gives key title and value "a=b". Text with
           // no "=" fails with "Missing =".
           EXPECT_EQ(P(Metadata), (TMetadataList{{"title", "a=b"}}));
         }),
      Fails("metadata", "title", "Missing ="),
      Ok("dframes", "5", [](auto& j) { EXPECT_EQ(P(MaxFrames)[fkData], 5); }),
      Ok("dump", "", [](auto& j) { EXPECT_TRUE(P(PacketDump)); }),
      Ok("hex", "0", [](auto& j) { EXPECT_FALSE(P(HexDump)); }),
      Ok("re", "1", [](auto& j) { EXPECT_TRUE(P(RateEmulation)); }),
      Ok("loop_output", "3", [](auto& j) { EXPECT_EQ(P(LoopOutput), 3); }),
      Ok("v", "0x10", [](auto& j) { EXPECT_EQ(P(Verbose), 16); }),
      Fails("v", "1.5", "'1.5' is not a valid integer value"),
      Ok("vsync", "1", [](auto& j) { EXPECT_EQ(P(VideoSyncMethod), 1); }),
      Ok("async", "100", [](auto& j) { EXPECT_EQ(P(AudioSyncMethod), 100); }),
      Ok("adrift_threshold", "0.25",
         [](auto& j) { EXPECT_FLOAT_EQ(P(AudioDriftThreshold), 0.25f); }),
      Fails("adrift_threshold", "0,25", "'0,25' is not a valid floating point value"),
      Ok("copyts", "0", [](auto& j) { EXPECT_TRUE(P(CopyTs)); }),
      Ok("shortest", "", [](auto& j) { EXPECT_TRUE(P(Shortest)); }),
      Ok("shortest", "0", [](auto& j) { EXPECT_FALSE(P(Shortest)); }),
      Ok("dts_delta_threshold", "3", [](auto& j) { EXPECT_FLOAT_EQ(P(DtsDeltaThreshold), 3.0f); }),
      Ok("programid", "7", [](auto& j) { EXPECT_EQ(P(ProgramId), 7); }),
      Ok("xerror", "0", [](auto& j) { EXPECT_TRUE(P(ExitOnError)); }),
      Ok("copyinkf", "1", [](auto& j) { EXPECT_EQ(P(CopyInitialNonKeyFrames), 1); }),
      Ok("isync", "0", [](auto& j) { EXPECT_FALSE(P(InputSync)); }),
      Ok("muxdelay", "0.3", [](auto& j) { EXPECT_FLOAT_EQ(P(MuxMaxDelay), 0.3f); }),
      Ok("muxpreload", "1e-1", [](auto& j) { EXPECT_FLOAT_EQ(P(MuxPreload), 0.1f); }),
      Ok("vstats", "",
         [](auto& j) {
           // An empty value builds a name of its own. It must contain "/vstats_", and the part
           // from "vstats_" on must be as long as "vstats_hhnnss.log".
           const std::string name = P(VStatsFileName);
           EXPECT_NE(name.find("/vstats_"), std::string::npos) << name;
           EXPECT_EQ(name.size() - name.rfind("vstats_"), std::string("vstats_hhnnss.log").size())
               << name;
         }),
      Ok("vstats_file", "my.log", [](auto& j) { EXPECT_EQ(P(VStatsFileName), "my.log"); }),
      Ok("pass", "2", [](auto& j) { EXPECT_EQ(P(Pass), 2); }),
      Fails("pass", "3", "pass number can be only 1 or 2"),
      Ok("passlogfile", "stats", [](auto& j) { EXPECT_EQ(P(PassLogFilePrefix), "stats"); }),
      // Video options.
      Ok("vframes", "100", [](auto& j) { EXPECT_EQ(P(MaxFrames)[fkVideo], 100); }),
      Ok("r", "ntsc",
         [](auto& j) {
           // "ntsc" names the rate 30000/1001, a plain "25" gives 25/1, and a word the parser does
           // not know, such as "fast", fails.
           EXPECT_EQ(P(FrameRate).Num, 30000);
           EXPECT_EQ(P(FrameRate).Den, 1001);
         }),
      Ok("r", "25",
         [](auto& j) {
           EXPECT_EQ(P(FrameRate).Num, 25);
           EXPECT_EQ(P(FrameRate).Den, 1);
         }),
      Fails("r", "fast", "Incorrect frame rate"),
      Ok("s", "480*272  (PSP 3.03或更高固件版本适用)",
         [](auto& j) {
           // The size may use "*" between the numbers, and any text after them is ignored.
           EXPECT_EQ(P(FrameWidth), 480);
           EXPECT_EQ(P(FrameHeight), 272);
         }),
      Ok("s", "qvga",
         [](auto& j) {
           // A named size such as "qvga" gives 320x240.
           EXPECT_EQ(P(FrameWidth), 320);
           EXPECT_EQ(P(FrameHeight), 240);
         }),
      Ok("s", "640x480xyz",
         [](auto& j) {
           // Anything after WxH is dropped. The rows that follow show a lone width, a missing
           // width and a zero-width value all failing with the same text.
           EXPECT_EQ(P(FrameWidth), 640);
           EXPECT_EQ(P(FrameHeight), 480);
         }),
      Fails("s", "320", "Incorrect frame size"),
      Fails("s", "x240", "Incorrect frame size"),
      Fails("s", "0x10 (a)", "Incorrect frame size"),
      Ok("aspect", "16:9", [](auto& j) { EXPECT_FLOAT_EQ(P(FrameAspectRatio), 16.0f / 9.0f); }),
      Ok("aspect", "1.3333", [](auto& j) { EXPECT_FLOAT_EQ(P(FrameAspectRatio), 1.3333f); }),
      Fails("aspect", "4:0", "Incorrect aspect ratio specification."),
      Fails("aspect", "0", "Incorrect aspect ratio specification."),
      Ok("pix_fmt", "yuv422p", [](auto& j) { EXPECT_EQ(P(FramePixFmt), AV_PIX_FMT_YUV422P); }),
      Fails("pix_fmt", "yuv999", "Unknown pixel format requested: yuv999"),
      Fails("croptop", "10",
            "Vertical crop dimensions are outside the range of the original image.\n"
            "Remember to crop first and scale second."),
      Fails("cropright", "2",
            "Horizontal crop dimensions are outside the range of the original image.\n"
            "Remember to crop first and scale second."),
      Ok("cropbottom", "-4", [](auto& j) { EXPECT_EQ(P(CropBottom), 0); }),
      Ok("intra", "", [](auto& j) { EXPECT_TRUE(P(IntraOnly)); }),
      Ok("vn", "", [](auto& j) { EXPECT_TRUE(P(VideoDisable)); }),
      Ok("vdt", "2", [](auto& j) { EXPECT_EQ(P(VideoDiscard), 2); }),
      Ok("qscale", "255", [](auto& j) { EXPECT_FLOAT_EQ(P(VideoQScale), 255.0f); }),
      Fails("qscale", "0", "qscale must be > 0.0 and <= 255"),
      Fails("qscale", "255.5", "qscale must be > 0.0 and <= 255"),
      Ok("rc_override", "0,100,-2",
         [](auto& j) { EXPECT_EQ(P(RcOverride).value_or(""), "0,100,-2"); }),
      Ok("vcodec", "copy",
         [](auto& j) {
           // "copy" sets the copy flag and leaves the codec name empty. The nearby qscale rows
           // bound it to above 0 and at most 255, so 255 passes while 0 and 255.5 fail. A negative
           // cropbottom is stored as 0.
           EXPECT_TRUE(P(VideoStreamCopy));
           EXPECT_EQ(P(VideoCodecName), "");
         }),
      Ok("me_threshold", "4", [](auto& j) { EXPECT_EQ(P(MeThreshold), 4); }),
      Ok("sameq", "", [](auto& j) { EXPECT_TRUE(P(SameQuality)); }),
      Ok("deinterlace", "1", [](auto& j) { EXPECT_TRUE(P(Deinterlace)); }),
      Ok("psnr", "", [](auto& j) { EXPECT_TRUE(P(Psnr)); }),
      Fails("vhook", "/usr/lib/no-such-hook.so -x",
            "Failed to add video hook function: /usr/lib/no-such-hook.so -x"),
      Ok("vf", "", [](auto& j) { EXPECT_EQ(P(VideoFilters), ""); }),
      Ok("vfilters", "hflip", [](auto& j) { EXPECT_EQ(P(VideoFilters), "hflip"); }),
      Fails("intra_matrix", "1,2", "Syntax error in matrix \"1,2\" at coeff 1"),
      Ok("top", "1", [](auto& j) { EXPECT_EQ(P(TopFieldFirst), 1); }),
      Ok("dc", "10", [](auto& j) { EXPECT_EQ(P(IntraDcPrecision), 10); }),
      Ok("vtag", "XVID", [](auto& j) { EXPECT_EQ(P(VideoCodecTag), 0x44495658u); }),
      Fails("vtag", "XVI", "video tag parameter must be 4 chars"),
      Fails("newvideo", "", "At least one output file must be specified"),
      Ok("vlang", "chi", [](auto& j) { EXPECT_EQ(P(VideoLanguage), "chi"); }),
      Ok("qphist", "", [](auto& j) { EXPECT_TRUE(P(QpHistogram)); }),
      Ok("force_fps", "", [](auto& j) { EXPECT_TRUE(P(ForceFrameRate)); }),
      Ok("streamid", "1:5", [](auto& j) { EXPECT_EQ(j.StreamIdMap()[1], 5); }),
      Fails("streamid", "1:",
            "Invalid value \"1:\" for option \"streamid\", required syntax is \"index:value\""),
      Fails("streamid", "20:1",
            "Invalid stream index 20 for option \"streamid\", it must lie in 0..19"),
      Ok("vc", "2", [](auto& j) { EXPECT_EQ(P(VideoChannel), 2); }),
      Ok("tvstd", "pal", [](auto& j) { EXPECT_EQ(P(VideoStandard), "pal"); }),
      Ok("vbsf", "h264_mp4toannexb=x",
         [](auto& j) { EXPECT_EQ(j.PendingBitstreamFilters(fkVideo).size(), 1u); }),
      Ok("vbsf", "=dump_extra",
         [](auto& j) { EXPECT_TRUE(j.PendingBitstreamFilters(fkVideo).empty()); }),
      Fails("vbsf", "no_such_bsf ", "Unknown bitstream filter no_such_bsf"),
      // Audio options.
      Ok("aframes", "9", [](auto& j) { EXPECT_EQ(P(MaxFrames)[fkAudio], 9); }),
      Ok("aq", "4", [](auto& j) { EXPECT_FLOAT_EQ(P(AudioQScale), 4.0f); }),
      Ok("ar", "0", [](auto& j) { EXPECT_EQ(P(AudioSampleRate), 44100); }),
      Ok("ar", "22050", [](auto& j) { EXPECT_EQ(P(AudioSampleRate), 22050); }),
      Ok("ac", "6",
         [](auto& j) {
           // Six channels give the 5.1 back layout. The nearby rows show "ac -1" storing 2 and "ar
           // 0" storing 44100.
           EXPECT_EQ(P(AudioChannels), 6);
           EXPECT_EQ(P(ChannelLayout), AV_CH_LAYOUT_5POINT1_BACK);
         }),
      Ok("ac", "-1", [](auto& j) { EXPECT_EQ(P(AudioChannels), 2); }),
      Ok("an", "", [](auto& j) { EXPECT_TRUE(P(AudioDisable)); }),
      Ok("acodec", "copy", [](auto& j) { EXPECT_TRUE(P(AudioStreamCopy)); }),
      Ok("acodec", "libmp3lame", [](auto& j) { EXPECT_EQ(P(AudioCodecName), "libmp3lame"); }),
      Fails("atag", "mp4", "audio tag parameter must be 4 chars"),
      Ok("vol", "512", [](auto& j) { EXPECT_EQ(P(AudioVolume), 512); }),
      Fails("newaudio", "", "At least one output file must be specified"),
      Ok("alang", "eng", [](auto& j) { EXPECT_EQ(P(AudioLanguage), "eng"); }),
      Ok("sample_fmt", "s16", [](auto& j) { EXPECT_EQ(P(AudioSampleFmt), AV_SAMPLE_FMT_S16); }),
      Ok("sample_fmt", "nonsense", [](auto& j) { EXPECT_EQ(P(AudioSampleFmt), -1); }),
      Ok("absf", "aac_adtstoasc",
         [](auto& j) { EXPECT_EQ(j.PendingBitstreamFilters(fkAudio).size(), 1u); }),
      // Subtitle options.
      Ok("sn", "", [](auto& j) { EXPECT_TRUE(P(SubtitleDisable)); }),
      Ok("scodec", "mov_text", [](auto& j) { EXPECT_EQ(P(SubtitleCodecName), "mov_text"); }),
      Fails("newsubtitle", "", "At least one output file must be specified"),
      Ok("slang", "chi", [](auto& j) { EXPECT_EQ(P(SubtitleLanguage), "chi"); }),
      Fails("stag", "", "subtitle tag parameter must be 4 chars"),
      Ok("sbsf", "text2movsub",
         [](auto& j) { EXPECT_EQ(j.PendingBitstreamFilters(fkSubtitle).size(), 1u); }),
  };
  // In the rows above, an unknown sample format stores -1 instead of failing, and tags must be
  // exactly four characters, so "mp4" and "" fail. For bitstream filters, a name followed by
  // "=args" adds one filter and an empty name before "=" adds none. An unknown name's trailing
  // space is dropped from its message.
  return cases;
}

#undef P

// Combines the engine fixture with the row parameter, giving one test per table row.
class OptionTableTest : public EngineTest, public ::testing::WithParamInterface<TOptionCase> {};

TEST_P(OptionTableTest, EffectOrFailure) {
  const TOptionCase& c = GetParam();
  // FailureOf gives the text of a failure raised while parsing, or an empty string when the option
  // succeeds.
  const std::string failure = FailureOf([&] { job->ParseOption(c.Name, c.Value); });
  if (c.Failure != nullptr) {
    EXPECT_EQ(failure, c.Failure);
  } else {
    // ASSERT stops the test here, so Check never runs against the state a failed parse left
    // behind.
    ASSERT_EQ(failure, "");
    c.Check(*job);
  }
}

// Each test is named by index plus option name, because names repeat across rows ("map", "s", "r")
// and test names must be unique.
INSTANTIATE_TEST_SUITE_P(Options, OptionTableTest, ::testing::ValuesIn(Cases()),
                         [](const auto& param) {
                           return std::to_string(param.index) + "_" + param.param.Name;
                         });

// Every name once; a plain row's default is what a job starts with, and its text reads back
// through the row's own kind.
TEST_F(EngineTest, OptionRowsCarryTheirDefaults) {
  std::set<std::string> names;
  for (const TOptionRow& row : TCustomFFmpeg::OptionTable()) {
    SCOPED_TRACE(row.Name);
    // insert reports false on a repeated name, so each name must appear once. FindOption must also
    // return this very row.
    EXPECT_TRUE(names.insert(row.Name).second);
    EXPECT_EQ(TCustomFFmpeg::FindOption(row.Name), &row);
    // A row with a handler has no plain default to compare, so it is skipped.
    if (row.Handler != nullptr) continue;
    // The default text must equal what a new job's pending state reads back through the row.
    const std::string text = OptionDefault(row);
    EXPECT_EQ(OptionText(row, job->Pending()), text);
    // A refusing range leaves its default ("not set": pass 0, qscale 0) outside.
    if (row.Kind == okSet || row.Range.Rule == rrRefuse || (row.Kind == okText && text.empty()))
      continue;
    // Setting "1" first and then the default shows that the default text parses back to itself,
    // rather than merely being left untouched.
    job->ParseOption(row.Name, "1");
    job->ParseOption(row.Name, text);
    EXPECT_EQ(OptionText(row, job->Pending()), text);
  }
  // Lookup is case-sensitive, so "Vcodec" finds nothing.
  EXPECT_EQ(TCustomFFmpeg::FindOption("Vcodec"), nullptr);
}

TEST_F(EngineTest, VcodecCopyThenMpeg4KeepsCopyAndSetsTheName) {
  // Naming a codec after copy keeps the copy flag and stores the name, while copy itself clears
  // the name.
  job->ParseOption("vcodec", "mpeg4");
  job->ParseOption("vcodec", "copy");
  EXPECT_TRUE(job->Pending().VideoStreamCopy);
  EXPECT_EQ(job->Pending().VideoCodecName, "");
  job->ParseOption("vcodec", "mpeg4");
  EXPECT_TRUE(job->Pending().VideoStreamCopy);
  EXPECT_EQ(job->Pending().VideoCodecName, "mpeg4");
}

TEST_F(EngineTest, CropStoresTheBandAndShrinksTheFrame) {
  // With 320x240 pending, croptop 10 leaves height 230 and cropleft 20 leaves width 300. A
  // cropbottom of 230 would take all the remaining rows, so it fails.
  job->ParseOption("s", "320x240");
  job->ParseOption("croptop", "10");
  job->ParseOption("cropleft", "20");
  EXPECT_EQ(job->Pending().CropTop, 10);
  EXPECT_EQ(job->Pending().FrameHeight, 230);
  EXPECT_EQ(job->Pending().FrameWidth, 300);
  EXPECT_TRUE(Logged(llWarning, "CropXXX is deprecated in favor of the crop avfilter"));
  EXPECT_NE(FailureOf([&] { job->ParseOption("cropbottom", "230"); }), "");
}

TEST_F(EngineTest, IntraMatrixTakesSixtyFourCoefficients) {
  std::string text;
  // Builds "1,2,...,64", comma separated with no trailing comma.
  for (int i = 1; i <= 64; ++i) text += std::to_string(i) + (i < 64 ? "," : "");
  job->ParseOption("inter_matrix", text);
  ASSERT_TRUE(job->Pending().InterMatrix.has_value());
  EXPECT_EQ((*job->Pending().InterMatrix)[0], 1);
  EXPECT_EQ((*job->Pending().InterMatrix)[63], 64);
}

TEST_F(EngineTest, LowBitrateIsSetAndWarnedAbout) {
  // "ab 64" sets only the audio holder's "b", and a value this small triggers the bits/s warning.
  job->ParseOption("ab", "64");
  std::int64_t audio = 0, video = 0;
  lib::av_opt_get_int(job->Holders()->Codec(htAudio), "b", 0, &audio);
  lib::av_opt_get_int(job->Holders()->Codec(htVideo), "b", 0, &video);
  EXPECT_EQ(audio, 64);
  EXPECT_NE(video, 64);
  EXPECT_TRUE(Logged(
      llWarning,
      "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s"));
}

TEST_F(EngineTest, VideoBitrateStaysOffTheAudioHolder) {
  // The "k" suffix scales the value to 500000. It goes to the video holder only and is large
  // enough not to warn.
  job->ParseOption("b", "500k");
  std::int64_t audio = 0, video = 0;
  lib::av_opt_get_int(job->Holders()->Codec(htAudio), "b", 0, &audio);
  lib::av_opt_get_int(job->Holders()->Codec(htVideo), "b", 0, &video);
  EXPECT_EQ(video, 500000);
  EXPECT_NE(audio, 500000);
  EXPECT_FALSE(Logged(llWarning, "bitrate parameter is set too low"));
}

TEST_F(EngineTest, DoNothingOptionsAndTimelimitOnlyLog) {
  // Each listed name accepts any value, fails nothing and only logs "Do nothing" with its name.
  for (const char* name : {"L", "h", "version", "formats", "codecs", "bsfs", "protocols", "filters",
                           "i", "y", "benchmark"}) {
    EXPECT_EQ(FailureOf([&] { job->ParseOption(name, "x"); }), "");
    EXPECT_TRUE(Logged(llInfo, std::string("Do nothing: option - ") + name)) << name;
  }
  job->ParseOption("timelimit", "10");
  EXPECT_TRUE(Logged(llWarning, "Warning: -timelimit not implemented on Windows"));
}

TEST_F(EngineTest, FormatListsComeFromTheLibrary) {
  // "list" logs each library pixel format at info level without choosing one, so FramePixFmt keeps
  // -1.
  job->ParseOption("pix_fmt", "list");
  EXPECT_TRUE(Logged(llInfo, "yuv420p"));
  EXPECT_GT(LoggedCount(llInfo), 100);  // the 5.1 library knows far more than 66
  const int before = LoggedCount(llInfo);
  job->ParseOption("sample_fmt", "list");
  // Listing sample formats adds exactly one line more than AV_SAMPLE_FMT_NB.
  EXPECT_EQ(LoggedCount(llInfo) - before, AV_SAMPLE_FMT_NB + 1);
  EXPECT_TRUE(Logged(llInfo, "fltp"));
  EXPECT_EQ(job->Pending().FramePixFmt, -1);
}

TEST_F(EngineTest, LoglevelGoesToTheLogger) {
  // The level name is accepted in capitals, and an unknown name such as "loud" fails.
  job->ParseOption("loglevel", "WARNING");
  EXPECT_EQ(GetLogger().LogLevel(), llWarning);
  EXPECT_NE(FailureOf([&] { job->ParseOption("loglevel", "loud"); }), "");
}

TEST_F(EngineTest, ChannelCountGivesALayoutTheEncodersAccept) {
  // The layout stored for two channels must let each of these encoders open. The sample format
  // used is the encoder's first listed one.
  job->ParseOption("ac", "2");
  for (const char* name : {"aac", "mp2", "libmp3lame", "ac3"}) {
    const AVCodec* codec = lib::avcodec_find_encoder_by_name(name);
    ASSERT_NE(codec, nullptr) << name;
    CodecContextPtr ctx(lib::avcodec_alloc_context3(codec));
    ASSERT_GE(lib::av_channel_layout_from_mask(&ctx->ch_layout, job->Pending().ChannelLayout), 0);
    ctx->sample_rate = 48000;
    ctx->sample_fmt = codec->sample_fmts[0];
    ctx->bit_rate = 128000;
    ctx->time_base = {1, 48000};
    // avcodec_open2 is called while holding the shared codec lock.
    std::lock_guard lock(CodecLock());
    EXPECT_GE(lib::avcodec_open2(ctx.get(), codec, nullptr), 0) << name;
  }
}

}  // namespace
}  // namespace qv::test
