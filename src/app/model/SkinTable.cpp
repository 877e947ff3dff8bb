/*
 * Holds the fixed table of eighteen skins keyed by their stored names, and builds at compile time
 * the menu as pointers into that table in its own order. Lookups by key scan the table. The menu
 * and the table both live in static storage, so the menu's pointers stay valid for the program's
 * life.
 */
#include "app/model/SkinTable.h"

#include <array>

namespace qv::app {

namespace {

// clang-format off
constexpr std::array<Skin, 18> kSkins{{
    {"skin1", "Mac苹果皮肤", "MacOS", "", false},
    {"skin2", "微软MSN皮肤", "", "skins/msn.kel", true},
    {"skin3", "WMP10皮肤", "", "skins/mp10.kel", true},
    {"skin4", "WinXP标准皮肤", "WinXP", "", false},
    {"skin5", "Protein样式皮肤", "Protein", "", false},
    {"skin6", "RealOne风格皮肤", "", "skins/RealOne.kel", false},
    {"skin7", "深蓝色皮肤", "DeepBlue", "", false},
    {"skin8", "蓝色玻璃皮肤", "BlueGlass", "", false},
    {"skin9", "Vista风格皮肤", "", "skins/Longhorn.kel", false},
    {"skin10", "深绿色皮肤", "", "skins/DeepGreen.kel", false},
    {"skin11", "桔红色皮肤", "", "skins/DeepOrange.kel", false},
    {"skin12", "绿色玻璃皮肤", "", "skins/GreenGlass.kel", false},
    {"skin13", "时尚蓝色blue皮肤", "", "skins/OneBlue.kel", false},
    {"skin14", "时尚的Cyan皮肤", "", "skins/OneCyan.kel", false},
    {"skin15", "运动黑色皮肤", "", "skins/SportsBlack.kel", false},
    {"skin16", "XP绿色皮肤", "", "skins/xpgreen.kel", false},
    {"skin17", "", "", "skins/royale.kel", false},
    {"skin18", "冬天的色彩皮肤", "", "skins/winter.kel", false},
}};
// clang-format on

constexpr int kMenuOrder[] = {2, 18, 3, 4, 5, 6, 7, 8, 9, 1, 10, 11, 12, 13, 14, 15, 16};

constexpr std::array<const Skin*, std::size(kMenuOrder)> MakeMenu() {
  std::array<const Skin*, std::size(kMenuOrder)> menu{};
  // kMenuOrder holds 1-based skin numbers, so 2 picks kSkins[1], "skin2". Skin 17, which has no
  // caption, is the one number the order leaves out.
  for (std::size_t i = 0; i < menu.size(); ++i) menu[i] = &kSkins[kMenuOrder[i] - 1];
  return menu;
}

constexpr auto kMenu = MakeMenu();

}  // namespace

std::span<const Skin> Skins() { return kSkins; }

const Skin* FindSkin(std::string_view key) {
  for (const auto& skin : kSkins) {
    // Keys compare exactly, so "Skin1" finds nothing and gives null.
    if (skin.Key == key) return &skin;
  }
  return nullptr;
}

std::span<const Skin* const> SkinMenu() { return kMenu; }

}  // namespace qv::app
