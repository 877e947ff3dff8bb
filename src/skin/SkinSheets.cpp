/*
 * Serves the built-in skin sheets from the program's compiled Qt resources and reads theme files
 * from disk, reporting why a theme file cannot be used.
 */
#include "skin/SkinSheets.h"

#include <QFile>

// Resources of a static library are registered by hand, once, outside any namespace.
static void RegisterBuiltInSheets() {
  // The static initialiser runs Q_INIT_RESOURCE on the first call only, and the language makes
  // that first run thread-safe.
  static const bool registered = [] {
    Q_INIT_RESOURCE(builtin);
    return true;
  }();
  (void)registered;
}

namespace qv::skin {

namespace {

// Resource names are the style names in lower case.
QString ResourcePath(const QString& style) {
  // For example "DeepBlue" becomes ":/qv/skins/deepblue.qss".
  return QStringLiteral(":/qv/skins/") + style.toLower() + QStringLiteral(".qss");
}

}  // namespace

QStringList BuiltInStyles() {
  return {QStringLiteral("MacOS"), QStringLiteral("WinXP"), QStringLiteral("Protein"),
          QStringLiteral("DeepBlue"), QStringLiteral("BlueGlass")};
}

QString BuiltInSheet(const QString& style) {
  // The name check is case-sensitive, so "macos" gives an empty sheet before any resource is
  // looked up.
  if (!BuiltInStyles().contains(style)) return {};
  RegisterBuiltInSheets();
  QFile file(ResourcePath(style));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

SheetResult ReadThemeFile(const QString& path) {
  SheetResult result;
  QFile file(path);
  if (!file.exists()) {
    result.Error = QStringLiteral("theme file %1 does not exist").arg(path);
    return result;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    result.Error = QStringLiteral("theme file %1 cannot be read: %2").arg(path, file.errorString());
    return result;
  }
  result.Sheet = QString::fromUtf8(file.readAll());
  // Whitespace-only text counts as empty; Sheet keeps the text read even though Ok stays false.
  if (result.Sheet.trimmed().isEmpty()) {
    result.Error = QStringLiteral("theme file %1 is empty").arg(path);
    return result;
  }
  result.Ok = true;
  return result;
}

}  // namespace qv::skin
