// quorvex-convert --type: the application's model chooses the records, entries are picked by
// caption, and an unavailable type is refused before any file exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ConvertArgs.h"
#include "TestSupport.h"

namespace qv::cli {
namespace {

using qv::test::MediaPath;
using qv::test::ProbeEntry;

const std::string kProgram = QV_CONVERT_PROGRAM;

std::string Convert(const std::string& program, const std::string& args, int* status) {
  return qv::test::RunCommand("'" + program + "' " + args + " 2>&1", status);
}

TEST(ConvertTypeArgs, CaptionsFiltersAndCut) {
  const TConvertArgs a = ParseConvertArgs(
      {"--type", "4", "a.avi", "--vc", "H264/AVC高清视频压缩器", "--vb", "1000 kbps(高质量)",
       "--ab", "128 kbps", "--ar", "44100", "--hflip", "--negate", "--cut", "00:01:00-00:02:30"});
  EXPECT_EQ(a.Type, 4);
  EXPECT_TRUE(a.Output.empty());
  ASSERT_EQ(a.Captions.size(), 4u);
  EXPECT_EQ(a.Captions[0].first, app::DialogList::VideoEncoder);
  EXPECT_EQ(a.Captions[1],
            std::make_pair(app::DialogList::VideoBitrate, std::string("1000 kbps(高质量)")));
  EXPECT_EQ(a.Captions[3], std::make_pair(app::DialogList::SampleRate, std::string("44100")));
  EXPECT_TRUE(a.HFlip && a.Negate && !a.VFlip && a.CutGiven);
  EXPECT_EQ(a.Cut, (std::array<std::string, 6>{"00", "01", "00", "00", "02", "30"}));
  EXPECT_TRUE(ParseConvertArgs({"--list-types"}).ListTypes);

  const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
      {{"--type", "4", "a", "--vcodec", "mpeg4"}, "--vcodec: not with --type"},
      {{"--type", "x", "a"}, "--type"},
      {{"--type", "4", "a", "--cut", "00:01:00"}, "--cut: HH:MM:SS-HH:MM:SS"},
      {{"--type", "4", "a", "--cut", "00:01-00:02:30:00"}, "--cut"},
      {{"a", "-o", "b", "--vc", "MPEG4 视频压缩器"}, "--vc: only with --type"},
      {{"a", "-o", "b", "--hflip"}, "only with --type"},
  };
  for (const auto& [args, reason] : refused) {
    try {
      ParseConvertArgs(args);
      ADD_FAILURE() << "accepted: " << reason;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
  }
}

TEST(ConvertTypeProgram, ATypeWithEntriesChosenByCaption) {
  const std::string out = qv::test::ScratchDir();
  int status = -1;
  // PSP: the remark-laden frame size and the encoder change rule's list both by caption.
  std::string log =
      Convert(kProgram,
              "--type 4 --vc 'H264/AVC高清视频压缩器' --fs '480*272  (PSP 3.03或更高固件版本适用)' "
              "--vflip --cut 00:00:01-00:00:02 '" +
                  MediaPath("clip.mp4") + "' -o '" + out + "'",
              &status);
  ASSERT_EQ(status, 0) << log;
  const std::string file = out + "/clip.mp4";
  EXPECT_EQ(ProbeEntry(file, "stream=codec_name", "v:0"), "h264");
  EXPECT_EQ(ProbeEntry(file, "stream=width", "v:0"), "480");
  EXPECT_EQ(ProbeEntry(file, "stream=height", "v:0"), "272");
  EXPECT_EQ(ProbeEntry(file, "stream=codec_name", "a:0"), "aac");
  EXPECT_NEAR(std::atof(ProbeEntry(file, "format=duration").c_str()), 1.0, 0.15);

  // Several inputs: the model's multi-file names (no "_PAL" then); a second input of the same
  // name gets the next new name.
  // The folder is created when missing.
  log = Convert(kProgram,
                "--type 21 '" + MediaPath("short.mp4") + "' '" + MediaPath("short.mp4") + "' -o '" +
                    out + "/new/sub'",
                &status);
  ASSERT_EQ(status, 0) << log;
  for (const char* name : {"short.mpg", "short(New_1).mpg"})
    EXPECT_EQ(ProbeEntry(out + "/new/sub/" + name, "stream=codec_name", "v:0"), "mpeg1video")
        << name;
  // One input and a file name: that file (an existing one gets a new name).
  log = Convert(kProgram, "--type 21 '" + MediaPath("short.mp4") + "' -o '" + file + "'", &status);
  EXPECT_EQ(status, 0) << log;
  EXPECT_EQ(ProbeEntry(out + "/clip(New_1).mp4", "stream=codec_name", "v:0"), "mpeg1video");

  // A cut past the end is refused with the dialog's own message.
  log = Convert(kProgram,
                "--type 4 --cut 00:00:01-00:00:09 '" + MediaPath("clip.mp4") + "' -o '" + out + "'",
                &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(log.find("截取时间设置错误，不允许停止时间大于时间长度！"), std::string::npos) << log;
  // A caption the type's list lacks names the list's entries.
  log = Convert(kProgram, "--type 4 --fs 640x480 '" + MediaPath("clip.mp4") + "' -o '" + out + "'",
                &status);
  EXPECT_EQ(status, 2) << "a usage mistake";
  EXPECT_NE(log.find("--fs: type 4 has no entry \"640x480\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"320*240 (PSP所有固件版本适用)\""), std::string::npos) << log;
}

TEST(ConvertTypeProgram, AmrIsListedAvailableAndConverts) {
  int status = -1;
  const std::string list = Convert(kProgram, "--list-types", &status);
  EXPECT_EQ(status, 0);
  // libopencore-amrnb writes AMR-NB, which Debian's FFmpeg cannot.
  EXPECT_NE(list.find("  209  .amr     AMR（手机）音频格式\n"), std::string::npos) << list;
  EXPECT_NE(list.find("   23  .asf     ASF视频格式\n"), std::string::npos) << list;

  const std::string out = qv::test::ScratchDir();
  const std::string log = Convert(
      kProgram, "--type 209 '" + MediaPath("short_tone.wav") + "' --ab 12.2 -o '" + out + "'",
      &status);
  EXPECT_EQ(status, 0) << log;
  const std::string file = out + "/short_tone.amr";
  EXPECT_EQ(ProbeEntry(file, "stream=codec_name", "a:0"), "amr_nb");
  EXPECT_EQ(ProbeEntry(file, "stream=sample_rate", "a:0"), "8000");
  EXPECT_EQ(ProbeEntry(file, "stream=channels", "a:0"), "1");
  // "#!AMR\n" and one second of 12.2 kbit/s frames (32 bytes per 20 ms).
  EXPECT_EQ(std::filesystem::file_size(file), 6u + 50u * 32u);
}

// Cover art is no video: sound with a cover converts to a video type and to a sound type,
// the cover kept where the container holds one; a sound container gets no video unless asked.
TEST(ConvertTypeProgram, CoverArtStaysACover) {
  const std::string out = qv::test::ScratchDir();
  for (const char* input : {"cover.mp3", "cover.m4a"}) {
    for (const auto& [type, ext] : {std::pair{"510", ".mp4"}, std::pair{"200", ".mp3"}}) {
      SCOPED_TRACE(std::string(input) + " type " + type);
      const std::string folder = out + "/" + input + "-" + type;
      int status = -1;
      const std::string log =
          Convert(kProgram,
                  std::string("--type ") + type + " '" + MediaPath(input) + "' -o '" + folder + "'",
                  &status);
      ASSERT_EQ(status, 0) << log;
      const std::string file = folder + "/cover" + ext;
      EXPECT_NEAR(std::atof(ProbeEntry(file, "stream=duration", "a:0").c_str()), 2.0, 0.1);
      EXPECT_EQ(ProbeEntry(file, "stream=codec_name", "v:0"), "png");
      EXPECT_EQ(ProbeEntry(file, "stream_disposition=attached_pic", "v:0"), "1");
    }
  }
  int status = -1;
  const std::string sound = out + "/sound.mp3";
  const std::string log =
      Convert(kProgram, "'" + MediaPath("clip.mp4") + "' -o '" + sound + "'", &status);
  ASSERT_EQ(status, 0) << log;
  EXPECT_EQ(ProbeEntry(sound, "stream=codec_name", "a:0"), "mp3");
  EXPECT_EQ(ProbeEntry(sound, "stream=codec_name", "v:0"), "");
}

// RealVideo 1.0 takes multiples of 16 only: a 360x288 source becomes 352x288, said in the log.
TEST(ConvertTypeProgram, ASizeTheEncoderRefusesIsRounded) {
  const std::string out = qv::test::ScratchDir();
  int status = -1;
  const std::string log =
      Convert(kProgram, "--type 15 '" + MediaPath("pal360.mp4") + "' -o '" + out + "'", &status);
  ASSERT_EQ(status, 0) << log;
  EXPECT_NE(log.find("does not take 360x288 pictures: encoding 352x288"), std::string::npos) << log;
  const std::string file = out + "/pal360.rm";
  EXPECT_EQ(ProbeEntry(file, "stream=codec_name", "v:0"), "rv10");
  EXPECT_EQ(
      ProbeEntry(file, "stream=width", "v:0") + "x" + ProbeEntry(file, "stream=height", "v:0"),
      "352x288");
  EXPECT_NEAR(std::atof(ProbeEntry(file, "format=duration").c_str()), 1.0, 0.15);
}

TEST(ConvertTypeProgram, WithoutAFolderOutputsGoToTheStoredOutPath) {
  // A copy of the program in a folder of its own, so that its system.ini is this test's.
  const std::string scratch = qv::test::ScratchDir();
  const std::string program = scratch + "/bin/quorvex-convert";
  std::filesystem::create_directories(scratch + "/bin");
  std::filesystem::copy_file(kProgram, program);
  int status = -1;
  std::string log = Convert("env' HOME='" + scratch + "' '" + program,
                            "--type 202 '" + MediaPath("short_tone.wav") + "'", &status);
  ASSERT_EQ(status, 0) << log;
  EXPECT_EQ(ProbeEntry(scratch + "/Video_Directory/short_tone.wav", "stream=codec_name", "a:0"),
            "pcm_s16le");
  std::ifstream ini(scratch + "/bin/system.ini");
  std::stringstream text;
  text << ini.rdbuf();
  EXPECT_NE(text.str().find(scratch + "/Video_Directory"), std::string::npos) << text.str();

  // A stored folder is used as it is.
  std::ofstream(scratch + "/bin/system.ini") << "[OutPath]\nOutPath=" << scratch << "/stored\n";
  log = Convert("env' HOME='" + scratch + "' '" + program,
                "--type 200 '" + MediaPath("short_tone.wav") + "'", &status);
  ASSERT_EQ(status, 0) << log;
  EXPECT_EQ(ProbeEntry(scratch + "/stored/short_tone.mp3", "stream=codec_name", "a:0"), "mp3");
}

}  // namespace
}  // namespace qv::cli
