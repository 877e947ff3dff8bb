// Conversion settings to a task's input and output records, and the per-add reset.
#include <gtest/gtest.h>

#include "app/model/OptionMapping.h"
#include "app/model/TaskRecords.h"

namespace qv::app {
namespace {

// Settings as a confirmed options dialog leaves them, with its defaults unless changed.
ConversionSettings Confirmed(int index, std::string_view videoEncoder = {},
                             std::string source = "/in/clip.mkv") {
  // Settings start from the caller's source, the folder /out and the given type index; everything
  // else comes from the dialog's defaults for that type.
  ConversionSettings settings;
  settings.SourceFile = std::move(source);
  settings.OutputFolder = "/out";
  settings.OutputTypeIndex = index;
  OptionsDialogState state;
  ShowOptionsDialog(state, settings);
  // An empty encoder name keeps the dialog's default; a name missing from the list makes Select
  // fail, and the test reports it.
  if (!videoEncoder.empty()) {
    EXPECT_TRUE(state.List(DialogList::VideoEncoder).Select(videoEncoder));
  }
  // Confirming writes the dialog's choices back into settings, so settings is returned only after
  // this step.
  EXPECT_TRUE(ConfirmOptionsDialog(state, settings).Accepted);
  return settings;
}

TEST(ResetSettings, KeepsOnlyTheAddsOwnFields) {
  // Type 19 with the PAL DVD encoder gives output Target 3 (see TargetsVolumeAndAudioOnly), so the
  // reset starts from a disc setup.
  ConversionSettings settings = Confirmed(19, "PAL_DVD视频压缩器");
  settings.CutMode = kCutSelect;
  settings.CutStart = settings.CutLength = 5;
  settings.AudioOnly = true;
  // The reset keeps the source, output folder, type index and cut mode. It blanks the output name,
  // extension, target and norm, puts the volume back to "256", sets the bitrates and cut values to
  // -1, and clears AudioOnly.
  ResetSettings(settings);
  EXPECT_EQ(settings.SourceFile, "/in/clip.mkv");
  EXPECT_EQ(settings.OutputFolder, "/out");
  EXPECT_EQ(settings.OutputTypeIndex, 19);
  EXPECT_EQ(settings.CutMode, kCutSelect);
  EXPECT_EQ(settings.OutputFile, "");
  EXPECT_EQ(settings.OutputExt, "");
  EXPECT_EQ(settings.Target, "");
  EXPECT_EQ(settings.TvNorm, "");
  EXPECT_EQ(settings.AudioVolume, "256");
  EXPECT_EQ(settings.VideoBitrate, -1);
  EXPECT_EQ(settings.AudioBitrate, -1);
  EXPECT_EQ(settings.CutStart, -1);
  EXPECT_EQ(settings.CutLength, -1);
  EXPECT_FALSE(settings.AudioOnly);
}

// After a reset the cut mode stays "Select" but the length is unknown: no recording time
// (an empty output), like the start that becomes no seek.
TEST(TaskRecords, AResetCutIsNoCut) {
  ConversionSettings settings = Confirmed(1, "Divx 5 视频压缩器");
  settings.CutMode = kCutSelect;
  settings.CutStart = 5000;
  settings.CutLength = 2000;
  // Lengths scale by 1000: a CutLength of 2000 becomes a RecordingTime of 2000000.
  EXPECT_EQ(MakeOutputOptions(settings, "/out/clip.avi", AddKind::SingleFile).RecordingTime,
            2000000);
  ResetSettings(settings);
  const TOutputOptions output = MakeOutputOptions(settings, "/out/clip.avi", AddKind::SingleFile);
  // After the reset CutLength is -1, which leaves the record's default rather than a length;
  // CutStart -1 gives an input StartTime of 0.
  EXPECT_EQ(output.RecordingTime, TOutputOptions{}.RecordingTime);
  EXPECT_EQ(MakeInputOptions(settings, AddKind::SingleFile).StartTime, 0);
}

TEST(TaskRecords, AviWithDivx5KeepsItsTag) {
  const ConversionSettings settings = Confirmed(1, "Divx 5 视频压缩器");
  const TInputOptions input = MakeInputOptions(settings, AddKind::SingleFile);
  EXPECT_EQ(input.FileName, "/in/clip.mkv");
  // A .mkv source names no input format; only .dat sources do (see DatSourcesAreMpegStreams).
  EXPECT_EQ(input.FileFormat, "");
  EXPECT_EQ(input.StartTime, 0);

  const TOutputOptions output = MakeOutputOptions(settings, "/out/clip.avi", AddKind::SingleFile);
  const TOutputOptions defaults;
  EXPECT_EQ(output.FileName, "/out/clip.avi");
  EXPECT_EQ(output.VideoCodec, "mpeg4");
  EXPECT_EQ(output.VideoTag, "DX50");
  EXPECT_EQ(output.VideoPreset, "");
  EXPECT_FALSE(output.DisableVideo);
  EXPECT_EQ(output.StartTime, 0);
  EXPECT_EQ(output.RecordingTime, defaults.RecordingTime);
  // Bitrates, channels, sample rate, frame size, frame rate and aspect are type 1's dialog
  // defaults passed through unchanged; the size keeps its '*' form.
  EXPECT_EQ(output.VideoBitrate, 528000);
  EXPECT_EQ(output.AudioBitrate, 128000);
  EXPECT_EQ(output.AudioCodec, "libmp3lame");
  EXPECT_EQ(output.AudioChannels, 2);
  EXPECT_EQ(output.AudioSampleRate, 44100);
  EXPECT_EQ(output.FrameSize, "320*240");
  EXPECT_EQ(output.FrameRate, "25.00");
  EXPECT_EQ(output.FrameAspectRatio, "4:3");
  EXPECT_EQ(output.AudioVolume, defaults.AudioVolume);
  EXPECT_EQ(output.Target, 0);
  EXPECT_EQ(output.FileFormat, "");
  EXPECT_EQ(output.ExtOptions, "");
  EXPECT_FALSE(output.CustomHook);
}

TEST(TaskRecords, Mpeg4TagSurvivesOnlyForAvi) {
  struct Case {
    int Index;
    const char* Encoder;
    const char* Tag;
  };
  // The tag is kept for type indexes 1, 512 and 513 and cleared for 10 and 102; the second XviD
  // entry carries no tag even at 513.
  const Case cases[] = {
      {1, "Divx 5 视频压缩器", "DX50"},  {1, "XviD 视频压缩器1", "XVID"},
      {10, "Divx 5 视频压缩器", ""},     {10, "XviD 视频压缩器1", ""},
      {102, "Divx 5 视频压缩器", ""},    {512, "Divx 5 视频压缩器", "DX50"},
      {513, "XviD 视频压缩器1", "XVID"}, {513, "XviD 视频压缩器2", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Index) + " " + c.Encoder);
    const auto output = MakeOutputOptions(Confirmed(c.Index, c.Encoder), "x", AddKind::SingleFile);
    EXPECT_EQ(output.VideoTag, c.Tag);
  }
}

TEST(TaskRecords, Libx264GetsItsPreset) {
  const auto output =
      MakeOutputOptions(Confirmed(1, "H264/AVC高清视频压缩器"), "x", AddKind::SingleFile);
  EXPECT_EQ(output.VideoCodec, "libx264");
  // Choosing libx264 also sets a preset name; the Divx case above leaves VideoPreset empty.
  EXPECT_EQ(output.VideoPreset, "libx264-default");
}

TEST(TaskRecords, CutRangeOnASingleAdd) {
  ConversionSettings settings = Confirmed(24);
  settings.CutStart = 60000;
  settings.CutLength = 90000;
  settings.CutMode = kCutSelect;
  const TOutputOptions defaults;
  // On a single add the cut start becomes the input's seek, 60000 × 1000 = 60000000, and the
  // length becomes the output's RecordingTime, 90000000; the output's own StartTime stays at its
  // default.
  EXPECT_EQ(MakeInputOptions(settings, AddKind::SingleFile).StartTime, 60000000);
  const auto output = MakeOutputOptions(settings, "x", AddKind::SingleFile);
  EXPECT_EQ(output.RecordingTime, 90000000);
  EXPECT_EQ(output.StartTime, defaults.StartTime);

  // Several files never carry a cut.
  EXPECT_EQ(MakeInputOptions(settings, AddKind::MultiFile).StartTime, 0);
  // A multi-file add ignores the cut: the input start is 0 and both output times stay at their
  // defaults.
  const auto multi = MakeOutputOptions(settings, "x", AddKind::MultiFile);
  EXPECT_EQ(multi.RecordingTime, defaults.RecordingTime);
  EXPECT_EQ(multi.StartTime, defaults.StartTime);

  // A dialog that never confirmed: no seek before the start.
  ConversionSettings unconfirmed;
  unconfirmed.SourceFile = "/in/a.avi";
  // A settings object that never went through the dialog still gives a StartTime of 0.
  EXPECT_EQ(MakeInputOptions(unconfirmed, AddKind::SingleFile).StartTime, 0);
}

TEST(TaskRecords, DatSourcesAreMpegStreams) {
  for (const auto& [source, format] :
       {std::pair{"/in/AVSEQ01.DAT", "mpeg"}, std::pair{"/in/a.dat", "mpeg"},
        std::pair{"/in/a.Dat", "mpeg"}, std::pair{"/in/a.mpg", ""}, std::pair{"/in/dat", ""}}) {
    ConversionSettings settings;
    settings.SourceFile = source;
    // Matching ignores case and needs a real extension: AVSEQ01.DAT, a.dat and a.Dat give mpeg,
    // while a.mpg and a bare 'dat' name give none; this holds on a multi-file add too.
    EXPECT_EQ(MakeInputOptions(settings, AddKind::MultiFile).FileFormat, format) << source;
  }
}

TEST(TaskRecords, AutomaticValuesLeaveTheRecordsDefaults) {
  ConversionSettings settings;
  settings.AudioSampleRate = "AUTO";
  settings.AudioBitrate = kAutomaticAudioBitrate2;
  settings.VideoBitrate = kAutomaticBitrate;
  settings.AudioCodec = "AUTO";
  // Each automatic marker, whether "AUTO" or one of the automatic bitrate constants, leaves the
  // record's default; an AUTO audio codec becomes an empty name.
  const auto output = MakeOutputOptions(settings, "x", AddKind::SingleFile);
  const TOutputOptions defaults;
  EXPECT_EQ(output.AudioSampleRate, defaults.AudioSampleRate);
  EXPECT_EQ(output.AudioBitrate, defaults.AudioBitrate);
  EXPECT_EQ(output.VideoBitrate, defaults.VideoBitrate);
  EXPECT_EQ(output.AudioCodec, "");
  EXPECT_EQ(output.AudioChannels, defaults.AudioChannels);
  EXPECT_EQ(output.AudioVolume, defaults.AudioVolume);
}

TEST(TaskRecords, TargetsVolumeAndAudioOnly) {
  struct Case {
    int Index;
    const char* Encoder;
    int Target, Norm;
  };
  for (const auto& c : {Case{19, "PAL_DVD视频压缩器", 3, 1}, Case{20, "NTSC_SVCD视频压缩器", 2, 2},
                        Case{21, "PAL_VCD视频压缩器", 1, 1}, Case{1, "", 0, 0}}) {
    const auto output = MakeOutputOptions(Confirmed(c.Index, c.Encoder), "x", AddKind::SingleFile);
    EXPECT_EQ(output.Target, c.Target) << c.Index;
    // By these cases Target is 3, 2 and 1 for types 19, 20 and 21 with their disc encoders, and 0
    // for type 1; TargetNorm is 1 for the PAL encoders and 2 for the NTSC one.
    EXPECT_EQ(output.TargetNorm, c.Norm) << c.Index;
  }

  ConversionSettings settings = Confirmed(209);
  settings.AudioVolume = "0";
  // Type 209 disables video and fixes mono, 8000 Hz and 7400 bit/s with the AMR-NB encoder; the
  // volume text "0" becomes the number 0, not the default.
  const auto amr = MakeOutputOptions(settings, "x", AddKind::SingleFile);
  EXPECT_TRUE(amr.DisableVideo);
  EXPECT_EQ(amr.AudioVolume, 0);
  EXPECT_EQ(amr.AudioChannels, 1);
  EXPECT_EQ(amr.AudioSampleRate, 8000);
  EXPECT_EQ(amr.AudioBitrate, 7400);
  EXPECT_EQ(amr.AudioCodec, "libopencore_amrnb");
  EXPECT_EQ(amr.VideoCodec, "");

  const auto mov = MakeOutputOptions(Confirmed(17), "x", AddKind::SingleFile);
  // Type 17 sets an explicit mov container and the libfaac audio encoder.
  EXPECT_EQ(mov.FileFormat, "mov");
  EXPECT_EQ(mov.AudioCodec, "libfaac");
}

}  // namespace
}  // namespace qv::app
