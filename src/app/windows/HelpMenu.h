// The help menu of the main window: the help page, the web site, the mail address, the about
// dialog and the online update.
#pragma once

#include <QString>

class QMenu;
class QWidget;

namespace qv::app {

class TForm4;
class TForm6;

// Fills `menu` with "帮助主题", "软件网站", "作者联系信箱", "关于软件" and "网上升级...".
// `programFolder` holds help.html.
void FillHelpMenu(QMenu& menu, TForm4& about, TForm6& update, const QString& programFolder);

// Opens help.html of the program folder in the browser; false when it is missing.
bool OpenHelpPage(const QString& programFolder);

}  // namespace qv::app
