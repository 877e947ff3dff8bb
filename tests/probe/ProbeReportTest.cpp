// The text report, checked against what ffprobe says of the same files.
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "ProbeFixture.h"
#include "probe/MediaText.h"

namespace qv {
namespace {

using test::MediaPath;
using test::ProbeEntry;

// Every line must end in CR LF; text after the last CR LF fails the test rather than forming a
// line. Empty text gives no lines and passes.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "the last line has no CR LF";
  return lines;
}

// A stream entry of ffprobe; a stream inside a program is listed twice.
std::string StreamEntry(const std::string& file, const std::string& entry, int index) {
  const std::string value = ProbeEntry(file, "stream=" + entry, std::to_string(index));
  // Only the first value is kept. With no newline, find gives npos and the whole value stays.
  return value.substr(0, value.find('\n'));
}

// ffprobe's seconds ("3.000000") in microseconds; the no-value timestamp for "N/A".
std::int64_t Microseconds(const std::string& seconds) {
  // INT64_MIN is the value DurationText prints as "N/A".
  if (seconds == "N/A" || seconds.empty()) return INT64_MIN;
  // For example, "3.000000" becomes 3000000.
  return std::llround(std::stod(seconds) * 1e6);
}

// The result is whole seconds, a dot, then the microseconds padded to six digits. For example,
// 62500 µs gives "0.062500" and 1400000 µs gives "1.400000".
std::string SecondsLine(const std::string& seconds) {
  const std::int64_t us = Microseconds(seconds);
  return std::to_string(us / 1000000) + "." +
         std::string(6 - std::to_string(us % 1000000).size(), '0') + std::to_string(us % 1000000);
}

// ffprobe's own dump line of each stream, reduced to what follows "Stream #0:N[id](lang): ",
// without the disposition and with its "SAR x:y DAR a:b" named as our "PAR".
std::vector<std::string> FfprobeStreamDescriptions(const std::string& file) {
  // Stderr is merged into the captured text, where ffprobe writes its dump. The path is put in
  // single quotes.
  const std::string dump = test::RunCommand("ffprobe -hide_banner '" + file + "' 2>&1");
  std::vector<std::string> result;
  // Group 1 is the optional hex id in brackets, group 2 the optional language in parentheses, and
  // group 3 the rest. Metadata and program lines do not match and are skipped.
  static const std::regex line(R"(^  +Stream #0:\d+(\[0x[0-9a-f]+\])?(\(\w+\))?: (.*)$)");
  std::istringstream in(dump);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (!std::regex_match(l, m, line)) continue;
    std::string d =
        std::regex_replace(m[3].str(), std::regex(R"(( \((default|attached pic|forced)\))+$)"), "");
    d = std::regex_replace(d, std::regex(R"(, SAR (\d+:\d+) DAR)"), ", PAR $1 DAR");
    // The entry is stored as "[id](lang)|description" and split at '|' later.
    result.push_back(m[1].str() + m[2].str() + "|" + d);
  }
  return result;
}

class ProbeReportTest : public test::ProbeFixture,
                        public ::testing::WithParamInterface<const char*> {};
class ProbeTextTest : public test::ProbeFixture {};

TEST_P(ProbeReportTest, AgreesWithFfprobe) {
  const std::string path = MediaPath(GetParam());
  ASSERT_TRUE(probe.LoadFile(path)) << probe.LastError();
  const std::vector<std::string> report = Lines(probe.FileInfoText());
  // Six lines are always present: name, format, long name, size, duration and bit rate. StartTime
  // is optional.
  ASSERT_GE(report.size(), 6u);

  size_t n = 0;
  EXPECT_EQ(report[n++], "File Name: " + path);
  EXPECT_EQ(report[n++], "Format Name: " + ProbeEntry(path, "format=format_name"));
  EXPECT_EQ(report[n++], "Format Long Name: " + ProbeEntry(path, "format=format_long_name"));
  EXPECT_EQ(report[n++],
            "File Size: " + FormatFileSize(std::stoll(ProbeEntry(path, "format=size"))));
  EXPECT_EQ(report[n++],
            "Duration: " + DurationText(Microseconds(ProbeEntry(path, "format=duration"))));
  const std::string start = ProbeEntry(path, "format=start_time");
  // The report has a StartTime line only when ffprobe gives a start.
  if (start != "N/A") {
    EXPECT_EQ(report[n++], "StartTime: " + SecondsLine(start));
  }
  // Bits per second are divided by 1000 with integer cutting: 128999 gives "128 kb/s".
  EXPECT_EQ(report[n++],
            "Bit Rate: " + std::to_string(std::stoll(ProbeEntry(path, "format=bit_rate")) / 1000) +
                " kb/s");

  // Then the container's metadata block, then one line per stream with its own block.
  const std::vector<std::string> described = FfprobeStreamDescriptions(path);
  const int streams = std::stoi(ProbeEntry(path, "format=nb_streams"));
  // There must be one dump line per stream, or described[i] would belong to another stream.
  ASSERT_EQ(described.size(), static_cast<size_t>(streams));
  for (int i = 0; i < streams; ++i) {
    SCOPED_TRACE("stream " + std::to_string(i));
    const std::string prefix = "Stream #" + std::to_string(i);
    while (n < report.size() && report[n].rfind(prefix, 0) != 0) ++n;
    ASSERT_LT(n, report.size());
    const std::string& line = report[n];
    const std::string idsAndLanguage = described[i].substr(0, described[i].find('|'));
    const std::string codec = described[i].substr(described[i].find('|') + 1);
    const std::string timeBase = StreamEntry(path, "time_base", i);
    // Codec, size, sample rate, bit rate, fps, tbr, tbn: ffprobe's words, our line.
    EXPECT_EQ(line.rfind(prefix + idsAndLanguage + ", " + timeBase + ": " + codec + ", ", 0), 0u)
        << line << "\nffprobe: " << codec;
    const std::string streamStart = StreamEntry(path, "start_time", i);
    if (streamStart != "N/A") {
      EXPECT_NE(line.find(", StartTime: " + SecondsLine(streamStart) + ", "), std::string::npos)
          << line;
    }
    const std::string duration = StreamEntry(path, "duration", i);
    // Duration comes last; ffprobe's "N/A" maps to INT64_MIN and then to "N/A".
    EXPECT_TRUE(line.ends_with(", Duration: " + DurationText(Microseconds(duration)))) << line;
  }
}

// Dots become underscores, because test names allow only letters, digits and '_': "clip.mp4"
// becomes "clip_mp4".
INSTANTIATE_TEST_SUITE_P(Fixtures, ProbeReportTest,
                         ::testing::Values("clip.avi", "clip.mp4", "clip.mkv", "clip.mpg",
                                           "clip.flv", "clip.wmv", "clip.mov", "tone.mp3",
                                           "tone.wav", "lang.ts"),
                         [](const auto& param) {
                           std::string name = param.param;
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return name;
                         });

TEST_F(ProbeTextTest, ReportOfATransportStreamShowsItsProgramAndHidesALoneLanguage) {
  const std::string path = MediaPath("lang.ts");
  ASSERT_TRUE(probe.LoadFile(path)) << probe.LastError();
  const std::vector<std::string> report = Lines(probe.FileInfoText());
  ASSERT_EQ(report.size(), 12u);
  EXPECT_EQ(report[7], "Program 1 FFmpeg@Service01");
  EXPECT_EQ(report[8], "  Metadata:");
  EXPECT_EQ(report[9], "    service_name    : Service01");
  EXPECT_EQ(report[10], "    service_provider: FFmpeg");
  EXPECT_EQ(report[11].rfind("Stream #0[0x100](eng), 1/90000: Audio: mp2", 0), 0u) << report[11];
  // The stream's only tag is its language: no block follows the stream line.
}

// TZ is set before each FileInfoText call. The stamp 12:30:45 UTC shows as 20:30:45 at UTC+8 and
// as 07:30:45 at New York's standard offset of −5, not 08:30:45. The title comes from the TIT2
// key, even though GetFileStreamInfo leaves Title empty for this file.
TEST_F(ProbeTextTest, ReportShowsATit2KeyAsTitleAndTheTimeStampInStandardTime) {
  const std::string path = MediaPath("tagged.mka");
  ASSERT_TRUE(probe.LoadFile(path)) << probe.LastError();
  const struct {
    const char* tz;
    const char* shown;
  } zones[] = {
      {"UTC0", "2020-07-01 12:30:45"},
      {"CST-8", "2020-07-01 20:30:45"},
      // July is daylight-saving time in New York; the report uses the standard offset only.
      {"EST5EDT,M3.2.0,M11.1.0", "2020-07-01 07:30:45"},
  };
  for (const auto& zone : zones) {
    SCOPED_TRACE(zone.tz);
    ASSERT_EQ(setenv("TZ", zone.tz, 1), 0);
    const std::string text = probe.FileInfoText();
    EXPECT_NE(text.find("\r\nTime Stamp: " + std::string(zone.shown) +
                        "\r\nMetadata:\r\n"
                        "  title           : Quorvex tag\r\n"),
              std::string::npos)
        << text;
  }
  // The variable is removed, so later tests do not see the last zone.
  unsetenv("TZ");
}

// Without a file, the report is empty and exactly one warning is logged.
TEST_F(ProbeTextTest, ReportWithoutAFileIsEmptyAndWarns) {
  EXPECT_EQ(probe.FileInfoText(), "");
  EXPECT_EQ(probe.LastError(), "file not loaded.");
  const auto logged = ProbeLines();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].level, llWarning);
  EXPECT_EQ(logged[0].msg, "file not loaded.");
}

}  // namespace
}  // namespace qv
