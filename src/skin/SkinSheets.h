// The style sheets behind the skins: the built-in styles are compiled into the program, a
// theme file "skins/NAME.kel" is a Qt style sheet read from beside the executable.
#pragma once

#include <QString>
#include <QStringList>

namespace qv::skin {

// The names of the built-in styles ("MacOS", "WinXP", "Protein", "DeepBlue", "BlueGlass").
QStringList BuiltInStyles();
// A built-in style's sheet; empty when there is no such style.
QString BuiltInSheet(const QString& style);

struct SheetResult {
  bool Ok = false;
  QString Sheet;
  QString Error;  // why the file could not be used
};

// Reads a theme file (UTF-8 text). A missing, unreadable or empty file is an error.
SheetResult ReadThemeFile(const QString& path);

}  // namespace qv::skin
