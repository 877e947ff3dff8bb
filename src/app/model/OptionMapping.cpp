/*
 * Maps the options dialog's chosen captions onto a ConversionSettings record. ConfirmOptionsDialog
 * reads each list in a fixed order and, through lookup tables and parsers, writes only the fields
 * whose caption it recognises. A disc preset caption sets target and norm and resets most other
 * fields, yet later steps in the same call can still overwrite them. The clip range comes last,
 * and a rejected range returns false after all earlier fields are written.
 */
#include "app/model/OptionMapping.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "app/model/OutputCatalogue.h"

namespace qv::app {

namespace {

struct Caption {
  std::string_view Text;
  std::string_view Value;
};

// Each value is 256, the unchanged volume, scaled by the caption's factor and rounded: 90% lower
// gives 25.6, stored as 26.
constexpr Caption kVolumes[] = {
    {"无声音", "0"},          {"音量降低90%", "26"},   {"音量降低80%", "51"},
    {"音量降低70%", "77"},    {"音量降低60%", "102"},  {"音量降低50%", "128"},
    {"音量降低40%", "154"},   {"音量降低30%", "179"},  {"音量降低20%", "205"},
    {"音量降低10%", "230"},   {"音量保持不变", "256"}, {"音量增加10%", "282"},
    {"音量增加20%", "307"},   {"音量增加30%", "333"},  {"音量增加40%", "358"},
    {"音量增加50%", "384"},   {"音量增加60%", "410"},  {"音量增加70%", "435"},
    {"音量增加80%", "461"},   {"音量增加90%", "486"},  {"音量增加1倍", "512"},
    {"音量增加1.5倍", "640"}, {"音量增加2倍", "768"},  {"音量增加3倍", "1024"},
    {"音量增加4倍", "1280"},  {"音量增加5倍", "1536"}, {"音量增加6倍", "1792"},
    {"音量增加7倍", "2048"},
};

// An empty value leaves VideoCodec empty, the container's default.
constexpr Caption kVideoEncoders[] = {
    {"Divx 5 视频压缩器", "mpeg4"},
    {"Divx 视频压缩器", "msmpeg4"},
    {"XviD 视频压缩器1", "mpeg4"},
    {"XviD 视频压缩器2", "libxvid"},
    {"MPEG4视频压缩器", "mpeg4"},
    {"MPEG4 视频压缩器", "mpeg4"},
    {"H264/AVC高清视频压缩器", "libx264"},
    {"Mjpeg 视频压缩器", "mjpeg"},
    {"RM视频压缩器1", "rv10"},
    {"RM视频压缩器2", "rv20"},
    {"WMV视频压缩器", "wmv2"},
    {"MPEG视频压缩器", "mpeg1video"},
    {"ASF视频压缩器", "msmpeg4"},
    {"FLASH格式视频压缩器", ""},
    {"FLV格式视频压缩器", ""},
    {"QuickTime视频压缩器", ""},
    {"该格式无视频", ""},
    {"无", ""},
};

constexpr Caption kAudioEncoders[] = {
    {"MP3音频编码器", "libmp3lame"},
    {"Flac音频编码器", "flac"},
    {"AAC音频编码器", "libfaac"},
    {"AC3音频编码器", "ac3"},
    {"OGG音频编码器", "libvorbis"},
    {"AMR音频编码器", "libopencore_amrnb"},
    {"WMV音频编码器", "wmav2"},
    {"WMA音频编码器", "wmav2"},
    {"ASF音频编码器1", "wmav2"},
    {"ASF音频编码器2", "wmav1"},
    {"自动音频编码器", "AUTO"},
    {"WAVE音频编码器", ""},
    {"RM音频编码器", ""},
    {"MP2音频编码器", ""},
};

struct DiscPreset {
  std::string_view Caption;
  std::string_view Target;
  std::string_view Norm;
};

constexpr DiscPreset kDiscPresets[] = {
    {"PAL_DVD视频压缩器", "dvd", "PAL"},   {"NTSC_DVD视频压缩器", "dvd", "NTSC"},
    {"PAL_SVCD视频压缩器", "svcd", "PAL"}, {"NTSC_SVCD视频压缩器", "svcd", "NTSC"},
    {"PAL_VCD视频压缩器", "vcd", "PAL"},   {"NTSC_VCD视频压缩器", "vcd", "NTSC"},
};

// Linear search: the first entry with exactly that caption wins, and an unknown caption gives
// nullptr.
template <std::size_t N>
const Caption* Find(const Caption (&table)[N], std::string_view text) {
  for (const auto& entry : table) {
    if (entry.Text == text) return &entry;
  }
  return nullptr;
}

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Whole-text integer; nothing when the text is not one or does not fit.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
  std::int64_t value = 0;
  // from_chars takes an optional minus sign but no plus or blanks, and the end check rejects
  // trailing text; an empty text fails.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// kbit/s -> bit/s, refusing what does not fit the 32-bit setting.
std::optional<std::int32_t> KilobitsToBits(double kbits) {
  // Rounding keeps fractions of a kilobit: 64.5 gives 64500. The negated test also refuses NaN,
  // which fails every comparison.
  const double bits = std::round(kbits * 1000.0);
  if (!(bits >= std::numeric_limits<std::int32_t>::min() &&
        bits <= std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(bits);
}

std::optional<std::int32_t> AudioBitrateOf(std::string_view entry) {
  if (entry == "自动音频比特率") return kAutomaticBitrate;
  // A dot sends the text to the floating-point parse, "22.05" giving 22050; otherwise "128" gives
  // 128000. Unparseable or empty text gives nothing and the setting stays.
  if (entry.find('.') != std::string_view::npos) {
    double kbits = 0;
    const auto [end, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), kbits);
    if (ec != std::errc() || end != entry.data() + entry.size()) return std::nullopt;
    return KilobitsToBits(kbits);
  }
  const auto kbits = ParseInteger(entry);
  if (!kbits) return std::nullopt;
  return KilobitsToBits(static_cast<double>(*kbits));
}

std::optional<std::int32_t> VideoBitrateOf(std::string_view entry) {
  if (entry == "无") return kAutomaticBitrate;
  // Everything from "kbps" on is cut and spaces trimmed: "1500 kbps" gives 1500, so 1500000 bit/s;
  // without "kbps" the whole text is parsed.
  const auto kbits = ParseInteger(Trim(entry.substr(0, entry.find("kbps"))));
  if (!kbits) return std::nullopt;
  return KilobitsToBits(static_cast<double>(*kbits));
}

void ApplyDiscPreset(const DiscPreset& disc, const std::string& shownOutputFile,
                     ConversionSettings& settings) {
  // A disc preset chooses its own streams, so codecs, size, rate, bitrates and volume go back to
  // automatic or unchanged.
  settings.Target = disc.Target;
  settings.TvNorm = disc.Norm;
  settings.AudioChannels.clear();
  settings.AudioSampleRate.clear();
  settings.FrameSize.clear();
  settings.FrameRate.clear();
  settings.AspectRatio.clear();
  settings.FormatName.clear();
  settings.VideoTag.clear();
  settings.VideoCodec.clear();
  settings.AudioCodec.clear();
  settings.VideoBitrate = kAutomaticBitrate;
  settings.AudioBitrate = kAutomaticBitrate;
  settings.AudioVolume = kUnchangedVolume;
  // The new name comes from the shown output file, or from the stored one when none is shown, with
  // a suffix such as "_PAL.mpg".
  const std::string suffix = "_" + std::string(disc.Norm) + ".mpg";
  settings.OutputFile =
      JoinPath(settings.OutputFolder,
               ChangeFileExt(
                   ExtractFileName(shownOutputFile.empty() ? settings.OutputFile : shownOutputFile),
                   suffix));
}

void MapVideoEncoder(std::string_view caption, const std::string& shownOutputFile,
                     ConversionSettings& settings) {
  for (const auto& disc : kDiscPresets) {
    // Disc presets are checked first and end the mapping here, so no encoder, tag or format from
    // the table is set for them.
    if (disc.Caption == caption) return ApplyDiscPreset(disc, shownOutputFile, settings);
  }
  const Caption* encoder = Find(kVideoEncoders, caption);
  if (encoder == nullptr) return;
  settings.VideoCodec = encoder->Value;
  // VideoTag and FormatName are only set here, never cleared for the other captions.
  if (caption == "Divx 5 视频压缩器") settings.VideoTag = "DX50";
  if (caption == "XviD 视频压缩器1") settings.VideoTag = "XVID";
  if (caption == "ASF视频压缩器") settings.FormatName = "asf";
}

// Digits only reach the boxes; a value too long to add up is as good as "too late".
std::int64_t BoxValue(const std::string& text) {
  // The cap keeps value * 10 + 9, and later the hour, minute and second sum times 1000, within 64
  // bits: 2^40 × 3661 × 1000 is about 4 × 10^18.
  constexpr std::int64_t kCap = std::int64_t{1} << 40;
  std::int64_t value = 0;
  for (const char c : text) {
    // Non-digits are skipped, so "1:5" reads as 15.
    if (c < '0' || c > '9') continue;
    value = std::min(kCap, value * 10 + (c - '0'));
  }
  return value;
}

std::int64_t ClipMilliseconds(const OptionsDialogState& state, int first) {
  const auto& boxes = state.ClipBoxes;
  // The three boxes from `first` on are hours, minutes and seconds: "01", "02", "03" gives 3723000
  // ms.
  return (BoxValue(boxes[first]) * 3600 + BoxValue(boxes[first + 1]) * 60 +
          BoxValue(boxes[first + 2])) *
         1000;
}

}  // namespace

std::optional<std::string_view> VolumeValue(std::string_view caption) {
  const Caption* volume = Find(kVolumes, caption);
  if (volume == nullptr) return std::nullopt;
  return volume->Value;
}

ConfirmResult ConfirmOptionsDialog(OptionsDialogState& state, ConversionSettings& settings) {
  const auto text = [&state](DialogList list) -> std::string_view {
    return state.List(list).Text();
  };

  // Channels.
  if (text(DialogList::Channels) == "立体声") settings.AudioChannels = "2";
  if (text(DialogList::Channels) == "单声道") settings.AudioChannels = "1";
  // Sample rate.
  if (const auto rate = text(DialogList::SampleRate); !rate.empty()) {
    settings.AudioSampleRate = rate == "自动音频采样率" ? "AUTO" : std::string(rate);
  }
  // Audio bitrate.
  if (const auto bitrate = AudioBitrateOf(text(DialogList::AudioBitrate))) {
    settings.AudioBitrate = *bitrate;
  }
  // Frame size, remark included.
  if (const auto size = text(DialogList::FrameSize); !size.empty()) {
    // "保持原分辨率" and "无" both mean keep, stored as empty; an empty text keeps the old size.
    settings.FrameSize = size == "保持原分辨率" || size == "无" ? "" : std::string(size);
  }
  // Frame rate.
  if (const auto rate = text(DialogList::FrameRate); !rate.empty()) {
    settings.FrameRate = rate == "保持原帧速率" || rate == "无" ? "" : std::string(rate);
  }
  // Aspect.
  const auto aspect = text(DialogList::Aspect);
  if (aspect == "普通视频4:3模式") settings.AspectRatio = "4:3";
  if (aspect == "宽屏视频16:9模式") settings.AspectRatio = "16:9";
  if (aspect == "无") settings.AspectRatio.clear();
  // Video bitrate.
  if (const auto bitrate = VideoBitrateOf(text(DialogList::VideoBitrate))) {
    settings.VideoBitrate = *bitrate;
  }
  // Video encoder, disc presets included.
  MapVideoEncoder(text(DialogList::VideoEncoder), state.ShownOutputFile, settings);
  // Video filters.
  std::string filters;
  for (const auto& [checked, name] :
       {std::pair{state.HFlip, "hflip"}, std::pair{state.VFlip, "vflip"},
        std::pair{state.Negate, "negate"}}) {
    if (!checked) continue;
    if (!filters.empty()) filters += ',';
    filters += name;
  }
  // Always rewritten, empty when no box is checked, joined in the fixed order hflip, vflip,
  // negate: both flips give "hflip,vflip".
  settings.VideoFilters = filters;
  // Audio encoder.
  if (const Caption* encoder = Find(kAudioEncoders, text(DialogList::AudioEncoder))) {
    // Runs after the video encoder step, so it can set the AudioCodec a disc preset cleared.
    settings.AudioCodec = encoder->Value;
  }
  // Target: the dialog's pending target decides.
  if (state.PendingTarget == "vcd" || state.PendingTarget == "svcd" ||
      state.PendingTarget == "dvd") {
    // Any other non-empty pending target leaves Target as it was.
    settings.Target = state.PendingTarget;
  } else if (state.PendingTarget.empty()) {
    settings.Target.clear();
  }
  // Audio only.
  if (state.AudioMode == kAudioModeMusic) settings.AudioOnly = true;
  if (state.AudioMode == kAudioModeVideo) settings.AudioOnly = false;
  // Volume.
  if (const auto volume = VolumeValue(text(DialogList::Volume))) {
    // An unknown caption keeps the volume; a preset's reset to unchanged can be replaced here.
    settings.AudioVolume = *volume;
  }

  // Clip range.
  if (!state.ClipChecked) {
    // CutStart 0 means no cut; CutLength is left as it was.
    settings.CutStart = 0;
    settings.CutMode = kCutNoSelect;
    return {true, {}};
  }
  for (auto& box : state.ClipBoxes) {
    // The filled "00" is written back into the dialog state, not only used for the sum.
    if (box.empty()) box = "00";
  }
  const std::int64_t start = ClipMilliseconds(state, kStartHours);
  const std::int64_t stop = ClipMilliseconds(state, kStopHours);
  const std::int64_t duration = state.SourceDurationSeconds * 1000;
  // Checked first: with a 90 s source, a stop of 00:01:40 is 100000 ms, over 90000 ms, and is
  // refused with all settings above already applied.
  if (stop > duration) return {false, std::string(kStopAfterDurationMessage)};
  if (stop <= start) return {false, std::string(kStopNotAfterStartMessage)};
  settings.CutStart = start;
  // Start 00:00:30 and stop 00:01:40 give CutStart 30000 and CutLength 70000.
  settings.CutLength = stop - start;
  settings.CutMode = kCutSelect;
  return {true, {}};
}

}  // namespace qv::app
