// Which value list each drop-down of the options dialog shows for an output type, and which
// entry it selects when the dialog opens.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace qv::app {

// The ten drop-down lists of the options dialog.
enum class DialogList {
  VideoEncoder,  // kelComboBox1
  VideoBitrate,  // kelComboBox2
  FrameSize,     // kelComboBox3
  FrameRate,     // kelComboBox4
  AudioEncoder,  // kelComboBox5
  AudioBitrate,  // kelComboBox6
  SampleRate,    // kelComboBox7
  Aspect,        // kelComboBox8
  Volume,        // kelComboBox9
  Channels,      // kelComboBox10
};
inline constexpr std::size_t kDialogListCount = 10;

constexpr std::size_t ListSlot(DialogList list) { return static_cast<std::size_t>(list); }

struct ListChoice {
  std::string_view List;  // value list name, e.g. "VB3"
  int DefaultPosition;    // entry selected on show, counted from 1
};

struct FormatPreset {
  int Index;                                       // `OutputTypeIndex`
  std::array<ListChoice, kDialogListCount> Lists;  // in DialogList order
};

// All 82 presets.
std::span<const FormatPreset> FormatPresets();
// The preset of an index, or null when the index has none.
const FormatPreset* FindPreset(int index);

}  // namespace qv::app
