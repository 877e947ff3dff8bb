/*
 * A bare main window: a toolbar with add, skin, information and help buttons above a read-only
 * log. The constructor puts the output folder from the ini file into settings_, which the options
 * dialog and the format picker both hold by reference. The media libraries are loaded on the first
 * add or information click, not at start. An add resets the settings, asks for one file and runs
 * the picker, which leads on to the options dialog; the log then gets a cancel line or a summary
 * of the resulting settings.
 */
#include "app/windows/BareMainWindow.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

#include "app/model/OutputCatalogue.h"
#include "app/model/SystemSettings.h"
#include "app/windows/AboutDialog.h"
#include "app/windows/FormatPicker.h"
#include "app/windows/HelpMenu.h"
#include "app/windows/MediaInfoDialog.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/QtText.h"
#include "app/windows/SkinManager.h"
#include "app/windows/SkinMenu.h"
#include "app/windows/UpdateDialog.h"
#include "component/Encorix.h"

namespace qv::app {

TBareMainWindow::TBareMainWindow(TSkinManager& skins, const std::string& iniPath,
                                 std::string programFolder, QWidget* parent)
    : QMainWindow(parent), skins_(skins), programFolder_(std::move(programFolder)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Quorvex"));

  IniFile ini(iniPath);
  // The user's home folder is passed along with the ini file, and StartupOutputFolder decides
  // which folder goes into the settings.
  settings_.OutputFolder = StartupOutputFolder(
      ini, QStandardPaths::writableLocation(QStandardPaths::HomeLocation).toStdString());

  const std::string libraryFolder = programFolder_ + "/LibAV";
  // The options dialog must exist before the picker, which is given a reference to it.
  options_ = new TForm8(settings_, skins_, libraryFolder, this);
  picker_ = new TForm7(settings_, *options_, skins_, this);

  auto* toolbar = addToolBar(QStringLiteral("工具栏"));
  toolbar->setObjectName(QStringLiteral("ToolBar"));
  toolbar->setMovable(false);
  auto* add = new QToolButton(toolbar);
  add->setObjectName(QStringLiteral("btnAdd"));
  add->setText(QStringLiteral("添加"));
  add->setAccessibleName(QStringLiteral("添加"));
  add->setToolTip(QStringLiteral("添加要转换的视频音频文件"));
  add->setFocusPolicy(Qt::StrongFocus);
  // With MenuButtonPopup, a click on the button itself adds a file at once, and the arrow opens a
  // menu whose one item does the same.
  add->setPopupMode(QToolButton::MenuButtonPopup);
  auto* addMenu = new QMenu(add);
  QAction* addOne = addMenu->addAction(QStringLiteral("添加一个视频文件"));
  addOne->setObjectName(QStringLiteral("MenuItem15"));
  add->setMenu(addMenu);
  connect(add, &QToolButton::clicked, this, &TBareMainWindow::AddOneFileClick);
  connect(addOne, &QAction::triggered, this, &TBareMainWindow::AddOneFileClick);
  toolbar->addWidget(add);

  auto* skinButton = new QToolButton(toolbar);
  skinButton->setObjectName(QStringLiteral("btnSkin"));
  skinButton->setText(QStringLiteral("皮肤"));
  skinButton->setAccessibleName(QStringLiteral("皮肤"));
  skinButton->setToolTip(QStringLiteral("更换软件外观皮肤"));
  skinButton->setFocusPolicy(Qt::StrongFocus);
  // With InstantPopup, the whole button only opens the skin menu, so it has no clicked handler.
  skinButton->setPopupMode(QToolButton::InstantPopup);
  skinButton->setMenu(CreateSkinMenu(skins_, this));
  toolbar->addWidget(skinButton);

  mediaInfo_ = new TForm9(skins_, this);
  auto* info = new QToolButton(toolbar);
  info->setObjectName(QStringLiteral("btnInfo"));
  info->setText(QStringLiteral("信息"));
  info->setAccessibleName(QStringLiteral("信息"));
  info->setToolTip(QStringLiteral("查看最后添加的文件的视频信息"));
  info->setFocusPolicy(Qt::StrongFocus);
  connect(info, &QToolButton::clicked, this, &TBareMainWindow::InfoClick);
  toolbar->addWidget(info);

  // The about and update dialogs are made before the help menu, which is given references to both.
  about_ = new TForm4(skins_, this);
  update_ = new TForm6(skins_, iniPath, this);
  auto* helpButton = new QToolButton(toolbar);
  helpButton->setObjectName(QStringLiteral("btnHelp"));
  helpButton->setText(QStringLiteral("帮助"));
  helpButton->setAccessibleName(QStringLiteral("帮助"));
  helpButton->setFocusPolicy(Qt::StrongFocus);
  helpButton->setPopupMode(QToolButton::InstantPopup);
  auto* helpMenu = new QMenu(helpButton);
  FillHelpMenu(*helpMenu, *about_, *update_, QString::fromStdString(programFolder_));
  helpButton->setMenu(helpMenu);
  toolbar->addWidget(helpButton);

  log_ = new QPlainTextEdit(this);
  log_->setObjectName(QStringLiteral("LogMemo"));
  log_->setAccessibleName(QStringLiteral("转换设置"));
  log_->setReadOnly(true);
  log_->setPlainText(QStringLiteral("输出文件存放目录：%1\n点击“添加”选择一个视频或音频文件。")
                         .arg(QString::fromStdString(settings_.OutputFolder)));
  setCentralWidget(log_);
  resize(851, 588);
}

// Defaulted here, where TEncorix is a complete type as std::unique_ptr's deleter requires; the
// header only forward-declares it.
TBareMainWindow::~TBareMainWindow() = default;

void TBareMainWindow::InfoClick() {
  // Nothing happens before a file has been added, or when the libraries cannot be loaded; that
  // failure is already in the log.
  if (settings_.SourceFile.empty() || !EnsureLibraries()) return;
  ShowMediaInformation(*mediaInfo_, encorix_->Probe(), settings_.SourceFile);
}

bool TBareMainWindow::EnsureLibraries() {
  // Created once; after a failed load the object stays, and the next click calls LoadLibraries
  // again on the same LibAV folder.
  if (!encorix_) encorix_ = std::make_unique<TEncorix>();
  if (encorix_->LibrariesLoaded() || encorix_->LoadLibraries(programFolder_ + "/LibAV"))
    return true;
  Report(QString::fromStdString(encorix_->LastError()));
  return false;
}

void TBareMainWindow::AddOneFileClick() {
  // The reset comes first, so a failed library load or a cancelled file dialog still leaves the
  // settings reset.
  ResetSettings(settings_);
  if (!EnsureLibraries()) return;
  const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("添加一个视频文件"));
  if (file.isEmpty() || !QFileInfo::exists(file)) return;
  AddFile(file);
}

void TBareMainWindow::AddFile(const QString& file) {
  options_->SetCutOption(false, true);
  settings_.SourceFile = file.toStdString();
  options_->SetLastChosenFile(settings_.SourceFile);
  // The picker's exec runs the options dialog as well; it returns once the options were accepted
  // or the picker was closed without going on.
  picker_->exec();
  // The file name stays in SourceFile even after a cancel, so the information button can still
  // show it.
  if (picker_->PickResult() == QLatin1String(kPickResultCancelled)) {
    Report(QStringLiteral("已取消：%1").arg(file));
    return;
  }
  // An unknown type leaves the parentheses empty, and an empty codec name is shown as 默认.
  const OutputType* type = FindOutputType(settings_.OutputTypeIndex);
  Report(
      QStringLiteral("%1\n  → %2 (%3)\n  视频 %4 %5 %6 %7，音频 %8 %9 %10")
          .arg(file, QString::fromStdString(settings_.OutputFile),
               type ? ToQString(type->Caption) : QString(),
               QString::fromStdString(settings_.VideoCodec.empty() ? "默认" : settings_.VideoCodec),
               QString::number(settings_.VideoBitrate), QString::fromStdString(settings_.FrameSize),
               QString::fromStdString(settings_.FrameRate),
               QString::fromStdString(settings_.AudioCodec.empty() ? "默认" : settings_.AudioCodec),
               QString::number(settings_.AudioBitrate),
               QString::fromStdString(settings_.AudioSampleRate)));
}

void TBareMainWindow::Report(const QString& line) { log_->appendPlainText(line); }

}  // namespace qv::app
