// Whole conversions of the generated media, each output checked by ffprobe or by decoding.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

#include "TestSupport.h"
#include "TranscodeFixture.h"
#include "runtime/LibraryEntries.h"
#include "runtime/StringFormat.h"

namespace qv::test {
namespace {

struct TConversion {
  const char* Input;
  const char* Output;
  TOptions Options;
  const char* Format;  // ffprobe's format name
  const char* Video;   // ffprobe codec name of the first video stream, "" none
  const char* Audio;   // of the first audio stream, "" none
  const char* Tag;     // video codec tag, "" unchecked
};

TEST_F(TranscodeTest, ConversionsGiveTheAskedStreams) {
  const TConversion cases[] = {
      {"clip.avi",
       "out.mp4",
       {{"vcodec", "libx264"}, {"acodec", "aac"}, {"b", "400k"}},
       "mov,mp4,m4a,3gp,3g2,mj2",
       "h264",
       "aac",
       ""},
      {"clip.mp4",
       "out.avi",
       {{"vcodec", "mpeg4"}, {"vtag", "DX50"}, {"acodec", "libmp3lame"}},
       "avi",
       "mpeg4",
       "mp3",
       "DX50"},
      // MPEG-1 program stream: the format the name gives, with its default codecs.
      {"clip.avi", "out.mpg", {}, "mpeg", "mpeg1video", "mp2", ""},
      {"clip.avi",
       "out.wmv",
       {{"vcodec", "wmv2"}, {"acodec", "wmav2"}},
       "asf",
       "wmv2",
       "wmav2",
       ""},
      {"clip.mp4", "out.flv", {{"s", "160x120"}}, "flv", "flv1", "mp3", ""},
      {"clip.avi",
       "out.mkv",
       {{"ar", "48000"}, {"ac", "1"}},
       "matroska,webm",
       "h264",
       "vorbis",
       ""},
      {"tone.wav", "out.mp3", {}, "mp3", "", "mp3", ""},
      {"tone.mp3", "out.wav", {}, "wav", "", "pcm_s16le", ""},
      {"clip.mp4", "out.flac", {}, "flac", "", "flac", ""},
  };
  for (const TConversion& c : cases) {
    SCOPED_TRACE(c.Output);
    job = std::make_unique<TCustomFFmpeg>(20);
    job->ResetOptions();
    terminations = 0;
    const std::string out = Convert(c.Input, c.Output, c.Options);
    EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
    EXPECT_FALSE(job->ErrorOccurred()) << job->ErrorMessage();
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(ProbeEntry(out, "format=format_name"), c.Format);
    EXPECT_EQ(ProbeEntry(out, "stream=codec_name", "v:0"), c.Video);
    EXPECT_EQ(ProbeEntry(out, "stream=codec_name", "a:0"), c.Audio);
    if (*c.Tag != 0) {
      EXPECT_EQ(ProbeEntry(out, "stream=codec_tag_string", "v:0"), c.Tag);
    }
    // The whole three seconds arrive, decodable to the end.
    EXPECT_NEAR(Seconds(ProbeEntry(out, "format=duration")), 3.0, 0.25);
    int exitCode = -1;
    RunCommand("ffmpeg -v error -xerror -i '" + out + "' -f null - 2>&1", &exitCode);
    EXPECT_EQ(exitCode, 0);
  }
}

TEST_F(TranscodeTest, StreamCopyKeepsThePackets) {
  const std::string out = Convert("clip.mp4", "copy.mkv", {{"vcodec", "copy"}, {"acodec", "copy"}});
  EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
  EXPECT_EQ(ProbeEntry(out, "stream=codec_name", "v:0"), "h264");
  EXPECT_EQ(ProbeEntry(out, "stream=codec_name", "a:0"), "aac");
  EXPECT_NEAR(Seconds(ProbeEntry(out, "format=duration")), 3.0, 0.1);
  const std::string frames = RunCommand(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=nb_read_frames -of csv=p=0 '" +
      out + "'");
  EXPECT_EQ(std::atoi(frames.c_str()), 75);
}

TEST_F(TranscodeTest, CopiedAudioRefusesAVolume) {
  Convert("clip.mp4", "copy.mkv", {{"vcodec", "copy"}, {"acodec", "copy"}, {"vol", "512"}});
  EXPECT_TRUE(job->ErrorOccurred());
  EXPECT_EQ(job->ErrorMessage(), "-acodec copy and -vol are incompatible (frames are not decoded)");
  EXPECT_FALSE(job->Finished());
  EXPECT_EQ(terminations, 1);
}

TEST_F(TranscodeTest, StartAndRecordingTimeCutOneSecond) {
  const std::string out =
      Convert("clip.avi", "cut.avi", {{"t", "1"}, {"vcodec", "mpeg4"}}, {{"ss", "1"}});
  EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
  const std::string frames = RunCommand(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=nb_read_frames -of csv=p=0 '" +
      out + "'");
  EXPECT_NEAR(std::atoi(frames.c_str()), 25, 1);
  EXPECT_NEAR(Seconds(ProbeEntry(out, "format=duration")), 1.0, 0.1);
  // The first picture is the one at one second of the source: testsrc2 draws its clock.
  EXPECT_NEAR(Seconds(ProbeEntry(out, "stream=start_time", "v:0")), 0.0, 0.04);
}

// Every 16-bit sample is doubled and clipped, also from a decoder that gives floats.
TEST_F(TranscodeTest, VolumeDoublesSamplesWithClipping) {
  for (const char* input : {"loud.wav", "tone.mp3"}) {
    SCOPED_TRACE(input);
    job = std::make_unique<TCustomFFmpeg>(20);
    job->ResetOptions();
    const std::string out = Convert(input, "doubled.wav", {{"vol", "512"}});
    EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
    const std::string dir = out.substr(0, out.rfind('/'));
    const std::string in = dir + "/in.raw", doubled = dir + "/out.raw";
    RunCommand("ffmpeg -v error -i '" + MediaPath(input) + "' -f s16le '" + in + "'");
    RunCommand("ffmpeg -v error -i '" + out + "' -f s16le '" + doubled + "'");
    auto read = [](const std::string& file) {
      std::ifstream f(file, std::ios::binary);
      std::vector<std::int16_t> samples;
      std::int16_t v = 0;
      while (f.read(reinterpret_cast<char*>(&v), sizeof v)) samples.push_back(v);
      return samples;
    };
    const auto a = read(in), b = read(doubled);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 40000u);
    int clipped = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const int expected = std::clamp((a[i] * 512 + 128) >> 8, -32768, 32767);
      ASSERT_EQ(b[i], expected) << "sample " << i;
      clipped += expected == 32767 || expected == -32768;
    }
    if (std::string(input) == "loud.wav") {
      EXPECT_GT(clipped, 1000);
    }
  }
}

// The source gives 10 pictures a second for one second, then 50: a 25-picture output
// repeats pictures in the first second and drops every other one in the second.
TEST_F(TranscodeTest, ConstantRateOutputDuplicatesAndDrops) {
  const std::string out = Convert("vfr.mkv", "cfr.avi", {{"vcodec", "mpeg4"}, {"r", "25"}});
  EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
  const std::string frames = RunCommand(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=nb_read_frames -of csv=p=0 '" +
      out + "'");
  EXPECT_NEAR(std::atoi(frames.c_str()), 50, 1);
  ASSERT_TRUE(Logged(llVerbose, " dup=")) << "the final report names duplicates and drops";
  int dup = -1, drop = -1;
  const std::string line = LastLine(llVerbose, " dup=");
  ASSERT_EQ(std::sscanf(line.substr(line.find(" dup=")).c_str(), " dup=%d drop=%d", &dup, &drop), 2)
      << line;
  EXPECT_NEAR(dup, 15, 2);
  EXPECT_NEAR(drop, 25, 2);
}

// Two inputs into one output: the second half starts where the first ends and the frame
// numbers go on.
TEST_F(TranscodeTest, JoinContinuesTheFirstInput) {
  ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.avi"))) << job->LastError();
  ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.flv"))) << job->LastError();
  const std::string out = ScratchDir() + "/joined.mp4";
  job->ParseOption("vcodec", "libx264");
  ASSERT_EQ(job->OpenOutputFile(out, true), 2) << job->LastError();
  std::vector<int> frameNumbers;
  job->ProgressInterval = 0;
  job->DoProgress = [&](TCustomFFmpeg*, const TProgressInfo& info) {
    frameNumbers.push_back(info.FrameNumber);
  };
  Run();
  EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
  EXPECT_NEAR(Seconds(ProbeEntry(out, "format=duration")), 6.0, 0.2);
  const std::string times = RunCommand(
      "ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of "
      "csv=p=0 '" +
      out + "'");
  std::vector<double> pts;
  for (const char* p = times.c_str(); *p != 0;) {
    char* end = nullptr;
    pts.push_back(std::strtod(p, &end));
    if (end == p) break;
    p = end;
    while (*p == '\n' || *p == ',') ++p;
  }
  ASSERT_NEAR(static_cast<double>(pts.size()), 150.0, 2.0);
  for (std::size_t i = 1; i < pts.size(); ++i)
    EXPECT_LT(pts[i] - pts[i - 1], 0.081) << "gap at " << pts[i];
  ASSERT_FALSE(frameNumbers.empty());
  EXPECT_TRUE(std::is_sorted(frameNumbers.begin(), frameNumbers.end()));
  EXPECT_NEAR(frameNumbers.back(), 150, 2);
}

// A joined output takes a slot per input: a job with room for two files joins two inputs.
TEST_F(TranscodeTest, JoinNeedsASlotPerInput) {
  job = std::make_unique<TCustomFFmpeg>(2);
  job->ResetOptions();
  ASSERT_TRUE(job->OpenInputFile(MediaPath("short.mp4"))) << job->LastError();
  ASSERT_TRUE(job->OpenInputFile(MediaPath("short.mp4"))) << job->LastError();
  const std::string out = ScratchDir() + "/joined.mkv";
  job->ParseOption("vcodec", "mpeg4");
  ASSERT_EQ(job->OpenOutputFile(out, true), 2) << job->LastError();
  Run();
  EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
  EXPECT_NEAR(Seconds(ProbeEntry(out, "format=duration")), 2.0, 0.2);

  // Beside another output there is no room: refused, and the other output still converts.
  job = std::make_unique<TCustomFFmpeg>(2);
  job->ResetOptions();
  ASSERT_TRUE(job->OpenInputFile(MediaPath("short.mp4"))) << job->LastError();
  ASSERT_TRUE(job->OpenInputFile(MediaPath("short.mp4"))) << job->LastError();
  const std::string single = ScratchDir() + "/single.mkv";
  ASSERT_EQ(job->OpenOutputFile(single, false), 1) << job->LastError();
  EXPECT_EQ(job->OpenOutputFile(out, true), -1);
  EXPECT_EQ(job->LastError(), "Cannot join 2 input files: max output files 2 reached");
  Run();
  EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
  EXPECT_NEAR(Seconds(ProbeEntry(single, "format=duration")), 1.0, 0.2);
}

TEST_F(TranscodeTest, StoppedRunLeavesAPlayableFile) {
  ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.avi")));
  const std::string out = ScratchDir() + "/stopped.mp4";
  job->ParseOption("vcodec", "libx264");
  ASSERT_GT(job->OpenOutputFile(out, false), 0);
  job->ProgressInterval = 0;
  job->DoProgress = [](TCustomFFmpeg* sender, const TProgressInfo& info) {
    if (info.OutputTime >= 1000000) sender->Stop();
  };
  Run();
  EXPECT_FALSE(job->Finished());
  EXPECT_FALSE(job->ErrorOccurred()) << job->ErrorMessage();
  EXPECT_EQ(terminations, 1);
  const double duration = Seconds(ProbeEntry(out, "format=duration"));
  EXPECT_GT(duration, 0.9);
  EXPECT_LT(duration, 2.5);
  int exitCode = -1;
  RunCommand("ffmpeg -v error -xerror -i '" + out + "' -f null - 2>&1", &exitCode);
  EXPECT_EQ(exitCode, 0);
}

TEST_F(TranscodeTest, InputWithoutOutputEndsWithItsMessage) {
  ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.avi")));
  Run();
  EXPECT_TRUE(job->ErrorOccurred());
  EXPECT_EQ(job->ErrorMessage(), "At least one output file must be specified");
  EXPECT_FALSE(job->Finished());
  EXPECT_EQ(terminations, 1);
}

// Bad inputs end cleanly: with an error, or with what could be read.
TEST_F(TranscodeTest, DamagedInputsEndCleanly) {
  for (const char* name : {"truncated.avi", "corrupt.avi"}) {
    SCOPED_TRACE(name);
    job = std::make_unique<TCustomFFmpeg>(20);
    job->ResetOptions();
    terminations = 0;
    const std::string out = Convert(name, "out.mkv", {{"vcodec", "mpeg4"}});
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(job->Finished() || job->ErrorOccurred());
    if (job->Finished()) {
      int exitCode = -1;
      RunCommand("ffmpeg -v error -i '" + out + "' -f null - 2>&1", &exitCode);
      EXPECT_EQ(exitCode, 0);
    }
  }
  job = std::make_unique<TCustomFFmpeg>(20);
  job->ResetOptions();
  EXPECT_FALSE(job->OpenInputFile(MediaPath("random.bin")));
  EXPECT_FALSE(job->LastError().empty());
}

TEST_F(TranscodeTest, ProgressComesAtIntervalsAndOnceAtTheEnd) {
  struct TReport {
    int Input;
    std::int64_t Time, Wall;
    double Speed;
  };
  std::vector<TReport> reports;
  const std::int64_t start = lib::av_gettime();
  job->ProgressInterval = 100000;
  job->DoProgress = [&](TCustomFFmpeg*, const TProgressInfo& info) {
    EXPECT_EQ(info.TotalDuration, job->TotalDuration());
    reports.push_back({info.InputIndex, info.OutputTime, lib::av_gettime() - start, info.Speed});
  };
  Convert("clip.avi", "progress.mp4", {{"vcodec", "libx264"}});
  EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
  ASSERT_GE(reports.size(), 2u);
  EXPECT_GE(reports.front().Wall, 100000);
  EXPECT_GT(reports.front().Time, 0);
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].Time, reports[i - 1].Time);
  for (std::size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_EQ(reports[i].Input, 0);
  EXPECT_EQ(reports.back().Input, -1);
  EXPECT_NEAR(static_cast<double>(reports.back().Time), 3e6, 1.5e5);
  // The speed is the output time over the wall time of the run's loop, which began after
  // this test's clock did.
  const TReport& end = reports.back();
  EXPECT_GE(end.Speed, static_cast<double>(end.Time) / static_cast<double>(end.Wall));
  EXPECT_TRUE(Logged(llVerbose, "video:"));
}

// With an output start the total is what remains after it: the last report reaches it.
TEST_F(TranscodeTest, ProgressWithAStartTimeReachesTheTotal) {
  std::int64_t time = -1, total = -1;
  job->DoProgress = [&](TCustomFFmpeg*, const TProgressInfo& info) {
    time = info.OutputTime;
    total = info.TotalDuration;
  };
  Convert("clip.avi", "late.avi", {{"vcodec", "mpeg4"}, {"ss", "2"}});
  EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
  EXPECT_NEAR(static_cast<double>(total), 1e6, 1e5);
  EXPECT_NEAR(static_cast<double>(time), static_cast<double>(total), 1e5);
}

// An audio-only job reports no frames and no quantiser.
TEST_F(TranscodeTest, AudioOnlyProgressHasNoFrames) {
  std::vector<int> frames;
  std::vector<float> quantizers;
  job->DoProgress = [&](TCustomFFmpeg*, const TProgressInfo& info) {
    frames.push_back(info.FrameNumber);
    frames.push_back(info.FramesPerSecond);
    quantizers.push_back(info.Quantizer);
  };
  Convert("tone.wav", "tone.mp3", {});
  ASSERT_FALSE(frames.empty());
  for (int f : frames) EXPECT_EQ(f, -1);
  for (float q : quantizers) EXPECT_EQ(q, -1.0f);
}

// Muxers that reopen their output by name (a second pass to move the index forward, one file
// per picture) reach files whose names the C locale cannot represent.
TEST_F(TranscodeTest, MuxersReopenUnicodeNames) {
  ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.mp4")));
  const std::string dir = ScratchDir();
  const std::string movie = dir + "/视频 测.mp4";
  job->ParseOption("f", "mp4");  // muxer options are kept for the muxer named
  job->ParseOption("movflags", "+faststart");
  ASSERT_GT(job->OpenOutputFile(movie, false), 0) << job->LastError();
  Run();
  ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
  std::ifstream f(movie, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_NE(bytes.find("moov"), std::string::npos);
  EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
  EXPECT_NEAR(Seconds(ProbeEntry(movie, "format=duration")), 3.0, 0.1);

  job = std::make_unique<TCustomFFmpeg>(20);
  job->ResetOptions();
  ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.mp4")));
  job->ParseOption("vcodec", "png");
  job->ParseOption("vframes", "3");
  ASSERT_GT(job->OpenOutputFile(dir + "/图片%03d.png", false), 0) << job->LastError();
  Run();
  ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
  for (const char* name : {"/图片001.png", "/图片002.png", "/图片003.png"})
    EXPECT_EQ(ProbeEntry(dir + name, "stream=codec_name", "v:0"), "png") << name;
  EXPECT_EQ(ProbeEntry(dir + "/图片004.png", "stream=codec_name", "v:0"), "");
}

// An image name without a number is one picture: the first, and the run finishes.
TEST_F(TranscodeTest, ASingleImageNameGetsTheFirstPicture) {
  for (const char* name : {"still.png", "still.jpg"}) {
    SCOPED_TRACE(name);
    NewJob();
    const std::string out = Convert("clip.avi", name, {});
    EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
    EXPECT_FALSE(job->ErrorOccurred()) << job->ErrorMessage();
    EXPECT_EQ(ProbeEntry(out, "stream=width", "v:0"), "320");
    EXPECT_EQ(CountedFrames(out), 1);
  }
}

// The first pass writes the statistics file the second reads; the video statistics file
// gets one line per encoded picture.
TEST_F(TranscodeTest, TwoPassesAndVideoStatistics) {
  const std::string dir = ScratchDir();
  const std::string prefix = dir + "/stats", vstats = dir + "/vstats.log";
  for (const char* pass : {"1", "2"}) {
    SCOPED_TRACE(pass);
    job = std::make_unique<TCustomFFmpeg>(20);
    job->ResetOptions();
    ASSERT_TRUE(job->OpenInputFile(MediaPath("clip.avi")));
    for (const auto& [name, value] : TOptions{{"vcodec", "mpeg4"},
                                              {"b", "300k"},
                                              {"pass", pass},
                                              {"passlogfile", prefix.c_str()},
                                              {"vstats_file", vstats.c_str()},
                                              {"psnr", "1"}})
      job->ParseOption(name, value);
    const std::string out = dir + "/pass" + pass + ".avi";
    ASSERT_GT(job->OpenOutputFile(out, false), 0) << job->LastError();
    Run();
    ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
    EXPECT_EQ(ProbeEntry(out, "stream=codec_name", "v:0"), "mpeg4");
  }
  std::ifstream log(prefix + "-0.log");
  const std::string stats((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_GT(stats.size(), 1000u);
  std::ifstream lines(vstats);
  int count = 0;
  std::string line, last;
  while (std::getline(lines, line)) ++count, last = line;
  EXPECT_EQ(count, 75);
  EXPECT_EQ(last.rfind("frame=    75 q= ", 0), 0u) << last;
  EXPECT_NE(last.find("PSNR= "), std::string::npos) << last;
  EXPECT_NE(last.find(" type= "), std::string::npos) << last;
}

// A second pass below what the first pass counted is refused before the encoder opens (the
// library would crash the process): clearly below the bound, and on still pictures, where
// only a trial open in a child process tells.
TEST_F(TranscodeTest, TooLowSecondPassBitRateIsRefused) {
  const std::string dir = ScratchDir();
  const std::string still = dir + "/bars.avi";
  int exitCode = -1;
  RunCommand(
      "ffmpeg -nostdin -v error -f lavfi -i smptebars=size=320x240:rate=25:duration=2 -c:v mpeg4 "
      "-q:v 3 '" +
          still + "' 2>&1",
      &exitCode);
  ASSERT_EQ(exitCode, 0);
  for (const auto& [input, expected] : {std::pair{MediaPath("clip.avi"), "it needs at least"},
                                        std::pair{still, "too low for the second pass"}}) {
    SCOPED_TRACE(input);
    const std::string prefix = dir + "/stats";
    for (const auto& [pass, rate] : {std::pair{"1", "300k"}, std::pair{"2", "60k"}}) {
      NewJob();
      ASSERT_TRUE(job->OpenInputFile(input));
      for (const auto& [name, value] : TOptions{{"vcodec", "mpeg4"},
                                                {"b", rate},
                                                {"pass", pass},
                                                {"passlogfile", prefix.c_str()},
                                                {"an", "1"}})
        job->ParseOption(name, value);
      ASSERT_GT(job->OpenOutputFile(dir + "/pass" + pass + ".avi", false), 0) << job->LastError();
      Run();
      EXPECT_EQ(terminations, 1);
    }
    EXPECT_TRUE(job->ErrorOccurred());
    EXPECT_FALSE(job->Finished());
    EXPECT_NE(job->ErrorMessage().find(expected), std::string::npos) << job->ErrorMessage();
  }
}

// A transport stream with two programs: the chosen program's streams are converted, and
// without a choice the largest picture is the source (the container counts no frames).
TEST_F(TranscodeTest, ProgramIdChoosesItsStreams) {
  const struct {
    const char* Program;
    const char* Size;
    const char* SampleRate;
  } cases[] = {{"2", "96x64", "48000"}, {"1", "160x120", "44100"}, {nullptr, "160x120", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Program != nullptr ? c.Program : "none");
    NewJob();
    TOptions input;
    if (c.Program != nullptr) input.emplace_back("programid", c.Program);
    const std::string out =
        Convert("programs.ts", "program.mkv", {{"vcodec", "mpeg4"}, {"acodec", "mp2"}}, input);
    ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
    EXPECT_EQ(
        ProbeEntry(out, "stream=width", "v:0") + "x" + ProbeEntry(out, "stream=height", "v:0"),
        c.Size);
    if (c.SampleRate != nullptr) {
      EXPECT_EQ(ProbeEntry(out, "stream=sample_rate", "a:0"), c.SampleRate);
    }
    EXPECT_NEAR(Seconds(ProbeEntry(out, "format=duration")), 1.0, 0.15);
  }
}

// With audio sync the output keeps the input's clock: a stream whose timestamps jump ahead
// gets silence, the audio stays as long as the video.
TEST_F(TranscodeTest, AudioSyncFillsAGapWithSilence) {
  const std::string out = Convert("gap.mkv", "gap.mp4", {{"vcodec", "libx264"}, {"async", "1"}});
  EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
  EXPECT_NEAR(Seconds(ProbeEntry(out, "stream=duration", "a:0")), 3.0, 0.1);
  EXPECT_NEAR(Seconds(ProbeEntry(out, "stream=duration", "v:0")), 3.0, 0.1);
}

// Text subtitles are decoded and encoded again with their display times.
TEST_F(TranscodeTest, SubtitlesKeepTheirTimes) {
  const std::string out = Convert("subtitled.mkv", "subtitled.mkv", {{"vcodec", "mpeg4"}});
  EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
  EXPECT_EQ(ProbeEntry(out, "stream=codec_name", "s:0"), "ass");
  const std::string srt = RunCommand("ffmpeg -v error -i '" + out + "' -map 0:s -f srt -");
  EXPECT_NE(srt.find("00:00:00,500 --> 00:00:01,500\nHello"), std::string::npos) << srt;
  EXPECT_NE(srt.find("00:00:02,000 --> 00:00:02,800\nWorld"), std::string::npos) << srt;

  // From one second on, the cue moves with the pictures; the one before is gone.
  NewJob();
  const std::string late = Convert("subtitled.mkv", "late.mkv", {{"vcodec", "mpeg4"}, {"ss", "1"}});
  EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
  EXPECT_NEAR(Seconds(ProbeEntry(late, "stream=start_time", "v:0")), 0.0, 0.05);
  const std::string shifted = RunCommand("ffmpeg -v error -i '" + late + "' -map 0:s -f srt -");
  EXPECT_NE(shifted.find("00:00:01,000 --> 00:00:01,800\nWorld"), std::string::npos) << shifted;
  EXPECT_EQ(shifted.find("Hello"), std::string::npos) << shifted;
}

// Pictures are cropped and scaled, or pass the filter graph, before they are encoded; the
// graph gives back what it holds at the end.
TEST_F(TranscodeTest, CroppedScaledAndFilteredPictures) {
  const struct {
    TOptions Options;
    const char* Size;
  } cases[] = {
      {{{"croptop", "40"}, {"cropbottom", "40"}, {"vcodec", "mpeg4"}}, "320x160"},
      {{{"croptop", "40"}, {"cropbottom", "40"}, {"s", "160x80"}, {"vcodec", "mpeg4"}}, "160x80"},
      {{{"vf", "hflip"}, {"s", "176x144"}, {"vcodec", "mpeg4"}}, "176x144"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Size);
    job = std::make_unique<TCustomFFmpeg>(20);
    job->ResetOptions();
    const std::string out = Convert("clip.avi", "pictures.avi", c.Options);
    ASSERT_TRUE(job->Finished()) << job->ErrorMessage();
    const std::string size =
        ProbeEntry(out, "stream=width", "v:0") + "x" + ProbeEntry(out, "stream=height", "v:0");
    EXPECT_EQ(size, c.Size);
    const std::string frames = RunCommand(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=nb_read_frames -of csv=p=0 '" +
        out + "'");
    EXPECT_EQ(std::atoi(frames.c_str()), 75);
  }
}

// Limits end the loop normally: a picture maximum of 0 encodes nothing and reports nothing,
// a file-size limit stops reading once the output has reached it.
TEST_F(TranscodeTest, LimitsEndTheRun) {
  int reports = 0;
  job->DoProgress = [&](TCustomFFmpeg*, const TProgressInfo&) { ++reports; };
  // Nothing asked for is nothing made: not a success.
  Convert("clip.avi", "none.avi", {{"vframes", "0"}, {"vcodec", "mpeg4"}});
  EXPECT_TRUE(job->ErrorOccurred());
  EXPECT_EQ(
      job->ErrorMessage().rfind("Output file #0 is empty, nothing was encoded for stream #0.0", 0),
      0u)
      << job->ErrorMessage();
  EXPECT_EQ(reports, 0);

  job = std::make_unique<TCustomFFmpeg>(20);
  job->ResetOptions();
  const std::string out =
      Convert("clip.avi", "limited.avi", {{"fs", "60000"}, {"vcodec", "mpeg4"}});
  EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
  const double duration = Seconds(ProbeEntry(out, "format=duration"));
  EXPECT_GT(duration, 0.2);
  EXPECT_LT(duration, 2.9);
}

// Bitstream filters rewrite packets on their way to the file: H.264 from MP4, copied into
// AVI (which stores packets as they come), gets start codes instead of length prefixes; a
// filter for another codec stops the run at its start.
TEST_F(TranscodeTest, BitstreamFiltersRewritePackets) {
  const std::string out =
      Convert("clip.mp4", "annexb.avi",
              {{"vcodec", "copy"}, {"vbsf", "h264_mp4toannexb"}, {"acodec", "copy"}});
  EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
  const std::string first = RunCommand(
      "ffprobe -v error -select_streams v:0 -read_intervals %+#1 -show_packets "
      "-show_data '" +
      out + "'");
  EXPECT_NE(first.find("00000000: 0000 0001 "), std::string::npos) << first;
  const std::string frames = RunCommand(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=nb_read_frames -of csv=p=0 '" +
      out + "'");
  EXPECT_EQ(std::atoi(frames.c_str()), 75);

  job = std::make_unique<TCustomFFmpeg>(20);
  job->ResetOptions();
  terminations = 0;
  Convert("clip.mp4", "refused.avi", {{"vcodec", "copy"}, {"vbsf", "hevc_mp4toannexb"}});
  EXPECT_TRUE(job->ErrorOccurred());
  EXPECT_EQ(job->ErrorMessage().rfind("Error initializing bitstream filter: hevc_mp4toannexb", 0),
            0u)
      << job->ErrorMessage();
  EXPECT_EQ(terminations, 1);
}

// A timestamp jump in a format that allows them moves the input's offset: the second half
// follows the first instead of overwriting it.
TEST_F(TranscodeTest, TimestampDiscontinuityContinuesTheOutput) {
  const std::string out = Convert("twice.ts", "twice.mp4", {{"vcodec", "libx264"}});
  EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
  EXPECT_NEAR(Seconds(ProbeEntry(out, "stream=duration", "v:0")), 6.0, 0.15);
  EXPECT_NEAR(Seconds(ProbeEntry(out, "stream=duration", "a:0")), 6.0, 0.15);
}

// Stream maps name the sources in the order of the output's streams (video first); a
// metadata map copies the input's tags; a map to a stream of another type stops the run.
TEST_F(TranscodeTest, StreamAndMetadataMaps) {
  const std::string out =
      Convert("clip.mkv", "mapped.mkv",
              {{"map", "0:0"}, {"map", "0:1"}, {"map_meta_data", "0:0"}, {"vcodec", "mpeg4"}});
  EXPECT_TRUE(job->Finished()) << job->ErrorMessage();
  EXPECT_EQ(ProbeEntry(out, "format_tags=title"), "Quorvex clip");
  EXPECT_EQ(ProbeEntry(out, "stream=codec_type", "0"), "video");

  job = std::make_unique<TCustomFFmpeg>(20);
  job->ResetOptions();
  Convert("clip.mkv", "mismatch.mkv", {{"map", "0:1"}, {"map", "0:1"}});
  EXPECT_TRUE(job->ErrorOccurred());
  EXPECT_EQ(job->ErrorMessage(), "Codec type mismatch for mapping #0.1 (Audio) -> #0.0 (Video)");
}

}  // namespace
}  // namespace qv::test
