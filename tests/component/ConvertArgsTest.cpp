// quorvex-convert's command line, output names and progress text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ConvertArgs.h"
#include "OutputNames.h"
#include "ProgressView.h"
#include "TestSupport.h"

namespace qv::cli {
namespace {

// Parses only, without loading the libraries, for cases where no size, time or codec name needs a
// lookup.
TConvertArgs Parse(std::vector<std::string> args) { return ParseConvertArgs(args); }

// Parsed, then checked with the libraries as the program does once they are loaded.
TConvertArgs Resolve(std::vector<std::string> args) {
  // The libraries are loaded before ResolveWithLibraries, which reads sizes, times and codec names
  // through them.
  qv::test::LoadEncoderLibraries();
  TConvertArgs a = ParseConvertArgs(args);
  ResolveWithLibraries(a);
  return a;
}

TEST(ConvertArgs, OptionsMapOntoTheOutputRecord) {
  const TConvertArgs a = Resolve(
      {"a.avi", "b.mp4",       "-o",           "out",      "--vcodec", "mpeg4",    "--acodec",
       "mp2",   "--size",      "320x240",      "--rate",   "25",       "--vb",     "816k",
       "--ab",  "1M",          "--ar",         "22050",    "--ac",     "1",        "--start",
       "1.5",   "--duration",  "00:01:02.250", "--target", "dvd-ntsc", "--format", "avi",
       "--set", "g=12",        "--set",        "qmin=3",   "--jobs",   "2",        "--priority",
       "lower", "--overwrite", "--loglevel",   "info"});
  EXPECT_EQ(a.Inputs, (std::vector<std::string>{"a.avi", "b.mp4"}));
  EXPECT_EQ(a.Output, "out");
  const TOutputOptions& o = a.Options;
  EXPECT_EQ(o.VideoCodec, "mpeg4");
  EXPECT_EQ(o.AudioCodec, "mp2");
  EXPECT_EQ(o.FrameSize, "320x240");
  EXPECT_EQ(o.FrameRate, "25");
  // The suffixes are decimal: 816k is 816 × 1000 = 816000 and 1M is 1000000.
  EXPECT_EQ(o.VideoBitrate, 816000);
  EXPECT_EQ(o.AudioBitrate, 1000000);
  EXPECT_EQ(o.AudioSampleRate, 22050);
  EXPECT_EQ(o.AudioChannels, 1);
  // Times are in microseconds: --start 1.5 gives 1500000, and --duration 00:01:02.250 is 62.25 s,
  // so 62250000.
  EXPECT_EQ(o.StartTime, 1500000);
  EXPECT_EQ(o.RecordingTime, 62250000);
  EXPECT_EQ(o.Target, 3);
  EXPECT_EQ(o.TargetNorm, 2);
  EXPECT_EQ(o.FileFormat, "avi");
  // Each --set adds one name=value line to ExtOptions, joined with a newline in the order given.
  EXPECT_EQ(o.ExtOptions, "g=12\nqmin=3");
  // The record's FileName stays empty; the output path is kept in a.Output.
  EXPECT_TRUE(o.FileName.empty());
  EXPECT_EQ(a.Extension, "avi");
  EXPECT_EQ(a.Jobs, 2);
  EXPECT_EQ(a.Priority, tpLower);
  EXPECT_TRUE(a.Overwrite);
  EXPECT_EQ(a.LogLevel, "info");
}

TEST(ConvertArgs, DefaultsAndTheExtensionOfAFormat) {
  TConvertArgs a = Parse({"a.avi", "-o", "b.mkv"});
  EXPECT_EQ(a.Jobs, 1);
  EXPECT_EQ(a.Priority, tpNormal);
  EXPECT_FALSE(a.Overwrite);
  EXPECT_EQ(a.Options.Target, 0);
  // With no --format or --ext, the extension comes from the -o name. The following lines show a
  // format name mapped to its extension (matroska to mkv) and a leading dot dropped from --ext.
  EXPECT_EQ(a.Extension, "mkv");
  EXPECT_EQ(Parse({"a", "-o", "d", "--format", "matroska"}).Extension, "mkv");
  EXPECT_EQ(Parse({"a", "-o", "d", "--format", "mp4"}).Extension, "mp4");
  EXPECT_EQ(Parse({"a", "-o", "d", "--ext", ".webm"}).Extension, "webm");
  EXPECT_EQ(Parse({"a", "-o", "d", "--target", "vcd-pal"}).Options.TargetNorm, 1);
  EXPECT_EQ(Parse({"a", "-o", "d", "--target", "svcd"}).Options.Target, 2);
  EXPECT_TRUE(Parse({"--info", "x.avi", "y.avi"}).Info);
  EXPECT_EQ(Parse({"--info", "x.avi", "y.avi"}).Inputs,
            (std::vector<std::string>{"x.avi", "y.avi"}));
  // --opt=value, and -- before names that look like options.
  TConvertArgs eq = Parse({"--vcodec=mpeg4", "--set=crf=20", "-o", "d", "--", "-odd.avi", "--vn"});
  EXPECT_EQ(eq.Options.VideoCodec, "mpeg4");
  EXPECT_EQ(eq.Options.ExtOptions, "crf=20");
  EXPECT_EQ(eq.Inputs, (std::vector<std::string>{"-odd.avi", "--vn"}));
  EXPECT_FALSE(eq.Options.DisableVideo);
  // Sizes and times as the libraries read them, codec names as their preferred encoders.
  TConvertArgs lib = Resolve({"a", "-o", "d", "--size", "hd720", "--start", "2s", "--duration",
                              "1500ms", "--acodec", "mp2"});
  // hd720 is read as 1280x720, and 2s and 1500ms as 2000000 and 1500000 microseconds. Below, flv1
  // resolves to the encoder named flv, while mpeg2video is kept as given.
  EXPECT_EQ(lib.Options.FrameSize, "1280x720");
  EXPECT_EQ(lib.Options.StartTime, 2000000);
  EXPECT_EQ(lib.Options.RecordingTime, 1500000);
  EXPECT_EQ(lib.Options.AudioCodec, "mp2");
  EXPECT_EQ(Resolve({"a", "-o", "d", "--vcodec", "mpeg2video"}).Options.VideoCodec, "mpeg2video");
  EXPECT_EQ(Resolve({"a", "-o", "d", "--vcodec", "flv1"}).Options.VideoCodec, "flv");
  EXPECT_TRUE(Parse({"--help"}).Help);
}

TEST(ConvertArgs, MistakesAreRefusedWithTheirReason) {
  // Each case must throw invalid_argument with the reason somewhere in its text. Resolve is used
  // instead of Parse, so checks that need the libraries also run.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-o", "x"}, "no input"},
      {{"a.avi"}, "no output"},
      {{"a.avi", "-o"}, "-o: a value is missing"},
      {{"a", "-o", "b", "--vb", "fast"}, "--vb"},
      {{"a", "-o", "b", "--ab", "0"}, "--ab"},
      {{"a", "-o", "b", "--jobs", "0"}, "--jobs"},
      {{"a", "-o", "b", "--jobs", "1.5"}, "--jobs"},
      {{"a", "-o", "b", "--priority", "high"}, "--priority"},
      {{"a", "-o", "b", "--target", "bluray"}, "--target"},
      {{"a", "-o", "b", "--size", "320"}, "--size"},
      {{"a", "-o", "b", "--start", "1:75"}, "--start"},
      {{"a", "-o", "b", "--duration", "-5"}, "--duration"},
      {{"a", "-o", "b", "--loglevel", "loud"},
       "quiet, panic, fatal, error, warning, info, verbose, debug"},
      {{"a", "-o", "b", "--overwrite", "--skip-existing"}, "one or the other"},
      {{"a", "-o", "b", "--vn", "--an"}, "nothing would be left"},
      {{"--info"}, "--info: no file"},
      {{"a", "-o", "b", "--set", "novalue"}, "--set"},
      {{"a", "-o", "b", "--frobnicate"}, "unknown option --frobnicate"},
  };
  for (const auto& [args, reason] : cases) {
    try {
      Resolve(args);
      // Reached only when no exception was thrown.
      ADD_FAILURE() << "accepted: " << reason;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
  }
}

TEST(ConvertArgs, BitsAndTimes) {
  qv::test::LoadEncoderLibraries();
  EXPECT_EQ(ParseBits("64000"), 64000);
  EXPECT_EQ(ParseBits("128k"), 128000);
  // 1.5M is 1500000. 5000M would be 5000000000, more than 32 bits hold, so it gives no value.
  EXPECT_EQ(ParseBits("1.5M"), 1500000);
  EXPECT_FALSE(ParseBits("").has_value());
  EXPECT_FALSE(ParseBits("-5").has_value());
  EXPECT_FALSE(ParseBits("5000M").has_value()) << "beyond 32 bits";
  EXPECT_EQ(ParseTime("12.5"), 12500000);
  // 01:02:03.004 is 3600 + 120 + 3.004 = 3723.004 s, or 3723004000 microseconds. With two fields
  // they are minutes and seconds, so 02:03 is 123 s.
  EXPECT_EQ(ParseTime("01:02:03.004"), 3723004000);
  EXPECT_EQ(ParseTime("02:03"), 123000000);
  EXPECT_EQ(ParseTime("2s"), 2000000);
  EXPECT_EQ(ParseTime("250ms"), 250000);
  EXPECT_FALSE(ParseTime("1:2:3:4").has_value());
  EXPECT_FALSE(ParseTime("-3").has_value());
  EXPECT_FALSE(ParseTime("abc").has_value());
  EXPECT_FALSE(ParseTime("123456789012345678901234567890").has_value())
      << "out of range, not wrapped";
  // 99999999 hours is about 3.6e23 microseconds, far past 2^63 (about 9.2e18), so it gives no
  // value instead of a wrapped number.
  EXPECT_FALSE(ParseTime("99999999:00:00").has_value());
}

TEST(OutputNamesTest, FoldersNewNamesAndInputsKeptSafe) {
  namespace fs = std::filesystem;
  const std::string dir = qv::test::ScratchDir();
  std::ofstream(dir + "/a.avi") << "x";
  std::ofstream(dir + "/b.mp4") << "x";
  // Several inputs: a folder, created when missing; two inputs of one name get two files.
  fs::create_directories(dir + "/sub");
  std::ofstream(dir + "/sub/a.avi") << "x";
  // There are three inputs, and sub/a.avi shares its name with a.avi. With no --ext or --format
  // given, the names end in .mkv and the second a gets a(New_1).
  TConvertArgs a = Parse({dir + "/a.avi", dir + "/b.mp4", dir + "/sub/a.avi", "-o", dir + "/out"});
  std::vector<std::string> names = OutputNames(a);
  // OutputNames creates nothing. CreateOutputFolder makes the folder and returns a list holding
  // it.
  EXPECT_FALSE(fs::exists(dir + "/out")) << "not before the command line is known to be right";
  EXPECT_EQ(CreateOutputFolder(a), (std::vector<std::string>{dir + "/out"}));
  EXPECT_TRUE(fs::is_directory(dir + "/out"));
  EXPECT_EQ(names, (std::vector<std::string>{dir + "/out/a.mkv", dir + "/out/b.mkv",
                                             dir + "/out/a(New_1).mkv"}));

  // One input: -o is the file; an existing one gets the first free new name unless
  // --overwrite.
  std::ofstream(dir + "/x.mkv") << "x";
  std::ofstream(dir + "/x(New_1).mkv") << "x";
  // x.mkv and x(New_1).mkv both exist, so the first free name is x(New_2).mkv.
  EXPECT_EQ(OutputNames(Parse({dir + "/a.avi", "-o", dir + "/x.mkv"}))[0], dir + "/x(New_2).mkv");
  EXPECT_EQ(OutputNames(Parse({dir + "/a.avi", "-o", dir + "/x.mkv", "--overwrite"}))[0],
            dir + "/x.mkv");
  // One input and an existing folder: named in the folder.
  EXPECT_EQ(OutputNames(Parse({dir + "/a.avi", "-o", dir + "/out", "--ext", "avi"}))[0],
            dir + "/out/a.avi");
  // Never onto an input, not even with --overwrite.
  EXPECT_THROW(OutputNames(Parse({dir + "/a.avi", "-o", dir + "/a.avi", "--overwrite"})),
               std::invalid_argument);
  // Several inputs with -o naming an existing file, not a folder, are refused.
  EXPECT_THROW(OutputNames(Parse({dir + "/a.avi", dir + "/b.mp4", "-o", dir + "/x.mkv"})),
               std::invalid_argument);
}

TEST(ProgressViewTest, LineTextAndWidths) {
  TProgressInfo info;
  info.OutputTime = 1500000;
  info.TotalDuration = 3000000;
  // 1500000 of 3000000 microseconds is 50%.
  EXPECT_EQ(TProgressView::LineText(1, info, 25, 2.5, 0.6, "a.avi"),
            "[1]  50%  00:00:01.50  fps  25  speed 2.50x  ETA 00:00:00  a.avi");
  info.TotalDuration = -1;
  // An unknown total of -1 shows ? as the percent, and the fields given as -1 or 0 are left out of
  // the line.
  EXPECT_EQ(TProgressView::LineText(2, info, -1, 0, -1, "b.mp3"), "[2]    ?  00:00:01.50  b.mp3");
  // Only hundredths are kept: 3723004000 microseconds is 01:02:03.004, shown as 01:02:03.00.
  EXPECT_EQ(TimeText(3723004000), "01:02:03.00");
  // Wide characters take two columns; a cut keeps the counters and the end of the name.
  EXPECT_EQ(DisplayWidth("视频剪辑.mp4"), 12);
  EXPECT_EQ(DisplayWidth("a\xff"), 2) << "a stray byte is one column";
  const std::string head = "[1]  50%  00:00:01.50  ", name = "/very/long/folder/视频剪辑.mp4";
  // At each width the fitted line must fit, and may fall short by at most one column, since a
  // two-column character cannot always fill the last free column.
  for (int columns : {20, 30, 40, 46, 60}) {
    const std::string fitted = FitToColumns(head, name, columns);
    EXPECT_LE(DisplayWidth(fitted), columns) << fitted;
    EXPECT_GE(DisplayWidth(fitted), std::min(columns - 1, DisplayWidth(head + name))) << fitted;
  }
  // At 40 columns the head takes 23, leaving 17: one for the ellipsis, 4 for "der/" and 12 for
  // 视频剪辑.mp4.
  EXPECT_EQ(FitToColumns(head, name, 40), "[1]  50%  00:00:01.50  \u2026der/视频剪辑.mp4");
  EXPECT_EQ(FitToColumns(head, name, 100), head + name);
  // A narrow terminal drops ETA, speed and fps before the name goes.
  info.TotalDuration = 3000000;
  const std::vector<std::string> fields = TProgressView::Fields(1, info, 25, 2.5, 0.6);
  // At 200 columns nothing is dropped, so FitLine gives the same text as LineText.
  EXPECT_EQ(TProgressView::FitLine(fields, "a.avi", 200),
            TProgressView::LineText(1, info, 25, 2.5, 0.6, "a.avi"));
  // At 40 columns fps, speed and ETA are dropped and the name is cut from the front: 23 columns
  // for the counters, one for the ellipsis and 16 for "_a_long_name.avi".
  EXPECT_EQ(TProgressView::FitLine(fields, "clip_of_a_long_name.avi", 40),
            "[1]  50%  00:00:01.50  \u2026_a_long_name.avi");
  EXPECT_EQ(JsonString("a\"b\\c\n"), "\"a\\\"b\\\\c\\u000a\"");
}

}  // namespace
}  // namespace qv::cli
