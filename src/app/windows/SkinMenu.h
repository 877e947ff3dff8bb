// The "皮肤" menu: the seventeen skins in menu order, the one in use checked.
#pragma once

class QMenu;
class QWidget;

namespace qv::app {

class TSkinManager;

// Each action's object name is its skin key ("skin2"). Choosing one applies it everywhere and
// stores it; a theme-file skin also brings `window` back when it is minimised.
QMenu* CreateSkinMenu(TSkinManager& skins, QWidget* window);

}  // namespace qv::app
