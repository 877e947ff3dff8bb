// The skin in use: one style sheet for the whole application, so that applying a skin restyles
// every open window at once. The key is stored under skin/SetSkin in system.ini.
#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <string_view>

#include "app/model/IniFile.h"

namespace qv::app {

class TSkinManager : public QObject {
  Q_OBJECT

 public:
  // `iniPath`: system.ini; `programFolder`: the folder that holds "skins/".
  TSkinManager(std::string iniPath, QString programFolder, QObject* parent = nullptr);

  // Reads skin/SetSkin and applies it when it differs from the look in use; "Error" or an
  // unknown key leaves the look as it is. Every window calls this when it is shown.
  void ApplyStored();
  // A "皮肤" menu choice: applies the skin to every window at once, then writes SetSkin.
  // False for a key that names no skin.
  bool Choose(std::string_view key);

  // The key applied last ("" before any), and the sheet it gave ("" for the plain look, also
  // when its theme file could not be read).
  const std::string& CurrentKey() const { return currentKey_; }
  const QString& CurrentSheet() const { return currentSheet_; }
  const std::string& IniPath() const { return ini_.Path(); }

 signals:
  void SkinApplied(const QString& key);

 private:
  void Apply(std::string_view key);

  IniFile ini_;
  QString programFolder_;
  std::string currentKey_;
  QString currentSheet_;
};

}  // namespace qv::app
