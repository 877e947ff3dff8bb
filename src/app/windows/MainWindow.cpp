// The main window's layout, start-up, log, output folder and closing.
#include "app/windows/MainWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/model/IniFile.h"
#include "app/model/SystemSettings.h"
#include "app/windows/AboutDialog.h"
#include "app/windows/ConversionPreview.h"
#include "app/windows/DesktopActions.h"
#include "app/windows/FileListModel.h"
#include "app/windows/FormatPicker.h"
#include "app/windows/HelpMenu.h"
#include "app/windows/MediaInfoDialog.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/PreviewPanel.h"
#include "app/windows/ProgressDelegate.h"
#include "app/windows/SkinMenu.h"
#include "app/windows/UpdateDialog.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/MainThread.h"

namespace qv::app {

namespace {

// The window's fixed client size in pixels, applied by setFixedSize in the constructor.
constexpr int kClientWidth = 851;
constexpr int kClientHeight = 588;
constexpr int kRowHeight = 20;
// One pixel width per model column, applied in order by BuildListGroup; the array size ties it to
// FileListModel::ColumnCount.
constexpr int kColumnWidths[FileListModel::ColumnCount] = {40, 120, 60, 60, 80, 150, 64};

// Qt creates the QToolButton for an action added to a toolbar; widgetForAction fetches it. The
// action gets "act" plus the name and the button gets the plain name, so both can be found by
// object name.
QToolButton* ToolButton(QToolBar* bar, const char* objectName, const char* caption,
                        const char* hint) {
  auto* action = new QAction(QString::fromUtf8(caption), bar);
  action->setStatusTip(QString::fromUtf8(hint));
  action->setToolTip(QString::fromUtf8(hint));
  action->setObjectName(QString("act") + objectName);
  bar->addAction(action);
  auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
  button->setObjectName(objectName);
  button->setAccessibleName(QString::fromUtf8(caption));
  button->setFocusPolicy(Qt::TabFocus);  // toolbar buttons are skipped by Tab otherwise
  return button;
}

QPushButton* Button(const char* objectName, const char* caption, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(objectName);
  button->setAccessibleName(QString::fromUtf8(caption));
  return button;
}

// The box is created without a parent and is owned only once a layout or setParent places it.
// Setting the label's buddy ties the caption to the box.
QComboBox* Selector(const char* objectName, const char* caption,
                    std::initializer_list<const char*> entries, QLabel* label) {
  auto* box = new QComboBox;
  box->setObjectName(objectName);
  for (const char* entry : entries) box->addItem(QString::fromUtf8(entry));
  box->setAccessibleName(QString::fromUtf8(caption));
  label->setBuddy(box);
  return box;
}

}  // namespace

// Members initialise in declaration order, so systemDesktop_ exists before desktop_ takes its
// pointer. desktop_ keeps pointing at it until SetDesktopActions replaces it.
TForm1::TForm1(TSkinManager& skins, std::string executableDir, std::string dataDir,
               std::string settingsFile, QWidget* parent)
    : QMainWindow(parent),
      skins_(skins),
      executableDir_(std::move(executableDir)),
      dataDir_(std::move(dataDir)),
      settingsFile_(std::move(settingsFile)),
      slots_(std::make_unique<TaskSlotTable>()),
      encorix_(std::make_unique<TEncorix>()),
      systemDesktop_(std::make_unique<DesktopActions>()),
      desktop_(systemDesktop_.get()) {
  setObjectName("Form1");
  // Fixed-size dialog-style window: no maximise button.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  setAcceptDrops(true);
  encorix_->SetPreviewWindowFactory(QtPreviewWindowFactory());
  mediaInfo_ = new TForm9(skins_, this);

  // The groups must be built before FormCreate, which writes to folder_, the combo boxes and
  // previewPanel_. BuildPreviewGroup also reads desktop_, which is already set.
  BuildToolbar();
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(6, 4, 6, 2);
  column->setSpacing(4);
  auto* middle = new QHBoxLayout;
  middle->addWidget(BuildListGroup(), 1);
  middle->addWidget(BuildPreviewGroup());
  column->addLayout(middle, 1);
  column->addWidget(BuildSettingsGroup());
  setCentralWidget(central);
  statusBar()->setObjectName("StatusBar1");
  statusBar()->setSizeGripEnabled(false);

  // Kept by the window, not shown: the add results and every line of the logger.
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo1");
  memo_->setReadOnly(true);
  memo_->hide();

  // A notice thread reaches the UI thread through the runtime's queue (its locks are ours, so
  // the hand-over is visible to ThreadSanitizer); there the notices are applied from Qt's
  // event loop, never from inside a wait that serves the queue (StopTasks waiting for its
  // tasks must not see the run end and the tasks cleared under it).
  std::weak_ptr<int> alive = alive_;
  // The weak pointer lets a wakeup that arrives after the window is destroyed do nothing. The
  // queued invokeMethod then defers ApplyNotices to a later pass of the event loop.
  auto wakeup = [this, alive] {
    PostToMainThread([this, alive] {
      if (alive.lock())
        QMetaObject::invokeMethod(
            this, [this] { controller_->ApplyNotices(); }, Qt::QueuedConnection);
    });
  };
  controller_ = std::make_unique<ConversionController>(
      *encorix_, *slots_, static_cast<IRunView&>(*this), *desktop_, std::move(wakeup));
  FormCreate();
  // The dialogs come after the window, and live as long.
  options_ = new TForm8(settings_, skins_, executableDir_ + "/LibAV", this);
  picker_ = new TForm7(settings_, *options_, skins_, this);
}

TForm1::~TForm1() {
  // The log hook is removed first, so no later log line reaches FFLoggerLog while the window's
  // members are being torn down.
  GetLogger().SetOnLog(nullptr);
  controller_.reset();  // closes the notice queue before the component goes
}

void TForm1::BuildToolbar() {
  auto* bar = addToolBar(QString::fromUtf8("工具栏"));
  bar->setObjectName("ToolBar1");
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->setContextMenuPolicy(Qt::PreventContextMenu);

  btnAdd_ = ToolButton(bar, "btnAdd", "添加", "添加要转换的视频音频文件");
  auto* addMenu = new QMenu(btnAdd_);
  addMenu->setObjectName("PopupMenu1");
  addOne_ = addMenu->addAction(QString::fromUtf8("添加一个视频文件"));
  addOne_->setObjectName("MenuItem15");
  addMany_ = addMenu->addAction(QString::fromUtf8("添加多个视频文件"));
  addMany_->setObjectName("N2");
  btnAdd_->setMenu(addMenu);
  // InstantPopup opens the menu on a plain click; the add button itself has no clicked handler,
  // only the two menu actions.
  btnAdd_->setPopupMode(QToolButton::InstantPopup);
  connect(addOne_, &QAction::triggered, this, &TForm1::AddOneFile);
  connect(addMany_, &QAction::triggered, this, &TForm1::AddFiles);

  btnRemove_ = ToolButton(bar, "btnRemove", "移除", "从列表中删除选中的文件");
  btnClear_ = ToolButton(bar, "btnClear", "清空", "清空转换列表");
  bar->addSeparator();
  btnStart_ = ToolButton(bar, "btnStart", "转换", "开始转换视频");
  btnPause_ = ToolButton(bar, "btnPause", "暂停", "暂停视频转换");
  btnStop_ = ToolButton(bar, "btnStop", "停止", "停止视频转换");
  bar->addSeparator();
  btnSkin_ = ToolButton(bar, "btnSkin", "皮肤", "更换软件外观皮肤");
  btnSkin_->setMenu(CreateSkinMenu(skins_, this));
  btnSkin_->setPopupMode(QToolButton::InstantPopup);
  btnHelp_ = ToolButton(bar, "btnHelp", "帮助", "软件帮助");
  helpMenu_ = new QMenu(btnHelp_);
  helpMenu_->setObjectName("HelpMenu");
  btnHelp_->setMenu(helpMenu_);
  btnHelp_->setPopupMode(QToolButton::InstantPopup);
  QAction* help = helpMenu_->addAction(QString::fromUtf8("帮助系统?"));
  help->setObjectName("HelpSystem");
  help->setShortcut(QKeySequence(Qt::Key_F1));
  help->setShortcutContext(Qt::ApplicationShortcut);
  addAction(help);  // F1 works while the menu is closed
  connect(help, &QAction::triggered, this, [this] {
    desktop_->OpenFolder(dataDir_ + "/help.html");  // the desktop opens the page in the browser
  });
  helpMenu_->addSeparator();
  about_ = new TForm4(skins_, this);
  update_ = new TForm6(skins_, settingsFile_, this);
  // The help page entry and a separator are already in the menu, so FillHelpMenu's entries follow
  // them.
  FillHelpMenu(*helpMenu_, *about_, *update_);

  // The toolbar's remove and clear buttons share their handlers with the list group's buttons of
  // the same captions.
  connect(btnRemove_, &QToolButton::clicked, this, &TForm1::btnRemoveClick);
  connect(btnClear_, &QToolButton::clicked, this, &TForm1::btnClearClick);
  connect(btnStart_, &QToolButton::clicked, this, &TForm1::btnStartClick);
  connect(btnPause_, &QToolButton::clicked, this, &TForm1::btnPauseClick);
  connect(btnStop_, &QToolButton::clicked, this, &TForm1::btnStopClick);
}

QWidget* TForm1::BuildListGroup() {
  auto* group = new QGroupBox(QString::fromUtf8("转换列表"));
  group->setObjectName("GroupBox1");
  auto* layout = new QVBoxLayout(group);
  layout->setContentsMargins(6, 6, 6, 6);

  model_ = new FileListModel(this);
  list_ = new QTableView;
  list_->setObjectName("ListView1");
  list_->setAccessibleName(QString::fromUtf8("转换列表"));
  list_->setModel(model_);
  // The delegate is parented to the table and is destroyed with it.
  list_->setItemDelegate(new ProgressDelegate(list_));
  list_->setShowGrid(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setWordWrap(false);
  // ElideLeft cuts the start of long text, so the end of a path stays visible.
  list_->setTextElideMode(Qt::ElideLeft);  // a long path keeps its file name in view
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  list_->horizontalHeader()->setHighlightSections(false);
  for (int c = 0; c < FileListModel::ColumnCount; ++c) list_->setColumnWidth(c, kColumnWidths[c]);
  layout->addWidget(list_, 1);
  // The selection model is created by setModel, so this connection has to come after it.
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TForm1::RowSelected);

  auto* buttons = new QHBoxLayout;
  up_ = Button("Button10", "上移", group);
  down_ = Button("Button11", "下移", group);
  listRemove_ = Button("btnListRemove", "移除", group);
  listClear_ = Button("btnListClear", "清空", group);
  info_ = Button("btnInfo", "信息", group);
  for (QPushButton* b : {up_, down_, listRemove_, listClear_, info_}) buttons->addWidget(b);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  connect(up_, &QPushButton::clicked, this, &TForm1::Button10Click);
  connect(down_, &QPushButton::clicked, this, &TForm1::Button11Click);
  connect(listRemove_, &QPushButton::clicked, this, &TForm1::btnRemoveClick);
  connect(listClear_, &QPushButton::clicked, this, &TForm1::btnClearClick);
  connect(info_, &QPushButton::clicked, this, &TForm1::btnInfoClick);
  // A double click on a row does the same as the "信息" button.
  connect(list_, &QAbstractItemView::doubleClicked, this, &TForm1::btnInfoClick);
  return group;
}

QWidget* TForm1::BuildPreviewGroup() {
  // The panel reads desktop_, already set by the constructor; SetDesktopActions later hands it any
  // replacement.
  previewPanel_ = new TPreviewPanel(executableDir_, dataDir_, settingsFile_,
                                    CurrentSettingsLocations(executableDir_).Home);
  previewPanel_->SetDesktop(*desktop_);
  // The panel asks through this callback whether a row is selected; SelectedRowIndex returns -1
  // when none is.
  previewPanel_->SetRowSelectedCheck([this] { return SelectedRowIndex() >= 0; });
  connect(previewPanel_, &TPreviewPanel::LogLine, this, &TForm1::LogLine);
  connect(previewPanel_, &TPreviewPanel::StatusText, this,
          [this](const QString& text) { statusBar()->showMessage(text); });
  connect(previewPanel_, &TPreviewPanel::FocusList, this, [this] { list_->setFocus(); });
  return previewPanel_;
}

QWidget* TForm1::BuildSettingsGroup() {
  auto* group = new QGroupBox(QString::fromUtf8("转换设置"));
  group->setObjectName("GroupBox2");
  auto* grid = new QVBoxLayout(group);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setSpacing(4);

  auto* folderRow = new QHBoxLayout;
  auto* folderLabel = new QLabel(QString::fromUtf8("输出文件存放目录："));
  folder_ = new QLineEdit;
  folder_->setObjectName("edtOutputFolder");
  // Read-only, so the output folder changes only through BrowseOutputFolder, which also updates
  // settings_ and the settings file.
  folder_->setReadOnly(true);
  folder_->setAccessibleName(QString::fromUtf8("输出文件存放目录："));
  folderLabel->setBuddy(folder_);
  browse_ = Button("btnBrowse", "浏览...", group);
  open_ = Button("Button20", "打开", group);
  folderRow->addWidget(folderLabel);
  folderRow->addWidget(folder_, 1);
  folderRow->addWidget(browse_);
  folderRow->addWidget(open_);
  grid->addLayout(folderRow);
  connect(browse_, &QPushButton::clicked, this, &TForm1::BrowseOutputFolder);
  connect(open_, &QPushButton::clicked, this, &TForm1::Button20Click);

  auto* choiceRow = new QHBoxLayout;
  auto* existingLabel = new QLabel(QString::fromUtf8("如果输出文件存在："));
  existing_ = Selector("cbExisting", "如果输出文件存在：",
                       {"自动生成相应的新文件名", "直接覆盖该文件"}, existingLabel);
  auto* afterLabel = new QLabel(QString::fromUtf8("全部文件转换完毕后："));
  afterAll_ = Selector("cbAfterAll", "全部文件转换完毕后：",
                       {"无任何操作", "直接关闭计算机", "打开文件夹查看转换的文件"}, afterLabel);
  choiceRow->addWidget(existingLabel);
  choiceRow->addWidget(existing_);
  choiceRow->addSpacing(16);
  choiceRow->addWidget(afterLabel);
  choiceRow->addWidget(afterAll_);
  choiceRow->addStretch(1);
  grid->addLayout(choiceRow);

  // Beyond the design, which has no switch for it: each converting file's pictures in a
  // window of its own. Off at start.
  preview_ = new QCheckBox(QString::fromUtf8("转换时预览"), group);
  preview_->setObjectName("cbPreview");
  preview_->setAccessibleName(QString::fromUtf8("转换时预览"));
  grid->addWidget(preview_);
  // The checkbox forwards each change straight to the component; nothing is stored.
  connect(preview_, &QCheckBox::toggled, this, [this](bool on) { encorix_->SetPreview(on); });

  // Part of the group but never shown, so both stay at their start-up entries.
  auto* cpuLabel = new QLabel(QString::fromUtf8("CPU占用率修改项目："), group);
  cpuUsage_ = Selector("cbCpuUsage", "CPU占用率修改项目：",
                       {"闲置时进行", "CPU占用最低", "CPU占用一般", "正常转换"}, cpuLabel);
  // Selector creates the box without a parent; reparenting to the group makes the group own it,
  // since no layout does.
  cpuUsage_->setParent(group);
  auto* concurrencyLabel = new QLabel(QString::fromUtf8("同时进行转换的文件个数："), group);
  concurrency_ = Selector("cbConcurrency", "同时进行转换的文件个数：", {}, concurrencyLabel);
  // Ten entries, "1个文件" to "10个文件": index 0 means one file at a time.
  for (int n = 1; n <= 10; ++n)
    concurrency_->addItem(QString::number(n) + QString::fromUtf8("个文件"));
  concurrency_->setParent(group);
  for (QWidget* hidden :
       std::initializer_list<QWidget*>{cpuLabel, cpuUsage_, concurrencyLabel, concurrency_}) {
    hidden->hide();
  }
  return group;
}

// Resets the per-run state (no output file, all task slots free) and loads the output folder from
// the settings file, using the home location given to StartupOutputFolder. It then sets the combo
// boxes' start entries and the empty start-up state.
void TForm1::FormCreate() {
  setWindowTitle("Quorvex");
  settings_.OutputFile.clear();
  slots_->MarkAllFree();
  IniFile ini(settingsFile_);
  settings_.OutputFolder = StartupOutputFolder(ini, CurrentSettingsLocations(executableDir_).Home);
  folder_->setText(QString::fromStdString(settings_.OutputFolder));
  // The enum value is used directly as the combo index, so it relies on AfterAllAction following
  // the entry order above.
  afterAll_->setCurrentIndex(static_cast<int>(AfterAllAction::OpenFolder));
  // Index 3 is "正常转换"; concurrency index 0 is one file; existing index 0 is "自动生成相应的新文件名".
  cpuUsage_->setCurrentIndex(3);
  concurrency_->setCurrentIndex(0);
  existing_->setCurrentIndex(0);
  ApplyState(WindowState::StartupEmpty, false);
  previewPanel_->CheckStoredPictureType();
  // The callback forwards each logged line to FFLoggerLog, which formats it and adds it to the
  // hidden log.
  GetLogger().SetOnLog(
      [this](const void*, std::uint32_t threadId, TLogLevel level, const std::string& text) {
        FFLoggerLog(threadId, static_cast<int>(level), text);
      });
}

// Prefixes each line with the thread id and level and strips trailing line breaks, because
// appendPlainText adds its own. For example, thread 3, level 16, text "done\r\n" becomes "#3.16:
// done".
void TForm1::FFLoggerLog(std::uint32_t threadId, int level, const std::string& text) {
  QString line = "#" + QString::number(threadId) + "." + QString::number(level) + ": " +
                 QString::fromStdString(text);
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  LogLine(line);
}

void TForm1::LogLine(const QString& line) { memo_->appendPlainText(line); }

// Puts the line between two empty lines; each LogLine call becomes its own line in the hidden log.
void TForm1::LogBlock(const QString& line) {
  LogLine({});
  LogLine(line);
  LogLine({});
}

// An empty log gives an empty list rather than a list holding one empty string, which splitting ""
// would return.
QStringList TForm1::LogLines() const {
  QString text = memo_->toPlainText();
  return text.isEmpty() ? QStringList() : text.split('\n');
}

void TForm1::BrowseOutputFolder() {
  const QString current = folder_->text();
  // An empty start directory is passed when the shown folder does not exist, leaving the choice of
  // starting place to the dialog.
  QFileDialog dialog(this, QString::fromUtf8("选择输出文件存放目录"),
                     QDir(current).exists() ? current : QString());
  dialog.setObjectName("FolderDialog");
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // Cancelling, or confirming with nothing chosen, leaves the folder, settings_ and the settings
  // file unchanged.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // cleanPath normalises the chosen path, for example removing a trailing separator, before it is
  // shown, kept in settings_ and stored.
  const QString chosen = QDir::cleanPath(dialog.selectedFiles().first());
  folder_->setText(chosen);
  settings_.OutputFolder = chosen.toStdString();
  IniFile ini(settingsFile_);
  StoreOutputFolder(ini, settings_.OutputFolder);
}

// Opens whatever the read-only field shows, which is the same folder held in
// settings_.OutputFolder.
void TForm1::Button20Click() { desktop_->OpenFolder(folder_->text().toStdString()); }

// The window, the preview panel and the controller are all pointed at the same actions. The object
// passed in is held by pointer, so it has to outlive the window.
void TForm1::SetDesktopActions(IDesktopActions& desktop) {
  desktop_ = &desktop;
  previewPanel_->SetDesktop(desktop);
  controller_->SetDesktop(desktop);
}

// closed_ makes the shutdown steps run once even if close is requested again; the event is always
// accepted, so the window always closes.
void TForm1::closeEvent(QCloseEvent* event) {
  // No question: running tasks stop, finish their outputs, and no row changes any more.
  if (!closed_) {
    closed_ = true;
    previewPanel_->DetachEvents();
    previewPanel_->ClosePreview();
    controller_->CloseWindow();
    GetLogger().SetOnLog(nullptr);
  }
  event->accept();
}

}  // namespace qv::app
