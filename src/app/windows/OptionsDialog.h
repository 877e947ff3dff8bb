// The options dialog "选项设置" (TForm8): the ten lists, the filter boxes and the clip range of
// one output type. A view of OptionsDialogState; "确定" turns it into conversion settings.
#pragma once

#include <QDialog>
#include <array>
#include <memory>
#include <string>

#include "app/model/ConversionSettings.h"
#include "app/model/OptionsDialogModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {
class TEncorix;
}

namespace qv::app {

class TSkinManager;

class TForm8 : public QDialog {
  Q_OBJECT

 public:
  // `libraryFolder`: the "LibAV" folder the duration probe loads the media libraries from
  // when the main window has not loaded them yet.
  TForm8(ConversionSettings& settings, TSkinManager& skins, std::string libraryFolder,
         QWidget* parent = nullptr);
  ~TForm8() override;

  // The file last chosen in the main window's single-file open dialog: the duration probe
  // reads it (for a multi-file add it is the file of the last single add, or empty).
  void SetLastChosenFile(const std::string& file) { lastChosenFile_ = file; }
  // "允许截取视频" as the add commands set it: unchecked, enabled for a single-file add and
  // disabled for a multi-file add.
  void SetCutOption(bool checked, bool enabled);

  const OptionsDialogState& State() const { return state_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void ShowSequence();
  void ProbeDuration();
  void Render();
  void RenderList(DialogList list);
  void RenderClip();
  void ListChanged(DialogList list, int row);
  void VideoEncoderChanged(int row);  // kelComboBox1Change
  void ClipCheckClick(bool checked);  // kelCheckBox1Click
  void OkClick();                     // kelButton1 "确定"
  void PreviewClick();                // kelButton3 "预览视频"

  ConversionSettings& settings_;
  TSkinManager& skins_;
  std::string libraryFolder_;
  std::string lastChosenFile_;
  OptionsDialogState state_;
  // The dialog's own encoder component, used only by the duration probe.
  std::unique_ptr<TEncorix> encorix_;

  QLineEdit* source_ = nullptr;
  std::array<QComboBox*, kDialogListCount> lists_{};
  std::array<QCheckBox*, 3> filters_{};
  QCheckBox* clip_ = nullptr;
  std::array<QLineEdit*, 6> clipBoxes_{};
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* preview_ = nullptr;
};

}  // namespace qv::app
