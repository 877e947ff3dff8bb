// The cuts of the media-information texts on reports of the probe's layout.
#include <gtest/gtest.h>

#include "app/model/MediaInfoTexts.h"

namespace qv::app {
namespace {

// A probe report with CRLF line ends: general fields first, then one line per stream.
const char* kReport =
    "File Name: /v/clip.avi\r\n"
    "Format Name: avi\r\n"
    "Format Long Name: AVI (Audio Video Interleaved)\r\n"
    "File Size: 402.5 KB\r\n"
    "Duration: 00:00:03.000\r\n"
    "StartTime: 0.000000\r\n"
    "Bit Rate: 128 kb/s\r\n"
    "Stream #0:0, 1/25: Video: mpeg4 (Simple Profile), yuv420p, 320x240, 25 fps, StartTime: "
    "0.000000, Duration: 00:00:03.000\r\n"
    "Stream #0:1, 1/44100: Audio: mp3, 44100 Hz, stereo, fltp, 128 kb/s, StartTime: 0.000000, "
    "Duration: 00:00:03.000\r\n";

TEST(MediaInfoTexts, CutsTheReportAsTheDialogShowsIt) {
  MediaProbeResult probe;
  probe.report = kReport;
  probe.fileName = "/v/clip.avi";
  probe.audio.SampleRate = 44100;
  probe.audio.Channels = 2;
  probe.audio.BitRate = 128999;
  probe.video.BitRate = 999;
  probe.video.Width = 320;
  probe.video.Height = 240;
  probe.video.FrameRateNum = 30000;
  probe.video.FrameRateDen = 1001;
  // Each text is a cut of a report line. The file size keeps its leading blank and CRLF, and the
  // duration loses its milliseconds.
  const MediaInfoTexts t = CutMediaInfo(probe);
  EXPECT_EQ(t.baseName, "clip.avi");
  EXPECT_EQ(t.extension, ".avi");
  EXPECT_EQ(t.fileSize, " 402.5 KB\r\n");
  EXPECT_EQ(t.duration, " 00:00:03");
  // A blank, 128, " kb/s" and the first character of the line break.
  EXPECT_EQ(t.bitRate, " 128 kb/s\r");
  EXPECT_EQ(t.videoLine, "Video: mpeg4 (Simple Profile), yuv420p, 320x240, 25 fps");
  EXPECT_EQ(t.audioLine, "Audio: mp3, 44100 Hz, stereo, fltp, 128 kb/s");
  // Kilobits are truncated from the probe's bit rate: 128,999 gives 128 and 999 gives 0. A rate of
  // 30000/1001 gives 29.97 fps.
  EXPECT_EQ(t.audioKbps, "128");
  EXPECT_EQ(t.videoKbps, "0");
  EXPECT_EQ(t.frameRate, "29.97");
  EXPECT_EQ(ChannelsLabel(t.channels), "立体声");
  // A line that starts with the label is returned whole.
  EXPECT_EQ(StreamLineLabel(t.videoLine, "Video:"), t.videoLine);
}

TEST(MediaInfoTexts, MissingStreamsAndAnUnreadFile) {
  MediaProbeResult audioOnly;
  audioOnly.report =
      "File Name: a.mp3\r\nFile Size: 1 KB\r\nDuration: 00:00:01.000\r\nStartTime: 0.000000\r\n"
      "Bit Rate: 64 kb/s\r\nStream #0:0, 1/14112000: Audio: mp3, StartTime: 0.000000\r\n";
  audioOnly.fileName = "a.mp3";
  const MediaInfoTexts a = CutMediaInfo(audioOnly);
  // With no video stream, the video line starts at the report's first line, which StreamLineLabel
  // turns into 无.
  EXPECT_EQ(a.videoLine.rfind("File Name", 0), 0u);
  EXPECT_EQ(StreamLineLabel(a.videoLine, "Video:"), "无");
  EXPECT_EQ(a.width + "*" + a.height, "-1*-1");
  // With no video rate in the probe, the frame rate reads 1.00, while a zero denominator gives
  // 0.00.
  EXPECT_EQ(a.frameRate, "1.00");
  EXPECT_EQ(a.videoKbps, "0");

  // An empty probe gives empty texts and 无 for the stream labels.
  const MediaInfoTexts none = CutMediaInfo({});  // the probe read nothing
  EXPECT_EQ(none.fileSize, "");
  EXPECT_EQ(none.duration, "");
  EXPECT_EQ(none.extension, "");
  EXPECT_EQ(StreamLineLabel(none.audioLine, "Audio:"), "无");
  EXPECT_EQ(ChannelsLabel(none.channels), "");

  MediaProbeResult noRate;
  noRate.video.FrameRateNum = 25;
  noRate.video.FrameRateDen = 0;
  EXPECT_EQ(CutMediaInfo(noRate).frameRate, "0.00");
  // One channel reads 单声道, two read 立体声, and other counts show the number followed by 声道.
  EXPECT_EQ(ChannelsLabel("1"), "单声道");
  EXPECT_EQ(ChannelsLabel("6"), "6声道");
}

}  // namespace
}  // namespace qv::app
