/*
 * Translates the conversion settings chosen in the dialogs into the engine's input and output
 * option records. Text fields are parsed or copied only when they hold a real value, so automatic
 * choices leave the records' own defaults in place. The cut range applies only to single-file
 * adds, and the video codec can add a preset or drop the video tag.
 */
#include "app/model/TaskRecords.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

#include "app/model/OutputCatalogue.h"

namespace qv::app {

namespace {

// The whole text must be a number: "2 " or an empty text give nothing, and the record keeps its
// default.
std::optional<int> ToInt(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also fails with result_out_of_range for values beyond int, which gives nothing too.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Lower(std::string text) {
  // Converting through unsigned char keeps tolower defined for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Codes 1 to 3 index TypeAvailability's disc-target table in this order. 0 means no known target.
int TargetCode(std::string_view target) {
  if (target == "vcd") return 1;
  if (target == "svcd") return 2;
  if (target == "dvd") return 3;
  return 0;
}

int NormCode(std::string_view norm) {
  if (norm == "PAL") return 1;
  if (norm == "NTSC") return 2;
  return 0;
}

}  // namespace

TInputOptions MakeInputOptions(const ConversionSettings& settings, AddKind kind) {
  TInputOptions input;
  input.FileName = settings.SourceFile;
  // ".DAT" and ".dat" alike are read as MPEG. Other extensions leave FileFormat unset.
  if (Lower(ExtractFileExt(settings.SourceFile)) == ".dat") input.FileFormat = "mpeg";
  // A dialog that never confirmed leaves CutStart at -1: that is no cut, not a seek before 0.
  input.StartTime =
      kind == AddKind::SingleFile ? std::max<std::int64_t>(0, settings.CutStart) * 1000 : 0;
  return input;
}

TOutputOptions MakeOutputOptions(const ConversionSettings& settings, const std::string& outputName,
                                 AddKind kind) {
  TOutputOptions output;
  output.FileName = outputName;
  if (const auto channels = ToInt(settings.AudioChannels)) output.AudioChannels = *channels;
  // "AUTO" and any non-numeric rate leave the sample rate unset.
  if (settings.AudioSampleRate != "AUTO") {
    if (const auto rate = ToInt(settings.AudioSampleRate)) output.AudioSampleRate = *rate;
  }
  if (!settings.FrameSize.empty()) output.FrameSize = settings.FrameSize;
  if (!settings.FrameRate.empty()) output.FrameRate = settings.FrameRate;
  // The norm is set only together with a target. An unknown target or norm gives code 0.
  if (!settings.Target.empty()) {
    output.Target = TargetCode(settings.Target);
    output.TargetNorm = NormCode(settings.TvNorm);
  }
  if (kind == AddKind::SingleFile) {
    // A length never confirmed (-1 after a reset) is no cut, like the start.
    if (settings.CutMode == kCutSelect && settings.CutLength > 0) {
      output.RecordingTime = settings.CutLength * 1000;
    } else {
      // Without a selected cut, StartTime is set to 0 explicitly. A multi-file add touches neither
      // field.
      output.StartTime = 0;
    }
  }
  if (settings.AudioVolume != kUnchangedVolume) {
    if (const auto volume = ToInt(settings.AudioVolume)) output.AudioVolume = *volume;
  }
  output.DisableVideo = settings.AudioOnly;
  if (!settings.AspectRatio.empty()) output.FrameAspectRatio = settings.AspectRatio;
  if (settings.VideoBitrate != kAutomaticBitrate) output.VideoBitrate = settings.VideoBitrate;
  if (settings.AudioBitrate != kAutomaticBitrate &&
      settings.AudioBitrate != kAutomaticAudioBitrate2) {
    output.AudioBitrate = settings.AudioBitrate;
  }
  if (!settings.FormatName.empty()) output.FileFormat = settings.FormatName;
  if (!settings.VideoFilters.empty()) output.VideoFilters = settings.VideoFilters;
  if (!settings.VideoTag.empty()) output.VideoTag = settings.VideoTag;
  if (!settings.VideoCodec.empty()) {
    output.VideoCodec = settings.VideoCodec;
    if (settings.VideoCodec == "libx264") output.VideoPreset = "libx264-default";
    if (settings.VideoCodec == "mpeg4") {
      const bool aviTag = settings.OutputExt == ".avi" &&
                          (settings.VideoTag == "DX50" || settings.VideoTag == "XVID");
      // An mpeg4 tag survives only for an .avi output with DX50 or XVID, while other codecs keep
      // whatever tag was set.
      if (!aviTag) output.VideoTag.clear();
    }
  }
  // An empty name and "AUTO" both leave AudioCodec unset.
  if (!settings.AudioCodec.empty() && settings.AudioCodec != "AUTO") {
    output.AudioCodec = settings.AudioCodec;
  }
  return output;
}

}  // namespace qv::app
