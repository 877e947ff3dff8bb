#include "app/shell/AppEnvironment.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QStyleFactory>

namespace qv::app {

namespace {

// A few characters of the interface: a font with all of them shows the windows.
constexpr char32_t kProbeChars[] = {U'选', U'择', U'转', U'换', U'格', U'式'};

bool HasChineseGlyphs(const QFont& font) {
  const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
  if (!raw.isValid()) return false;
  for (const char32_t c : kProbeChars) {
    if (!raw.supportsCharacter(static_cast<uint>(c))) return false;
  }
  return true;
}

}  // namespace

QString ChoosePlatform() {
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return {};
  const bool wayland = qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
                       qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
  // Without an X server (no XWayland) xcb cannot start; Qt then keeps its own choice and only
  // the embedded player loses its window.
  if (!wayland || !qEnvironmentVariableIsSet("DISPLAY")) return {};
  qputenv("QT_QPA_PLATFORM", "xcb");
  return QStringLiteral("xcb");
}

QString ChooseChineseFont() {
  if (HasChineseGlyphs(QApplication::font())) return {};
  const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
  // Preferred in this order; fonts-noto-cjk brings the first.
  for (const char* wanted : {"Noto Sans CJK SC", "Noto Sans SC", "WenQuanYi Micro Hei",
                             "Source Han Sans SC", "Droid Sans Fallback"}) {
    if (families.contains(QString::fromUtf8(wanted))) return QString::fromUtf8(wanted);
  }
  for (const QString& family : families) {
    if (HasChineseGlyphs(QFont(family))) return family;
  }
  return {};
}

void PrepareApplication(QApplication& app) {
  // The application title; window captions stay as each window sets them.
  QApplication::setApplicationName(QString::fromUtf8(kProductName));
  QApplication::setDesktopFileName(QStringLiteral("quorvex"));
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(fusion);
  const QString family = ChooseChineseFont();
  if (!family.isEmpty()) {
    QFont font = QApplication::font();
    font.setFamilies({family});
    app.setFont(font);
  }
}

}  // namespace qv::app
