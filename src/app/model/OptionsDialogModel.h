// What the options dialog shows: its ten lists with their selections and enabled states, the
// filter and clip boxes, and the fields it keeps for itself. The Qt dialog is a view of this.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/ConversionSettings.h"
#include "app/model/PresetTable.h"
#include "engine/options/OptionRecords.h"

namespace qv::app {

inline constexpr const char* kAudioModeMusic = "Music";  // audio-only mode
inline constexpr const char* kAudioModeVideo = "Vedio";  // video mode (the stored spelling)

struct ComboState {
  std::vector<std::string> Items;
  int Selected = -1;  // -1: nothing selected
  bool Enabled = true;

  // The selected entry's text, empty when nothing is selected.
  const std::string& Text() const;
  // Selects the first entry with exactly this text; false (selection unchanged) when none.
  bool Select(std::string_view text);
};

// The six clip boxes: start hours, minutes, seconds (kelEdit2..4), stop likewise (kelEdit5..7).
enum ClipBox { kStartHours, kStartMinutes, kStartSeconds, kStopHours, kStopMinutes, kStopSeconds };

struct OptionsDialogState {
  std::string SourceBox;  // kelEdit1
  std::array<ComboState, kDialogListCount> Lists;
  // The three filter check boxes: horizontal flip, vertical flip, negative.
  bool HFlip = false;
  bool VFlip = false;
  bool Negate = false;
  bool FiltersEnabled = true;
  std::string AudioMode = kAudioModeVideo;
  std::string PendingTarget;  // "dvd", "svcd", "vcd" or empty
  // Source duration in whole seconds, as found by the last successful duration probe.
  std::int64_t SourceDurationSeconds = 0;
  // "允许截取视频": not touched by the show sequence; the clip boxes are enabled exactly when
  // it is checked.
  bool ClipChecked = false;
  bool ClipCheckEnabled = true;
  std::array<std::string, 6> ClipBoxes;
  // The output name the last show computed: a disc type's rename starts from it, so that a
  // confirm refused (say, for its clip range) and repeated renames once.
  std::string ShownOutputFile;

  ComboState& List(DialogList list) { return Lists[ListSlot(list)]; }
  const ComboState& List(DialogList list) const { return Lists[ListSlot(list)]; }
  bool ClipBoxesEnabled() const { return ClipChecked; }
};

// Show sequence, steps "clear" and "fill": rebuilds every list from the preset of
// settings.OutputTypeIndex and writes OutputFile, OutputExt, FormatName, TvNorm, VideoFilters
// and VideoTag. An index without a preset leaves the lists empty and OutputFile and OutputExt
// as they were.
void ShowOptionsDialog(OptionsDialogState& state, ConversionSettings& settings);

// The same as a pure function: what the dialog shows and the settings it leaves, given the
// dialog as the last show left it and the main window's settings.
struct ShownOptions {
  OptionsDialogState State;
  ConversionSettings Settings;
};
ShownOptions ShowSequence(const OptionsDialogState& previous, const ConversionSettings& settings);

// The encoder change rule: selects entry `selection` of the video encoder list and, for indexes
// 1 to 3 and 100 to 101, replaces the bitrate or frame-size list. A replaced list stays until
// the next show.
void ChangeVideoEncoder(OptionsDialogState& state, int outputTypeIndex, int selection);

// Duration probe, first step: the input options for the file last chosen in the main window's
// single-file open dialog (".dat" in any case forces the format "mpeg").
TInputOptions DurationProbeInput(const std::string& lastChosenFile);
// Duration probe, last steps: start boxes "00"; stop boxes h, m, s of the probed duration in
// microseconds, or empty when the probe failed (the source duration then keeps its value).
// A duration the container does not know (negative) counts as 0 seconds.
void ApplyDurationProbe(OptionsDialogState& state, std::optional<std::int64_t> durationUs);
// The stop boxes' texts of a duration in whole seconds: {"01", "02", "05"} for 3725.
std::array<std::string, 3> DurationBoxTexts(std::int64_t seconds);

// Check box "允许截取视频" changed (by the user or by the add commands).
void SetClipChecked(OptionsDialogState& state, bool checked);
// Keys a clip box accepts: the digits, Backspace (8) and Enter (13). Any other key is
// discarded and kDigitsOnlyMessage is shown.
bool IsClipBoxKeyAccepted(char32_t key);
inline constexpr std::string_view kDigitsOnlyMessage = "对不起，这里只能输入数字！";
inline constexpr std::string_view kMessageCaption = "提示";

}  // namespace qv::app
