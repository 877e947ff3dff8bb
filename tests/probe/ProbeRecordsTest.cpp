// The records of the container and of its audio and video streams.
#include <cmath>

#include "ProbeFixture.h"
#include "runtime/LibraryEntries.h"

namespace qv {
namespace {

using test::MediaPath;
using test::ProbeEntry;

class ProbeRecordsTest : public test::ProbeFixture {};

// A reset record has empty strings and -1 in its numbers. StartTime is compared against a
// default-built record instead of a literal.
void ExpectReset(const TAudioStreamInfo& info) {
  const TAudioStreamInfo reset;
  EXPECT_EQ(info.Language, "");
  EXPECT_EQ(info.Codec, "");
  EXPECT_EQ(info.StartTime, reset.StartTime);
  EXPECT_EQ(info.StartTimeUS, -1);
  EXPECT_EQ(info.Duration, -1);
  EXPECT_EQ(info.DurationUS, -1);
  EXPECT_EQ(info.BitRate, -1);
  EXPECT_EQ(info.Channels, -1);
  EXPECT_EQ(info.SampleRate, -1);
  EXPECT_EQ(info.SampleFormat, -1);
}

// This is the video twin of the check above. DisplayAspect resets to -1.0f.
void ExpectReset(const TVideoStreamInfo& info) {
  EXPECT_EQ(info.Language, "");
  EXPECT_EQ(info.Codec, "");
  EXPECT_EQ(info.StartTime, -1);
  EXPECT_EQ(info.StartTimeUS, -1);
  EXPECT_EQ(info.Duration, -1);
  EXPECT_EQ(info.DurationUS, -1);
  EXPECT_EQ(info.BitRate, -1);
  EXPECT_EQ(info.Width, -1);
  EXPECT_EQ(info.Height, -1);
  EXPECT_EQ(info.DisplayAspect, -1.0f);
  EXPECT_EQ(info.PixelFormat, -1);
  EXPECT_EQ(info.FrameRateNum, -1);
  EXPECT_EQ(info.FrameRateDen, -1);
}

// The duration_ts and bit_rate values come from ffprobe, so the test does not hard-code
// container-dependent numbers.
TEST_F(ProbeRecordsTest, StreamRecordsOfAnMp4) {
  const std::string path = MediaPath("clip.mp4");
  ASSERT_TRUE(probe.LoadFile(path)) << probe.LastError();

  TVideoStreamInfo video;
  video.Width = 7;  // the getter resets what it is given
  // Index -1 picks the first stream of the asked kind.
  probe.GetVideoStreamInfo(-1, video);
  EXPECT_EQ(video.Codec, "h264(H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10)");
  EXPECT_EQ(video.Language, "und");
  EXPECT_EQ(video.Width, 320);
  EXPECT_EQ(video.Height, 240);
  // FLOAT_EQ allows a few ulps, since the aspect is a float quotient.
  EXPECT_FLOAT_EQ(video.DisplayAspect, 4.0f / 3.0f);
  EXPECT_EQ(video.PixelFormat, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(video.FrameRateNum, 25);
  EXPECT_EQ(video.FrameRateDen, 1);
  EXPECT_EQ(video.StartTime, 0);
  EXPECT_EQ(video.StartTimeUS, 0);
  EXPECT_EQ(video.Duration, std::stoll(ProbeEntry(path, "stream=duration_ts", "v:0")));
  // Duration is in time-base units, while DurationUS is in microseconds: 3000000 µs is 3 s.
  EXPECT_EQ(video.DurationUS, 3000000);
  EXPECT_EQ(video.BitRate, std::stoi(ProbeEntry(path, "stream=bit_rate", "v:0")));

  TAudioStreamInfo audio;
  probe.GetAudioStreamInfo(-1, audio);
  EXPECT_EQ(audio.Codec, "aac(AAC (Advanced Audio Coding))");
  EXPECT_EQ(audio.Channels, 1);
  EXPECT_EQ(audio.SampleRate, 44100);
  EXPECT_EQ(audio.SampleFormat, AV_SAMPLE_FMT_FLTP);
  EXPECT_EQ(audio.DurationUS, 3000000);
  EXPECT_EQ(audio.Duration, std::stoll(ProbeEntry(path, "stream=duration_ts", "a:0")));
  EXPECT_EQ(audio.BitRate, std::stoi(ProbeEntry(path, "stream=bit_rate", "a:0")));

  // An explicit index gives the same record.
  TAudioStreamInfo byIndex;
  // In clip.mp4 the audio is stream 1; the case table below shows that stream 0 is not audio.
  probe.GetAudioStreamInfo(1, byIndex);
  EXPECT_EQ(byIndex.Codec, audio.Codec);
  EXPECT_EQ(byIndex.DurationUS, audio.DurationUS);
  // The successful getters log nothing.
  EXPECT_TRUE(ProbeLines().empty());
}

TEST_F(ProbeRecordsTest, StreamRecordsWithoutAStartOrDuration) {
  // Matroska gives its streams no duration; the transport stream starts late.
  ASSERT_TRUE(probe.LoadFile(MediaPath("clip.mkv"))) << probe.LastError();
  TAudioStreamInfo audio;
  probe.GetAudioStreamInfo(-1, audio);
  EXPECT_EQ(audio.Language, "chi");
  EXPECT_EQ(audio.Codec, "vorbis(Vorbis)");
  // The raw Duration keeps the library's no-value, AV_NOPTS_VALUE, while DurationUS uses -1
  // instead.
  EXPECT_EQ(audio.Duration, AV_NOPTS_VALUE);
  EXPECT_EQ(audio.DurationUS, -1);

  ASSERT_TRUE(probe.LoadFile(MediaPath("lang.ts"))) << probe.LastError();
  probe.GetAudioStreamInfo(-1, audio);
  EXPECT_EQ(audio.StartTime, 126000);  // 90 kHz units
  // 126000 / 90000 s is 1.4 s, which is 1400000 µs.
  EXPECT_EQ(audio.StartTimeUS, 1400000);
}

// The file-level times are ffprobe's seconds times 1e6, rounded. For a loaded file without these
// tags, Timestamp, Year and Track are 0; after CloseFile, Timestamp and the other numbers are -1.
TEST_F(ProbeRecordsTest, FileRecord) {
  const std::string path = MediaPath("tone.mp3");
  TFileStreamInfo info;
  ASSERT_TRUE(probe.LoadFile(path)) << probe.LastError();
  probe.GetFileStreamInfo(info);
  EXPECT_EQ(info.Title, "Quorvex tone");
  EXPECT_EQ(info.Author, "");
  EXPECT_EQ(info.Duration, std::llround(std::stod(ProbeEntry(path, "format=duration")) * 1e6));
  EXPECT_EQ(info.StartTime, std::llround(std::stod(ProbeEntry(path, "format=start_time")) * 1e6));
  EXPECT_EQ(info.BitRate, std::stoi(ProbeEntry(path, "format=bit_rate")));
  EXPECT_EQ(info.Timestamp, 0);
  EXPECT_EQ(info.Year, 0);
  EXPECT_EQ(info.Track, 0);

  ASSERT_TRUE(probe.LoadFile(MediaPath("tagged.mka"))) << probe.LastError();
  probe.GetFileStreamInfo(info);
  // Timestamp holds Unix seconds.
  EXPECT_EQ(info.Timestamp, 1593606645);  // 2020-07-01T12:30:45Z
  EXPECT_EQ(info.Title, "");              // the tag is "TIT2", not "title"

  probe.CloseFile();
  // The record still holds values from the last file, and the getter resets it.
  probe.GetFileStreamInfo(info);
  EXPECT_EQ(info.Duration, -1);
  EXPECT_EQ(info.BitRate, -1);
  EXPECT_EQ(info.Timestamp, -1);
  EXPECT_EQ(info.Title, "");
  EXPECT_EQ(probe.LastError(), "file not loaded.");
}

// Each case loads or closes a file, clears the captured lines, and presets a field to 9 so the
// reset can be seen. It then expects exactly one logged line equal to LastError. Bad streams log
// at Error level; a missing file logs at Warning.
TEST_F(ProbeRecordsTest, WrongStreamsAreReportedAndLeaveTheRecordReset) {
  const struct {
    const char* file;
    bool audio;
    int index;
    TLogLevel level;
    const char* error;
  } cases[] = {
      {"clip.mp4", true, 5, llError, "stream index #5 is invalid."},
      {"clip.mp4", false, 2, llError, "stream index #2 is invalid."},
      {"clip.mp4", true, 0, llError, "stream #0 is not audio stream."},
      {"clip.mp4", false, 1, llError, "stream #1 is not video stream."},
      {"tone.mp3", false, -1, llError, "no video stream."},
      {"video_only.mp4", true, -1, llError, "no audio stream."},
      {nullptr, true, 0, llWarning, "file not loaded."},
      {nullptr, false, -1, llWarning, "file not loaded."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // A null file means no file is loaded. The last two cases close an already closed probe.
    if (c.file != nullptr)
      ASSERT_TRUE(probe.LoadFile(MediaPath(c.file))) << probe.LastError();
    else
      probe.CloseFile();
    // Lines are cleared after loading, so messages from LoadFile or CloseFile are not counted.
    lines.clear();
    if (c.audio) {
      TAudioStreamInfo info;
      info.Channels = 9;
      probe.GetAudioStreamInfo(c.index, info);
      ExpectReset(info);
    } else {
      TVideoStreamInfo info;
      info.Width = 9;
      probe.GetVideoStreamInfo(c.index, info);
      ExpectReset(info);
    }
    EXPECT_EQ(probe.LastError(), c.error);
    const auto logged = ProbeLines();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, c.level);
    EXPECT_EQ(logged[0].msg, c.error);
  }
}

}  // namespace
}  // namespace qv
