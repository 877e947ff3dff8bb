// The eighteen skin keys stored under skin/SetSkin, and the "皮肤" menu that offers them.
#pragma once

#include <span>
#include <string_view>

namespace qv::app {

struct Skin {
  std::string_view Key;           // "skin1" .. "skin18"
  std::string_view MenuCaption;   // empty: no menu entry offers it
  std::string_view BuiltInStyle;  // a style compiled into the program, or empty
  std::string_view ThemeFile;     // "skins/<name>.kel" beside the executable, or empty
  bool RestoreAtStartup;          // the application is brought back when applied at start-up
};

std::span<const Skin> Skins();
// The skin of a stored key; null for "Error" and anything else unknown.
const Skin* FindSkin(std::string_view key);
// The "皮肤" menu's seventeen entries, in menu order.
std::span<const Skin* const> SkinMenu();

}  // namespace qv::app
