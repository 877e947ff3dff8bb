// The media-information dialog "视频信息提示" (TForm9): a file's container, video and audio
// facts cut from the probe's report, and the whole report on request.
#pragma once

#include <QDialog>
#include <map>
#include <string>

#include "app/model/MediaInfoTexts.h"

class QLabel;
class QPushButton;

namespace qv {
class TCustomAVProbe;
}

namespace qv::app {

class TSkinManager;

class TForm9 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm9(TSkinManager& skins, QWidget* parent = nullptr);

  // The texts the labels show the next time the dialog is shown.
  void SetTexts(MediaInfoTexts texts) { texts_ = std::move(texts); }
  const MediaInfoTexts& Texts() const { return texts_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void DetailsClick();  // "显示详细信息"

  TSkinManager& skins_;
  MediaInfoTexts texts_;
  std::map<std::string, QLabel*> values_;  // by object name
  QPushButton* details_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// What the probe says of `path` (unknown values when it cannot read it).
MediaProbeResult ProbeMedia(TCustomAVProbe& probe, const std::string& path);

// The main window's "信息" (and a double click on a row): probes `path` and shows the dialog
// modally. Nothing happens when no file of that name exists (false). A file the probe cannot
// read still opens the dialog, with empty or unknown values.
bool ShowMediaInformation(TForm9& dialog, TCustomAVProbe& probe, const std::string& path);

}  // namespace qv::app
