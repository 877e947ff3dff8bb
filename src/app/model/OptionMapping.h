// "确定" of the options dialog: the chosen entries, filter boxes and clip range become
// conversion settings. Entries are matched by their exact text; an entry no rule knows leaves
// its setting as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/model/ConversionSettings.h"
#include "app/model/OptionsDialogModel.h"

namespace qv::app {

inline constexpr std::string_view kStopAfterDurationMessage =
    "截取时间设置错误，不允许停止时间大于时间长度！";
inline constexpr std::string_view kStopNotAfterStartMessage =
    "截取时间设置错误，不允许起始时间大于等于停止时间！";

struct ConfirmResult {
  bool Accepted = false;  // false: show Message in a "提示" box and keep the dialog open
  std::string Message;
};

// Runs the whole mapping. Every step before the clip range writes its settings even when the
// clip range is refused; empty clip boxes become "00".
ConfirmResult ConfirmOptionsDialog(OptionsDialogState& state, ConversionSettings& settings);

// The engine volume of a volume caption ("音量增加50%" -> "384"), nothing for an unknown one.
std::optional<std::string_view> VolumeValue(std::string_view caption);

}  // namespace qv::app
