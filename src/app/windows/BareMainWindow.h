// A bare main window until the real one exists: "添加" runs the add flow through the format
// picker and the options dialog and shows what the settings became; "皮肤" changes the skin.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>

#include "app/model/ConversionSettings.h"

class QPlainTextEdit;

namespace qv {
class TEncorix;
}

namespace qv::app {

class TForm4;
class TForm6;
class TForm7;
class TForm8;
class TForm9;
class TSkinManager;

class TBareMainWindow : public QMainWindow {
  Q_OBJECT

 public:
  TBareMainWindow(TSkinManager& skins, const std::string& iniPath, std::string programFolder,
                  QWidget* parent = nullptr);
  ~TBareMainWindow() override;

  ConversionSettings& Settings() { return settings_; }
  TForm7& Picker() { return *picker_; }
  TForm8& Options() { return *options_; }

  // The add flow after the file dialog: the picker, the options dialog, and the report.
  void AddFile(const QString& file);

 private:
  void AddOneFileClick();
  void InfoClick();  // "信息": the media information of the file added last
  bool EnsureLibraries();
  void Report(const QString& line);

  TSkinManager& skins_;
  std::string programFolder_;
  ConversionSettings settings_;
  std::unique_ptr<TEncorix> encorix_;
  TForm8* options_ = nullptr;
  TForm7* picker_ = nullptr;
  TForm9* mediaInfo_ = nullptr;
  TForm4* about_ = nullptr;
  TForm6* update_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
};

}  // namespace qv::app
