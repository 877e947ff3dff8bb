// What the Qt program sets up around its windows: the windowing platform, the application's
// name and look, and a font that has the Chinese glyphs.
#pragma once

#include <QString>

class QApplication;

namespace qv::app {

inline constexpr const char* kProductName = "Quorvex";

// Before the QApplication exists: in a Wayland session with QT_QPA_PLATFORM unset, Qt runs on
// xcb (XWayland), because the embedded player draws into an X11 window. Returns the platform
// chosen ("xcb"), or empty when left to Qt.
QString ChoosePlatform();

// After the QApplication exists: the application title, the Fusion style (style sheets look
// the same on every desktop) and a CJK font when the default one lacks the glyphs.
void PrepareApplication(QApplication& app);

// The family chosen for Chinese text when the default font has no CJK glyphs; empty when the
// default font has them or no CJK font is installed.
QString ChooseChineseFont();

}  // namespace qv::app
