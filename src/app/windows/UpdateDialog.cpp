/*
 * The modal update dialog. A check downloads the update list through TUpdateDownload into
 * update.ini beside system.ini. CheckDownloaded then reads four keys from that file and compares
 * the version with the built-in one; any difference enables the download button and stores the
 * link. DownloadClick hands the link to the desktop only when it is an http or https address.
 * showEvent resets status, memo, progress and the download button every time the dialog opens.
 */
#include "app/windows/UpdateDialog.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/model/IniFile.h"
#include "app/model/ProductInfo.h"
#include "app/windows/DesktopOpen.h"
#include "app/windows/QtText.h"
#include "app/windows/SkinManager.h"
#include "app/windows/UpdateDownload.h"

namespace qv::app {
namespace {

const char* kFailed = "连接失败!可能网络忙或没连接到网络...";
const char* kNoNewVersion = "没有检测到新版本,现在使用的为最新版本!";

bool IsWebAddress(const QString& link) {
  const QUrl url(link, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace

// download_ is a child of the dialog, so it is deleted with it; its destructor disconnects the
// reply first, so no download callback reaches the dialog afterwards.
TForm6::TForm6(TSkinManager& skins, std::string iniPath, QWidget* parent)
    : QDialog(parent),
      skins_(skins),
      iniPath_(std::move(iniPath)),
      currentVersion_(QString::fromUtf8(kUpdateVersion)),
      download_(new TUpdateDownload(this)) {
  setObjectName(QStringLiteral("Form6"));
  setWindowTitle(QStringLiteral("网上升级"));
  setModal(true);
  setFixedSize(604, 412);

  auto* layout = new QVBoxLayout(this);
  for (const char* text :
       {"软件更新步骤:", "1.请确认您已经连接到网上,如果您设置了防火墙,必须允许程序通过.",
        "2.检测软件是否有新版本,如果有点击下载按钮.",
        "3.软件更新可能需要30秒--几分钟,这期间请您耐心等待..."})
    layout->addWidget(new QLabel(QString::fromUtf8(text), this));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("StatusLabel"));
  // The status is shown as plain text, so no string in it is ever read as markup.
  status_->setTextFormat(Qt::PlainText);
  layout->addWidget(status_);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("Memo1"));
  memo_->setAccessibleName(QStringLiteral("升级信息"));
  memo_->setReadOnly(true);
  // The stretch factor 1 gives the memo all the spare height of the fixed-size dialog.
  layout->addWidget(memo_, 1);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ProgressBar1"));
  progress_->setRange(0, 100);
  progress_->setAccessibleName(QStringLiteral("进度"));
  layout->addWidget(progress_);
  auto* buttons = new QHBoxLayout;
  check_ = new QPushButton(QStringLiteral("检测升级"), this);
  check_->setAccessibleName(QStringLiteral("检测升级"));
  check_->setObjectName(QStringLiteral("btnCheck"));
  start_ = new QPushButton(QStringLiteral("开始下载"), this);
  start_->setAccessibleName(QStringLiteral("开始下载"));
  start_->setObjectName(QStringLiteral("btnDownload"));
  back_ = new QPushButton(QStringLiteral("返回"), this);
  back_->setAccessibleName(QStringLiteral("返回"));
  back_->setObjectName(QStringLiteral("btnBack"));
  buttons->addStretch();
  buttons->addWidget(check_);
  buttons->addWidget(start_);
  buttons->addWidget(back_);
  layout->addLayout(buttons);
  connect(check_, &QPushButton::clicked, this, &TForm6::CheckClick);
  connect(start_, &QPushButton::clicked, this, &TForm6::DownloadClick);
  connect(back_, &QPushButton::clicked, this, &QDialog::reject);
}

TForm6::~TForm6() = default;

QString TForm6::GetPathPath() const {
  // Returns the folder of system.ini with a trailing "/", so callers can append a file name
  // directly: "/opt/q/system.ini" gives "/opt/q/".
  return QFileInfo(ToQString(iniPath_)).absolutePath() + QStringLiteral("/");
}

QString TForm6::UpdateListAddress() const {
  // "Error" is what a missing key reads as; both it and an empty value fall back to the built-in
  // list address.
  const std::string url = IniFile(iniPath_).ReadString("update", "url", "Error");
  return url.empty() || url == "Error" ? QString::fromUtf8(kUpdateListAddress) : ToQString(url);
}

void TForm6::showEvent(QShowEvent* event) {
  // Each showing re-applies the stored skin and resets the widgets, so a reopened dialog shows no
  // earlier results and a disabled download button.
  skins_.ApplyStored();
  memo_->clear();
  status_->setText(QStringLiteral("状态信息:"));
  start_->setEnabled(false);
  progress_->setValue(0);
  QDialog::showEvent(event);
}

void TForm6::Line(const QString& text) { memo_->appendPlainText(text); }

void TForm6::CheckClick() {
  // Ignored while a list is still downloading; check_ is also disabled during that time.
  if (download_->Running()) return;
  progress_->setValue(0);
  status_->setText(QStringLiteral("正在连接软件网站...."));
  memo_->clear();
  Line(QStringLiteral("正在连接软件网站,请您耐心等待...."));
  // Progress moves to 20 while connecting, 50 once the list has arrived, and 100 after the
  // comparison.
  progress_->setValue(20);
  // The dialog stays responsive while the list downloads; a second check waits for this one.
  check_->setEnabled(false);
  // The failure reason passed to the callback is dropped, so a failed check shows only the fixed
  // kFailed message.
  download_->Start(QUrl(UpdateListAddress()), GetPathPath() + QStringLiteral("update.ini"),
                   [this](bool ok, const QString&) { CheckDownloaded(ok); });
}

void TForm6::CheckDownloaded(bool ok) {
  check_->setEnabled(true);
  if (!ok) {
    status_->setText(QString::fromUtf8(kFailed));
    memo_->clear();
    Line(QString::fromUtf8(kFailed));
    emit CheckFinished();
    return;
  }
  progress_->setValue(50);
  status_->setText(QStringLiteral("正在检测新版本的程序...."));
  // Reads the file that was just saved; each missing key reads as "".
  const IniFile list((GetPathPath() + QStringLiteral("update.ini")).toStdString());
  const QString newest = ToQString(list.ReadString("version", "new", ""));
  const QString date = ToQString(list.ReadString("version", "date", ""));
  const QString links = ToQString(list.ReadString("version", "links1", ""));
  const QString size = ToQString(list.ReadString("version", "size", ""));
  // Any difference from the built-in version takes this branch, so a list without a [version] new
  // key, which reads as "", also takes it.
  if (newest != currentVersion_) {
    memo_->clear();
    status_->setText(QStringLiteral("发现新版本程序,您可以升级下载新版本。"));
    Line(QStringLiteral("发现新版本程序...."));
    Line(QStringLiteral("软件名称:") + QString::fromUtf8(kProductName));
    Line(QStringLiteral("最新版本:") + newest);
    Line(QStringLiteral("更新日期:") + date);
    Line(QStringLiteral("软件大小:") + size);
    Line(QStringLiteral("下载链接:") + links);
    Line(QString());
    start_->setEnabled(true);
    // Kept for DownloadClick; the download button is enabled only on this branch.
    link_ = links;
    progress_->setValue(100);
    Line(QStringLiteral(
        "检测完成,您可以点击<开始下载>按钮打开下载最新升级版本。推荐您使用（网际快车）软件下载。"));
  } else {
    status_->setText(QString::fromUtf8(kNoNewVersion));
    memo_->clear();
    Line(QString::fromUtf8(kNoNewVersion));
    progress_->setValue(100);
  }
  emit CheckFinished();
}

void TForm6::DownloadClick() {
  memo_->clear();
  // The link comes from a file off the network: only a web address goes to the browser.
  if (IsWebAddress(link_)) {
    OpenDesktopUrl(QUrl(link_, QUrl::StrictMode));
  } else {
    Line(QStringLiteral("下载链接不是网址,不能打开:") + link_);
  }
}

}  // namespace qv::app
