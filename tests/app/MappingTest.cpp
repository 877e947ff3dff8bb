// "确定" of the options dialog: entries, filter boxes and the clip range to settings.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "app/model/OptionMapping.h"
#include "app/model/ValueLists.h"

namespace qv::app {
namespace {

// Fixture: the settings for one output type index, the dialog filled from them and a probed
// duration, so each case starts from a freshly shown dialog.
struct Dialog {
  OptionsDialogState State;
  ConversionSettings Settings;

  explicit Dialog(int index, const std::string& source = "/in/clip.avi") {
    Settings.OutputTypeIndex = index;
    Settings.SourceFile = source;
    Settings.OutputFolder = "/out";
    ShowOptionsDialog(State, Settings);
    ApplyDurationProbe(State, std::int64_t{600} * 1000000);  // a 10-minute source
  }
  // Pick fails the test at once when the list has no entry with that caption.
  void Pick(DialogList list, std::string_view text) {
    ASSERT_TRUE(State.List(list).Select(text)) << text;
  }
  ConfirmResult Confirm() { return ConfirmOptionsDialog(State, Settings); }
  // The six boxes hold start hours, minutes and seconds, then stop hours, minutes and seconds. The
  // ClipRange cases bear this out: 00:01:00 to 00:02:30 gives a start of 60,000 and a length of
  // 90,000 ms.
  void Clip(std::array<std::string, 6> boxes) {
    State.ClipChecked = true;
    State.ClipBoxes = std::move(boxes);
  }
};

// With no entry picked, confirm writes the preset's defaults. Volume 256 is the unchanged level,
// and an unchecked clip leaves start 0 and length -1.
TEST(OptionMapping, DefaultsOfIndex500) {
  Dialog dialog(500);
  ASSERT_TRUE(dialog.Confirm().Accepted);
  const auto& s = dialog.Settings;
  EXPECT_EQ(s.AudioChannels, "2");
  EXPECT_EQ(s.AudioSampleRate, "48000");
  EXPECT_EQ(s.AudioBitrate, 128000);
  EXPECT_EQ(s.FrameSize, "320*240");
  EXPECT_EQ(s.FrameRate, "25.00");
  EXPECT_EQ(s.AspectRatio, "4:3");
  EXPECT_EQ(s.VideoBitrate, 528000);
  EXPECT_EQ(s.VideoCodec, "msmpeg4");
  EXPECT_EQ(s.FormatName, "asf");
  EXPECT_EQ(s.AudioCodec, "wmav2");
  EXPECT_EQ(s.AudioVolume, "256");
  EXPECT_EQ(s.VideoFilters, "");
  EXPECT_EQ(s.Target, "");
  EXPECT_FALSE(s.AudioOnly);
  EXPECT_EQ(s.CutStart, 0);
  EXPECT_EQ(s.CutLength, -1) << "no clip keeps the length";
  EXPECT_EQ(s.CutMode, kCutNoSelect);
}

// For index 15 the automatic entries map to the AUTO codec and sample rate, the automatic bitrate,
// and an empty frame size and rate.
TEST(OptionMapping, AutomaticEntriesOfIndex15) {
  Dialog dialog(15);
  ASSERT_TRUE(dialog.Confirm().Accepted);
  EXPECT_EQ(dialog.Settings.AudioCodec, "AUTO");
  EXPECT_EQ(dialog.Settings.AudioBitrate, kAutomaticBitrate);
  EXPECT_EQ(dialog.Settings.AudioSampleRate, "AUTO");
  EXPECT_EQ(dialog.Settings.FrameSize, "");
  EXPECT_EQ(dialog.Settings.FrameRate, "");
  EXPECT_EQ(dialog.Settings.VideoCodec, "rv10");
}

// An audio-only format maps the video fields to the automatic bitrate and empty texts, and fixes
// mono at 8000 Hz.
TEST(OptionMapping, AudioOnlyAmr) {
  Dialog dialog(209);
  dialog.Pick(DialogList::AudioBitrate, "4.75");
  ASSERT_TRUE(dialog.Confirm().Accepted);
  EXPECT_EQ(dialog.Settings.AudioBitrate, 4750);
  EXPECT_EQ(dialog.Settings.AudioChannels, "1");
  EXPECT_EQ(dialog.Settings.AudioSampleRate, "8000");
  EXPECT_EQ(dialog.Settings.AudioCodec, "libopencore_amrnb");
  EXPECT_EQ(dialog.Settings.VideoBitrate, kAutomaticBitrate);
  EXPECT_EQ(dialog.Settings.VideoCodec, "");
  EXPECT_EQ(dialog.Settings.AspectRatio, "");
  EXPECT_TRUE(dialog.Settings.AudioOnly);
}

// AMR entries are kilobits with decimals, so 4.75 gives 4,750, and plain numbers are kilobits too.
// Video entries are read up to the kbps unit, and whatever follows the unit is ignored.
TEST(OptionMapping, BitrateTexts) {
  struct Case {
    const char* Entry;
    int Bits;
  };
  for (const auto& c :
       {Case{"12.2", 12200}, Case{"7.95", 7950}, Case{"5.9", 5900}, Case{"4.75", 4750}}) {
    Dialog dialog(209);
    dialog.Pick(DialogList::AudioBitrate, c.Entry);
    dialog.Confirm();
    EXPECT_EQ(dialog.Settings.AudioBitrate, c.Bits) << c.Entry;
  }
  for (const auto& c : {Case{"16", 16000}, Case{"320", 320000}}) {
    Dialog dialog(500);
    dialog.Pick(DialogList::AudioBitrate, c.Entry);
    dialog.Confirm();
    EXPECT_EQ(dialog.Settings.AudioBitrate, c.Bits) << c.Entry;
  }
  for (const auto& c : {Case{"192 kbps (超低质量)", 192000}, Case{"3000 kbps(极高质量)", 3000000},
                        Case{"1000 kbps (很高质量)", 1000000}}) {
    Dialog dialog(509);
    dialog.Pick(DialogList::VideoBitrate, c.Entry);
    dialog.Confirm();
    EXPECT_EQ(dialog.Settings.VideoBitrate, c.Bits) << c.Entry;
  }
}

// One caption can set a tag or a container as well as the codec. Two mpeg4 captions add the DX50
// or XVID tag, the ASF caption also sets asf, and QuickTime sets mov with an empty codec. The
// Flash and no-video captions leave the codec empty.
TEST(OptionMapping, VideoEncoderCaptions) {
  struct Case {
    int Index;
    const char* Caption;
    const char* Codec;
    const char* Tag;
    const char* Format;
  };
  const Case cases[] = {
      {1, "Divx 5 视频压缩器", "mpeg4", "DX50", ""},
      {1, "MPEG4 视频压缩器", "mpeg4", "", ""},
      {1, "XviD 视频压缩器1", "mpeg4", "XVID", ""},
      {1, "XviD 视频压缩器2", "libxvid", "", ""},
      {1, "Divx 视频压缩器", "msmpeg4", "", ""},
      {1, "Mjpeg 视频压缩器", "mjpeg", "", ""},
      {1, "H264/AVC高清视频压缩器", "libx264", "", ""},
      {509, "MPEG4视频压缩器", "mpeg4", "", ""},
      {15, "RM视频压缩器2", "rv20", "", ""},
      {22, "WMV视频压缩器", "wmv2", "", ""},
      {18, "MPEG视频压缩器", "mpeg1video", "", ""},
      {23, "ASF视频压缩器", "msmpeg4", "", "asf"},
      {13, "FLASH格式视频压缩器", "", "", ""},
      {14, "FLV格式视频压缩器", "", "", ""},
      {17, "QuickTime视频压缩器", "", "", "mov"},
      {200, "该格式无视频", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    Dialog dialog(c.Index);
    dialog.Pick(DialogList::VideoEncoder, c.Caption);
    ASSERT_TRUE(dialog.Confirm().Accepted);
    EXPECT_EQ(dialog.Settings.VideoCodec, c.Codec);
    EXPECT_EQ(dialog.Settings.VideoTag, c.Tag);
    EXPECT_EQ(dialog.Settings.FormatName, c.Format);
  }
}

// Several captions share a codec, and the WAVE, RM and MP2 captions map to an empty codec.
TEST(OptionMapping, AudioEncoderCaptions) {
  struct Case {
    int Index;
    const char* Caption;
    const char* Codec;
  };
  const Case cases[] = {
      {1, "MP3音频编码器", "libmp3lame"},  {1, "Flac音频编码器", "flac"},
      {1, "AAC音频编码器", "libfaac"},     {1, "AC3音频编码器", "ac3"},
      {205, "OGG音频编码器", "libvorbis"}, {209, "AMR音频编码器", "libopencore_amrnb"},
      {22, "WMV音频编码器", "wmav2"},      {201, "WMA音频编码器", "wmav2"},
      {23, "ASF音频编码器1", "wmav2"},     {23, "ASF音频编码器2", "wmav1"},
      {15, "自动音频编码器", "AUTO"},      {202, "WAVE音频编码器", ""},
      {208, "RM音频编码器", ""},           {18, "MP2音频编码器", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    Dialog dialog(c.Index);
    dialog.Pick(DialogList::AudioEncoder, c.Caption);
    ASSERT_TRUE(dialog.Confirm().Accepted);
    EXPECT_EQ(dialog.Settings.AudioCodec, c.Codec);
  }
}

// Every entry of every list is one the mapping knows: none leaves its setting untouched.
TEST(OptionMapping, EveryListEntryIsMapped) {
  // Sentinel values are written before each confirm, so a field still holding one was left
  // untouched. PAL_ and NTSC_ entries are skipped here and checked by the disc-preset tests.
  for (const auto& preset : FormatPresets()) {
    for (const auto list :
         {DialogList::VideoEncoder, DialogList::VideoBitrate, DialogList::AudioEncoder,
          DialogList::AudioBitrate, DialogList::SampleRate, DialogList::Aspect, DialogList::Volume,
          DialogList::Channels}) {
      Dialog dialog(preset.Index);
      const auto entries = dialog.State.List(list).Items;
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].starts_with("PAL_") || entries[i].starts_with("NTSC_")) continue;
        SCOPED_TRACE(std::to_string(preset.Index) + " " + entries[i]);
        // Setting Selected by index reaches each entry without a caption lookup.
        dialog.State.List(list).Selected = static_cast<int>(i);
        dialog.Settings.VideoCodec = dialog.Settings.AudioCodec = "?";
        dialog.Settings.AudioVolume = dialog.Settings.AspectRatio = "?";
        dialog.Settings.AudioSampleRate = dialog.Settings.AudioChannels = "?";
        dialog.Settings.VideoBitrate = dialog.Settings.AudioBitrate = 7;
        ASSERT_TRUE(dialog.Confirm().Accepted);
        EXPECT_NE(dialog.Settings.VideoCodec, "?");
        EXPECT_NE(dialog.Settings.AudioCodec, "?");
        EXPECT_NE(dialog.Settings.AudioVolume, "?");
        EXPECT_NE(dialog.Settings.AspectRatio, "?");
        EXPECT_NE(dialog.Settings.AudioSampleRate, "?");
        EXPECT_NE(dialog.Settings.AudioChannels, "?");
        EXPECT_NE(dialog.Settings.VideoBitrate, 7);
        EXPECT_NE(dialog.Settings.AudioBitrate, 7);
      }
    }
  }
}

TEST(OptionMapping, VolumeIs256TimesTheNamedFactor) {
  // The expected value is 256 times a factor read from the caption: 降低 N% gives 1 − N/100, 增加 N%
  // gives 1 + N/100 and 增加 N倍 gives 1 + N. Silence gives 0 and any other caption gives 1, so 增加50%
  // gives 384.
  const std::regex down("音量降低(\\d+)%"), up("音量增加(\\d+)%"), times("音量增加([0-9.]+)倍");
  const auto entries = ValueList("VOL1");
  ASSERT_EQ(entries.size(), 28u);
  for (const auto entry : entries) {
    const std::string caption(entry);
    std::smatch m;
    double factor = 1.0;
    if (caption == "无声音") {
      factor = 0;
    } else if (std::regex_match(caption, m, down)) {
      factor = 1 - std::stod(m[1]) / 100;
    } else if (std::regex_match(caption, m, up)) {
      factor = 1 + std::stod(m[1]) / 100;
    } else if (std::regex_match(caption, m, times)) {
      factor = 1 + std::stod(m[1]);
    }
    const auto value = VolumeValue(caption);
    ASSERT_TRUE(value) << caption;
    EXPECT_EQ(*value, std::to_string(std::lround(256 * factor))) << caption;
  }
  EXPECT_EQ(*VolumeValue("音量增加50%"), "384");
  // A caption with no amount has no volume value.
  EXPECT_FALSE(VolumeValue("音量"));
}

// The flags are joined in the order hflip, vflip, negate, whatever order they were set in, and all
// flags false gives an empty filter.
TEST(OptionMapping, FiltersJoinInFixedOrder) {
  Dialog dialog(1);
  dialog.State.Negate = dialog.State.HFlip = true;
  dialog.Confirm();
  EXPECT_EQ(dialog.Settings.VideoFilters, "hflip,negate");
  dialog.State.VFlip = true;
  dialog.Confirm();
  EXPECT_EQ(dialog.Settings.VideoFilters, "hflip,vflip,negate");
  dialog.State.HFlip = dialog.State.VFlip = dialog.State.Negate = false;
  dialog.Confirm();
  EXPECT_EQ(dialog.Settings.VideoFilters, "");
}

// A disc preset leaves the video and audio shape to the target, writing empty texts and automatic
// bitrates. It still maps the audio encoder, volume and filters, and renames the output after the
// TV norm with the mpg extension.
TEST(OptionMapping, DiscPresetPalDvd) {
  Dialog dialog(19, "/in/clip.vob");
  dialog.Pick(DialogList::AudioEncoder, "MP3音频编码器");
  dialog.Pick(DialogList::Volume, "音量增加50%");
  dialog.State.VFlip = true;
  ASSERT_TRUE(dialog.Confirm().Accepted);
  const auto& s = dialog.Settings;
  EXPECT_EQ(s.Target, "dvd");
  EXPECT_EQ(s.TvNorm, "PAL");
  EXPECT_EQ(s.VideoCodec, "");
  EXPECT_EQ(s.AudioCodec, "libmp3lame");
  EXPECT_EQ(s.AudioVolume, "384");
  EXPECT_EQ(s.VideoBitrate, kAutomaticBitrate);
  EXPECT_EQ(s.AudioBitrate, kAutomaticBitrate);
  EXPECT_EQ(s.FrameSize, "");
  EXPECT_EQ(s.FrameRate, "");
  EXPECT_EQ(s.AspectRatio, "");
  EXPECT_EQ(s.AudioChannels, "");
  EXPECT_EQ(s.AudioSampleRate, "");
  EXPECT_EQ(s.VideoFilters, "vflip");
  // The output keeps the source's base name in the output folder: /in/clip.vob becomes
  // /out/clip_PAL.mpg.
  EXPECT_EQ(s.OutputFile, "/out/clip_PAL.mpg");
}

// The caption picks target and norm, and the output name takes the norm as its suffix whatever the
// preset's default.
TEST(OptionMapping, DiscPresetsRenameAndTarget) {
  struct Case {
    int Index;
    const char* Caption;
    const char* Target;
    const char* Norm;
    const char* OutputFile;
  };
  const Case cases[] = {
      {19, "NTSC_DVD视频压缩器", "dvd", "NTSC", "/out/clip_NTSC.mpg"},
      {20, "PAL_SVCD视频压缩器", "svcd", "PAL", "/out/clip_PAL.mpg"},
      {20, "NTSC_SVCD视频压缩器", "svcd", "NTSC", "/out/clip_NTSC.mpg"},
      {21, "PAL_VCD视频压缩器", "vcd", "PAL", "/out/clip_PAL.mpg"},
      {21, "NTSC_VCD视频压缩器", "vcd", "NTSC", "/out/clip_NTSC.mpg"},
      {517, "PAL_DVD视频压缩器", "dvd", "PAL", "/out/clip_PAL.mpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    Dialog dialog(c.Index);
    dialog.Pick(DialogList::VideoEncoder, c.Caption);
    ASSERT_TRUE(dialog.Confirm().Accepted);
    EXPECT_EQ(dialog.Settings.Target, c.Target);
    EXPECT_EQ(dialog.Settings.TvNorm, c.Norm);
    EXPECT_EQ(dialog.Settings.OutputFile, c.OutputFile);
    EXPECT_EQ(dialog.Settings.AudioCodec, "libmp3lame") << "audio encoder still mapped after";
  }
}

// A confirm refused for its clip range and repeated renames the disc output once.
TEST(OptionMapping, DiscRenameAfterARefusedClipRange) {
  // Each preset is confirmed after a refusal and then once more. The output name must stay
  // clip_PAL.mpg, with the suffix added only once.
  for (const int index : {19, 20, 21, 517}) {
    SCOPED_TRACE(index);
    Dialog dialog(index);
    dialog.Clip({"00", "00", "00", "00", "20", "00"});  // past the 10-minute source
    EXPECT_FALSE(dialog.Confirm().Accepted);
    dialog.Clip({"00", "00", "00", "00", "01", "00"});
    ASSERT_TRUE(dialog.Confirm().Accepted);
    EXPECT_EQ(dialog.Settings.OutputFile, "/out/clip_PAL.mpg");
    ASSERT_TRUE(dialog.Confirm().Accepted);
    EXPECT_EQ(dialog.Settings.OutputFile, "/out/clip_PAL.mpg");
  }
}

// Empty boxes count as zero and are filled in. A stop exactly at the 600,000 ms duration is
// accepted, one second past it is refused, and a stop at or before the start is refused. A number
// too large for any integer is refused as past the duration rather than failing to parse.
TEST(OptionMapping, ClipRange) {
  struct Case {
    std::array<std::string, 6> Boxes;
    bool Accepted;
    std::string_view Message;
    std::int64_t CutStart, CutLength;
  };
  const Case cases[] = {
      {{"00", "01", "00", "00", "02", "30"}, true, "", 60000, 90000},
      {{"00", "00", "00", "00", "00", "10"}, true, "", 0, 10000},
      {{"", "", "", "", "", "10"}, true, "", 0, 10000},
      {{"00", "00", "00", "00", "10", "00"}, true, "", 0, 600000},  // exactly the duration
      {{"00", "00", "00", "00", "10", "01"}, false, kStopAfterDurationMessage, -1, -1},
      {{"00", "00", "00", "00", "00", "00"}, false, kStopNotAfterStartMessage, -1, -1},
      {{"00", "02", "00", "00", "01", "00"}, false, kStopNotAfterStartMessage, -1, -1},
      {{"00", "01", "00", "00", "01", "00"}, false, kStopNotAfterStartMessage, -1, -1},
      {{"00", "00", "00", "99999999999999999999", "00", "00"},
       false,
       kStopAfterDurationMessage,
       -1,
       -1},
  };
  // The trace spells out the six boxes so a failing case can be found.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Boxes[0] + ":" + c.Boxes[1] + ":" + c.Boxes[2] + "-" + c.Boxes[3] + ":" +
                 c.Boxes[4] + ":" + c.Boxes[5]);
    Dialog dialog(24);
    dialog.Clip(c.Boxes);
    const auto result = dialog.Confirm();
    EXPECT_EQ(result.Accepted, c.Accepted);
    EXPECT_EQ(result.Message, c.Message);
    // A refusal leaves start and length at -1 and the cut mode empty.
    EXPECT_EQ(dialog.Settings.CutStart, c.CutStart);
    EXPECT_EQ(dialog.Settings.CutLength, c.CutLength);
    EXPECT_EQ(dialog.Settings.CutMode, c.Accepted ? kCutSelect : "");
    for (const auto& box : dialog.State.ClipBoxes) EXPECT_FALSE(box.empty());
    // Steps before the clip range are written either way.
    EXPECT_EQ(dialog.Settings.VideoCodec, "mjpeg");
  }
}

// A refused confirm followed by a corrected stop time must write the same settings as a single
// accepted confirm. So the refusal must leave nothing behind that changes the result.
TEST(OptionMapping, ConfirmAfterARefusalWritesWhatAFirstOneWould) {
  Dialog first(1);
  first.Clip({"00", "01", "00", "00", "02", "30"});
  first.Pick(DialogList::VideoEncoder, "Divx 5 视频压缩器");
  ASSERT_TRUE(first.Confirm().Accepted);

  Dialog retried(1);
  retried.Clip({"00", "01", "00", "00", "00", "30"});
  retried.Pick(DialogList::VideoEncoder, "Divx 5 视频压缩器");
  ASSERT_FALSE(retried.Confirm().Accepted);
  // Only the stop minutes change, from 00 to 02, making the range equal to the first dialog's.
  retried.State.ClipBoxes[kStopMinutes] = "02";
  ASSERT_TRUE(retried.Confirm().Accepted);

  const auto& a = first.Settings;
  const auto& b = retried.Settings;
  EXPECT_EQ(a.VideoCodec, b.VideoCodec);
  EXPECT_EQ(a.VideoTag, b.VideoTag);
  EXPECT_EQ(a.VideoBitrate, b.VideoBitrate);
  EXPECT_EQ(a.AudioCodec, b.AudioCodec);
  EXPECT_EQ(a.FrameSize, b.FrameSize);
  EXPECT_EQ(a.CutStart, b.CutStart);
  EXPECT_EQ(a.CutLength, b.CutLength);
  EXPECT_EQ(a.CutMode, b.CutMode);
  EXPECT_EQ(a.OutputFile, b.OutputFile);
}

// Unchecking the clip resets start and mode, but the length of 90,000 from the earlier confirm
// stays. A fresh dialog has -1 there instead.
TEST(OptionMapping, UncheckedClipResetsStartOnly) {
  Dialog dialog(1);
  dialog.Clip({"00", "01", "00", "00", "02", "30"});
  ASSERT_TRUE(dialog.Confirm().Accepted);
  SetClipChecked(dialog.State, false);
  ASSERT_TRUE(dialog.Confirm().Accepted);
  EXPECT_EQ(dialog.Settings.CutStart, 0);
  EXPECT_EQ(dialog.Settings.CutLength, 90000);
  EXPECT_EQ(dialog.Settings.CutMode, kCutNoSelect);
}

}  // namespace
}  // namespace qv::app
