// quorvex-convert as a user of other command-line converters meets it: a table of command
// lines with their exit status, the first line they print and what they leave on disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "TestSupport.h"

namespace qv::test {
namespace {

// Runs quorvex-convert once for each row of a table and checks the result of each run. Every row
// gets its own numbered scratch folder, seeded with a one-byte short.mkv and a dangling link
// dangling.mkv, so that rows about naming have something to collide with. Each "{M}" in the row's
// arguments becomes the media folder before the command runs in that folder through the shell. The
// test then checks the exit status and looks for the expected text in the first output line. Last,
// it runs the row's optional Check on the folder and the whole log.
const std::string kProgram = QV_CONVERT_PROGRAM;

// With no newline, find returns npos and substr keeps the whole text, so a one-line log is its own
// first line.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// ProbeEntry gives one codec type per line, and the newlines become spaces, so "video\naudio"
// reads "video audio".
std::string Streams(const std::string& file) {
  std::string kinds = ProbeEntry(file, "stream=codec_type");
  for (char& c : kinds)
    if (c == '\n') c = ' ';
  return kinds;
}

struct TRow {
  std::string Args;  // "{M}" is the media folder; run in a fresh folder
  int Status;
  std::string FirstLine;  // a part of the first line printed (standard output and error)
  // Takes the row's folder and the combined log; an empty function means the row has no further
  // check.
  std::function<void(const std::string& dir, const std::string& log)> Check;
};

TEST(ConvertCommandLine, TableOfCommandLines) {
  namespace fs = std::filesystem;
  // symlink_status does not follow links, so the seeded dangling.mkv counts as existing, where
  // plain fs::exists would follow it to a missing target and say false.
  const auto exists = [](const std::string& f) { return fs::exists(fs::symlink_status(f)); };
  // Status 2 marks a command line refused before any conversion, 1 an encoder or engine refusal
  // during the run, and 0 success.
  const std::vector<TRow> rows = {
      // Refused engine options stop the run before anything is converted.
      {"{M}/short.mp4 --set nosuchopt=1 -o o.mkv", 2,
       "quorvex-convert: --set: Unrecognized option \"nosuchopt\"",
       [&](const std::string& d, const std::string&) { EXPECT_FALSE(exists(d + "/o.mkv")); }},
      {"{M}/short.mp4 --loglevel quiet --set crf=abc -o o.mkv",
       2,
       "Invalid value \"abc\" for option \"crf\"",
       {}},
      {"{M}/short.mp4 {M}/tone.wav --set nosuchopt=1 -o newfolder", 2, "Unrecognized option",
       [&](const std::string& d, const std::string&) { EXPECT_FALSE(exists(d + "/newfolder")); }},
      // The format's encoder takes its private options without --vcodec.
      {"{M}/short.mp4 --loglevel quiet --set preset=bogus -o o.mkv",
       1,
       "invalid preset 'bogus'",
       {}},
      {"{M}/short.mp4 --set preset=ultrafast --set crf=30 -o o.mkv", 0, "",
       [](const std::string& d, const std::string&) {
         // No --vcodec is given, so h264 shows that preset and crf reached the encoder chosen for
         // .mkv.
         EXPECT_EQ(ProbeEntry(d + "/o.mkv", "stream=codec_name", "v:0"), "h264");
       }},
      // Codec names pick the library's preferred encoder.
      {"{M}/short.mp4 --vcodec h264 --acodec mp3 -o o.mkv", 0, "",
       [](const std::string& d, const std::string&) {
         EXPECT_EQ(ProbeEntry(d + "/o.mkv", "stream=codec_name"), "h264\nmp3");
       }},
      {"--list-encoders", 0, "encoder",
       [](const std::string&, const std::string& log) {
         EXPECT_NE(log.find("A  libmp3lame"), std::string::npos);
         EXPECT_NE(log.find("V  libx264"), std::string::npos);
       }},
      {"--list-formats", 0, "format",
       [](const std::string&, const std::string& log) {
         EXPECT_NE(log.find("matroska"), std::string::npos);
       }},
      // Sound containers get no video unless asked; --vn and --an.
      {"{M}/short.mp4 -o o.mp3", 0, "",
       [](const std::string& d, const std::string&) { EXPECT_EQ(Streams(d + "/o.mp3"), "audio"); }},
      {"{M}/short.mp4 --vn -o o.mkv", 0, "",
       [](const std::string& d, const std::string&) { EXPECT_EQ(Streams(d + "/o.mkv"), "audio"); }},
      {"{M}/short.mp4 --an --vcodec mpeg4 -o o.mkv", 0, "",
       [](const std::string& d, const std::string&) { EXPECT_EQ(Streams(d + "/o.mkv"), "video"); }},
      // Naming: a name without an extension is a folder; --skip-existing; a dangling link
      // counts as existing.
      {"{M}/short.mp4 --vcodec mpeg4 -o out", 0, "",
       [](const std::string& d, const std::string&) {
         EXPECT_EQ(Streams(d + "/out/short.mkv"), "video audio");
       }},
      {"{M}/short.mp4 {M}/tone.wav --skip-existing --vcodec mpeg4 -o .", 0,
       "short.mp4: skipped, its output exists",
       [](const std::string& d, const std::string&) {
         // A size of 1 byte means the seeded short.mkv was left as it was, while tone.wav still
         // converted beside it.
         EXPECT_EQ(fs::file_size(d + "/short.mkv"), 1u);
         EXPECT_EQ(Streams(d + "/tone.mkv"), "audio");
       }},
      {"{M}/short.mp4 --vcodec mpeg4 -o dangling.mkv", 0, "",
       [&](const std::string& d, const std::string&) {
         // The link itself counts as an existing output, so the new file takes the "(New_1)" name
         // rather than writing through the link.
         EXPECT_TRUE(exists(d + "/dangling(New_1).mkv"));
       }},
      {"--type 525 {M}/short.mp4 -o song.mp3", 0, "",
       [](const std::string& d, const std::string&) {
         EXPECT_EQ(Streams(d + "/song.mp3"), "audio");
       }},
      {"--type 525 {M}/short.mp4 --skip-existing -o short.mkv",
       0,
       "short.mp4: skipped, its output exists",
       {}},
      // The --type workflow: entries by value, cut in seconds, mistakes said once before
      // anything is made, the catalogue with its defaults.
      {"--type 4 --vb 768 --ab 128k --size 480x272 --fr 29.97 --ar 24000 --cut 0-1 {M}/clip.mp4 -o "
       "o.mp4",
       0, "",
       [](const std::string& d, const std::string&) {
         // Several entries come back one per line, width first, so 480x272 reads "480\n272".
         EXPECT_EQ(ProbeEntry(d + "/o.mp4", "stream=width,height", "v:0"), "480\n272");
         EXPECT_EQ(ProbeEntry(d + "/o.mp4", "stream=sample_rate", "a:0"), "24000");
         // The cut 0-1 should give about one second, within 0.15.
         EXPECT_NEAR(std::atof(ProbeEntry(d + "/o.mp4", "format=duration").c_str()), 1.0, 0.15);
       }},
      {"--type 4 --vb 999 {M}/short.mp4 {M}/tone.wav -o newdir", 2,
       "quorvex-convert: --vb: type 4 has no entry \"999\"; its entries (by caption or by value):",
       [&](const std::string& d, const std::string& log) {
         EXPECT_FALSE(exists(d + "/newdir"));
         EXPECT_NE(log.find("\"768 kbps(高质量)\""), std::string::npos);
         // Finding no "tone.wav" in the log shows the bad entry was reported once, before any
         // input was handled.
         EXPECT_EQ(log.find("tone.wav"), std::string::npos) << "said once, not for each input";
       }},
      {"--list-types", 0, "ASF WMV",
       [](const std::string&, const std::string& log) {
         EXPECT_NE(log.find("  525  .mp3     MP3音频格式\n                 audio: "),
                   std::string::npos)
             << log;
       }},
      {"--list-types --json", 0, "[", {}},
      {"--json", 2, "--json: only with --list-types", {}},
      // Conventions.
      {"--version", 0, "quorvex-convert ", {}},
      {"", 2, "usage: quorvex-convert", {}},
      {"--vcodec=mpeg4 --size=hd720 --duration=500ms --output=o.mkv -- {M}/short.mp4", 0, "",
       [](const std::string& d, const std::string&) {
         // The "name=value" forms are accepted, "--" ends the options before the input, and the
         // hd720 size gives 1280x720.
         EXPECT_EQ(ProbeEntry(d + "/o.mkv", "stream=width,height", "v:0"), "1280\n720");
       }},
      {"{M}/clip.mp4 --vcodec mpeg4 --start 2s -o o.mkv", 0, "",
       [](const std::string& d, const std::string&) {
         EXPECT_NEAR(std::atof(ProbeEntry(d + "/o.mkv", "format=duration").c_str()), 1.0, 0.2);
       }},
      {"--info {M}/clip.avi {M}/tone.wav", 0, "/clip.avi:",
       [](const std::string&, const std::string& log) {
         EXPECT_NE(log.find("/tone.wav:"), std::string::npos);
       }},
      {"{M}/short.mp4 --loglevel loud -o o.mkv",
       2,
       "quorvex-convert: --loglevel: quiet, panic, fatal, error, warning, info, verbose, debug or "
       "a number, not loud",
       {}},
      {"{M}/short.mp4 --start -1 -o o.mkv", 2, "quorvex-convert: --start: seconds", {}},
      {"{M}/short.mp4 --vcodec nosuchcodec -o o.mkv", 1, "Unknown encoder 'nosuchcodec'", {}},
  };
  int n = 0;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Args);
    // A folder of its own for each row keeps outputs and seeded files of one row from meeting the
    // next.
    const std::string dir = ScratchDir() + "/" + std::to_string(++n);
    fs::create_directories(dir);
    // The one-byte short.mkv lets the --skip-existing rows find an output that already exists.
    std::ofstream(dir + "/short.mkv") << "x";
    // The link points at "nowhere", which is never created, so the link stays dangling.
    fs::create_symlink(dir + "/nowhere", dir + "/dangling.mkv");
    std::string args = row.Args;
    for (std::size_t at; (at = args.find("{M}")) != std::string::npos;)
      args.replace(at, 3, MediaPath(""));
    int status = -1;
    // Standard error joins standard output so the first line can come from either stream, and
    // standard input is /dev/null so the program never waits on input.
    const std::string log =
        RunCommand("cd '" + dir + "' && '" + kProgram + "' " + args + " 2>&1 </dev/null", &status);
    EXPECT_EQ(status, row.Status) << log;
    // An empty expected text always matches, because find("") returns 0.
    EXPECT_NE(FirstLine(log).find(row.FirstLine), std::string::npos) << log;
    if (row.Check) row.Check(dir, log);
  }
}

}  // namespace
}  // namespace qv::test
