// The 36 built-in option presets (libx264-baseline ... libx264-veryslow_firstpass).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv {

struct TOptionsPreset {
  std::string Name;
  std::string Content;  // key=value lines separated by line feeds
};

// Every built-in preset in table order.
const std::vector<TOptionsPreset>& BuiltinPresets();
// The preset of that name, ignoring case.
const TOptionsPreset* FindBuiltinPreset(const std::string& name);

}  // namespace qv
