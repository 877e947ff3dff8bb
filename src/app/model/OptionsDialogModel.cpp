/*
 * Builds and updates the state of the options dialog. The show sequence first clears the lists,
 * the filter flags and some settings. It then refills each of the ten lists from the preset of
 * settings.OutputTypeIndex and writes the output name, extension and container into the settings.
 * ChangeVideoEncoder relies on the lists that fill left behind and swaps one of them for certain
 * encoder captions. The duration-probe helpers turn a probed duration into the texts of the six
 * clip boxes.
 */
#include "app/model/OptionsDialogModel.h"

#include <algorithm>
#include <cctype>

#include "app/model/OutputCatalogue.h"
#include "app/model/ValueLists.h"

namespace qv::app {

namespace {

// These lists are turned off together with the filters when an audio-only type is shown.
constexpr DialogList kVideoLists[] = {DialogList::VideoEncoder, DialogList::VideoBitrate,
                                      DialogList::FrameSize, DialogList::FrameRate,
                                      DialogList::Aspect};

// The show turns video mode on before the fill and off again afterwards for audio-only types, so
// lists disabled by an earlier audio show come back.
void SetVideoMode(OptionsDialogState& state, bool enabled) {
  for (const auto list : kVideoLists) state.List(list).Enabled = enabled;
  state.FiltersEnabled = enabled;
  state.AudioMode = enabled ? kAudioModeVideo : kAudioModeMusic;
}

// Positions count from 1, so position 3 on a five-entry list selects index 2, while position 0 or
// anything past the end leaves Selected at -1.
void Fill(ComboState& combo, std::string_view listName, int defaultPosition) {
  const auto entries = ValueList(listName);
  combo.Items.assign(entries.begin(), entries.end());
  const int selected = defaultPosition - 1;
  combo.Selected = selected >= 0 && selected < static_cast<int>(combo.Items.size()) ? selected : -1;
}

// Refills with nothing selected, then selects by exact text; a caption missing from the new list
// leaves the list with no selection.
void Replace(ComboState& combo, std::string_view listName, std::string_view selectedText) {
  Fill(combo, listName, 0);
  combo.Select(selectedText);
}

bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> captions) {
  return std::find(captions.begin(), captions.end(), text) != captions.end();
}

// Pads only one-character values: 5 gives "05", while 25 and 123 stay as they are.
std::string TwoDigits(std::int64_t value) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(0, "0");
  return text;
}

// The four-iterator std::equal returns false for different lengths, so ".dat" never matches
// ".data".
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

const std::string& ComboState::Text() const {
  // A static empty string lets a reference be returned even when nothing is selected.
  static const std::string kEmpty;
  if (Selected < 0 || Selected >= static_cast<int>(Items.size())) return kEmpty;
  return Items[static_cast<std::size_t>(Selected)];
}

bool ComboState::Select(std::string_view text) {
  const auto it = std::find(Items.begin(), Items.end(), text);
  if (it == Items.end()) return false;
  Selected = static_cast<int>(it - Items.begin());
  return true;
}

void ShowOptionsDialog(OptionsDialogState& state, ConversionSettings& settings) {
  // Clear.
  state.SourceBox.clear();
  // Emptying every list first means an index without a preset leaves them all empty.
  for (auto& combo : state.Lists) {
    combo.Items.clear();
    combo.Selected = -1;
  }
  state.HFlip = state.VFlip = state.Negate = false;
  settings.VideoFilters.clear();
  settings.VideoTag.clear();

  // Fill.
  SetVideoMode(state, true);
  // These are cleared before the lookup so they end up empty even for an unknown index; only
  // ContainerMov sets FormatName again.
  settings.FormatName.clear();
  settings.TvNorm.clear();
  state.PendingTarget.clear();
  state.SourceBox = settings.SourceFile;

  const OutputType* type = FindOutputType(settings.OutputTypeIndex);
  const FormatPreset* preset = FindPreset(settings.OutputTypeIndex);
  // SourceBox has already been copied at this point, so an unknown type still shows the source.
  if (type == nullptr || preset == nullptr) return;

  // For example, folder "/out", source "/in/a.avi" and type 523 give "/out/a.mp4", while OutputExt
  // becomes ".psp.mp4".
  settings.OutputFile = OutputFileFor(settings.OutputFolder, state.SourceBox, *type);
  state.ShownOutputFile = settings.OutputFile;
  settings.OutputExt = type->ExtTag;
  if (type->Special == OutputSpecial::ContainerMov) settings.FormatName = "mov";
  state.PendingTarget = PendingTargetOf(*type);

  for (std::size_t i = 0; i < kDialogListCount; ++i) {
    // Lists and preset->Lists are both in DialogList order, so slot i pairs with choice i.
    Fill(state.Lists[i], preset->Lists[i].List, preset->Lists[i].DefaultPosition);
  }
  // This runs after the fill, so an audio-only type's video lists are filled but disabled.
  if (type->Special == OutputSpecial::AudioOnly) SetVideoMode(state, false);
}

ShownOptions ShowSequence(const OptionsDialogState& previous, const ConversionSettings& settings) {
  // Copies of both inputs are mutated, so the caller's state and settings are left untouched.
  ShownOptions shown{previous, settings};
  ShowOptionsDialog(shown.State, shown.Settings);
  return shown;
}

void ChangeVideoEncoder(OptionsDialogState& state, int outputTypeIndex, int selection) {
  auto& encoders = state.List(DialogList::VideoEncoder);
  // An out-of-range selection returns before anything changes, including the current selection.
  if (selection < 0 || selection >= static_cast<int>(encoders.Items.size())) return;
  encoders.Selected = selection;
  const std::string_view caption = encoders.Text();

  // Other indexes only change the selection; a caption that no branch names leaves every other
  // list as it is.
  if (outputTypeIndex >= 1 && outputTypeIndex <= 3) {
    if (caption == "Mjpeg 视频压缩器") {
      Replace(state.List(DialogList::VideoBitrate), "VB17", "3000 kbps(高质量)");
    } else if (IsOneOf(caption,
                       {"MPEG4 视频压缩器", "XviD 视频压缩器1", "XviD 视频压缩器2",
                        "Divx 视频压缩器", "Divx 5 视频压缩器", "H264/AVC高清视频压缩器"})) {
      Replace(state.List(DialogList::VideoBitrate), "VB1", "528 kbps(中等质量)");
    }
  } else if (outputTypeIndex == 100 || outputTypeIndex == 101) {
    if (caption == "Divx 视频压缩器") {
      Replace(state.List(DialogList::FrameSize), "FS14", "176*144");
    } else if (IsOneOf(caption, {"XviD 视频压缩器1", "XviD 视频压缩器2", "Divx 5 视频压缩器"})) {
      Replace(state.List(DialogList::FrameSize), "FS15", "176*144");
    }
  }
}

TInputOptions DurationProbeInput(const std::string& lastChosenFile) {
  TInputOptions options;
  options.FileName = lastChosenFile;
  // For example, "clip.DAT" yields ".DAT" and forces "mpeg", while "clip" yields an empty
  // extension and sets no format.
  if (EqualsIgnoringCase(ExtractFileExt(lastChosenFile), ".dat")) options.FileFormat = "mpeg";
  return options;
}

std::array<std::string, 3> DurationBoxTexts(std::int64_t seconds) {
  const std::int64_t hours = seconds / 3600;
  // For example, 90061 seconds gives 25 hours, 1 minute and 1 second, so "25", "01", "01"; the
  // hours text is not limited to two digits.
  const std::int64_t minutes = (seconds - 3600 * hours) / 60;
  const std::int64_t rest = seconds - 3600 * hours - 60 * minutes;
  return {TwoDigits(hours), TwoDigits(minutes), TwoDigits(rest)};
}

void ApplyDurationProbe(OptionsDialogState& state, std::optional<std::int64_t> durationUs) {
  state.ClipBoxes[kStartHours] = "00";
  state.ClipBoxes[kStartMinutes] = "00";
  state.ClipBoxes[kStartSeconds] = "00";
  if (!durationUs) {
    state.ClipBoxes[kStopHours].clear();
    state.ClipBoxes[kStopMinutes].clear();
    state.ClipBoxes[kStopSeconds].clear();
    return;
  }
  // Integer division truncates, so 5999999 microseconds becomes 5 seconds.
  state.SourceDurationSeconds = std::max<std::int64_t>(0, *durationUs / 1000000);
  const auto stop = DurationBoxTexts(state.SourceDurationSeconds);
  state.ClipBoxes[kStopHours] = stop[0];
  state.ClipBoxes[kStopMinutes] = stop[1];
  state.ClipBoxes[kStopSeconds] = stop[2];
}

void SetClipChecked(OptionsDialogState& state, bool checked) { state.ClipChecked = checked; }

bool IsClipBoxKeyAccepted(char32_t key) {
  // 8 and 13 are the Backspace and Enter codes; all other characters, including '-' and '.', are
  // rejected.
  return (key >= U'0' && key <= U'9') || key == 8 || key == 13;
}

}  // namespace qv::app
