// The online update dialog "网上升级" (TForm6): fetches the update list (an ini file) from the
// maker's server into the settings folder and offers the link of a newer version. The file is
// untrusted: only its four keys are read, shown as plain text, and its link is opened only
// when it is an http or https address.
#pragma once

#include <QDialog>
#include <QString>
#include <string>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace qv::app {

class TSkinManager;
class TUpdateDownload;

class TForm6 : public QDialog {
  Q_OBJECT

 public:
  // `iniPath`: system.ini, whose folder also receives update.ini and whose [update] url may
  // name another update list.
  TForm6(TSkinManager& skins, std::string iniPath, QWidget* parent = nullptr);
  ~TForm6() override;

  // The folder update.ini is stored in, with its trailing "/".
  QString GetPathPath() const;
  // The update list's address: system.ini [update] url, or the maker's.
  QString UpdateListAddress() const;
  const QString& Link() const { return link_; }

 signals:
  // A check ended (either way); for whoever waits on it.
  void CheckFinished();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CheckClick();     // "检测升级"
  void DownloadClick();  // "开始下载"
  void CheckDownloaded(bool ok);
  void Line(const QString& text);

  TSkinManager& skins_;
  std::string iniPath_;
  QString currentVersion_;
  QString link_;
  TUpdateDownload* download_ = nullptr;
  QLabel* status_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* check_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* back_ = nullptr;
};

}  // namespace qv::app
