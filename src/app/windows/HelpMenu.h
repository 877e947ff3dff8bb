// The help menu entries of the main window: the web site, the mail address, the about dialog
// and the online update.
#pragma once

class QMenu;
class QWidget;

namespace qv::app {

class TForm4;
class TForm6;

// Adds "软件网站", "作者联系信箱", "关于软件" and "网上升级..." to `menu` (the main window
// puts its help page entry first).
void FillHelpMenu(QMenu& menu, TForm4& about, TForm6& update);

}  // namespace qv::app
