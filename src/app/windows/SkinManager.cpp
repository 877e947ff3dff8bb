/*
 * Turns a skin key into one application-wide style sheet. A built-in skin's sheet comes from the
 * skin module, and a theme-file skin's sheet is read from a file under the program folder.
 * ApplyStored and Choose both check the key against the skin table before calling Apply. Apply
 * records the key and the sheet, sets qApp's style sheet and emits SkinApplied.
 */
#include "app/windows/SkinManager.h"

#include <QApplication>
#include <QDir>
#include <QtGlobal>

#include "app/model/SkinTable.h"
#include "app/model/SystemSettings.h"
#include "app/windows/QtText.h"
#include "skin/SkinSheets.h"

namespace qv::app {

TSkinManager::TSkinManager(std::string iniPath, QString programFolder, QObject* parent)
    : QObject(parent), ini_(std::move(iniPath)), programFolder_(std::move(programFolder)) {}

void TSkinManager::ApplyStored() {
  const std::string key = ReadSkin(ini_);
  // Re-applying the key already in use is skipped, so windows calling this on every show do not
  // restyle the whole application each time.
  if (FindSkin(key) == nullptr || key == currentKey_) return;
  Apply(key);
}

bool TSkinManager::Choose(std::string_view key) {
  if (FindSkin(key) == nullptr) return false;
  Apply(key);
  // The skin is already applied at this point; a failed write is only logged, and Choose still
  // returns true.
  if (!WriteSkin(ini_, key)) {
    qWarning("quorvex: the skin choice cannot be written to %s", ini_.Path().c_str());
  }
  return true;
}

void TSkinManager::Apply(std::string_view key) {
  // Not null here, because both callers have already checked the key with FindSkin.
  const Skin* skin = FindSkin(key);
  QString sheet;
  if (!skin->BuiltInStyle.empty()) {
    sheet = skin::BuiltInSheet(ToQString(skin->BuiltInStyle));
  } else {
    const QString path = QDir(programFolder_).filePath(ToQString(skin->ThemeFile));
    const skin::SheetResult result = skin::ReadThemeFile(path);
    // A theme file that cannot be used gives the plain look; the program goes on.
    if (result.Ok) {
      sheet = result.Sheet;
    } else {
      qWarning("quorvex: skin %s: %s; using the plain look", skin->Key.data(),
               qUtf8Printable(result.Error));
    }
  }
  // The key is recorded even when its theme file failed; the sheet is then empty, which is the
  // plain look.
  currentKey_ = std::string(key);
  currentSheet_ = sheet;
  qApp->setStyleSheet(sheet);
  emit SkinApplied(ToQString(key));
}

}  // namespace qv::app
