// The main window "Quorvex": the toolbar and its menus, the file list with its buttons, the
// preview area, the settings group and the status bar. Adding, removing, clearing and moving
// rows live here with the task slots; runs are driven by the ConversionController beside it,
// which reaches the rows and controls through the IRunView this window implements.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "app/controller/ConversionController.h"
#include "app/controller/RunView.h"
#include "app/model/ConversionSettings.h"
#include "app/model/TaskRecords.h"
#include "app/model/TaskSlots.h"
#include "component/Encorix.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace qv::app {

class FileListModel;
class DesktopActions;
class TForm4;
class TForm6;
class TForm7;
class TForm8;
class TForm9;
class TPreviewPanel;
class TSkinManager;

class TForm1 : public QMainWindow, private IRunView {
  Q_OBJECT

 public:
  // executableDir holds "LibAV"; dataDir the help page; settingsFile is system.ini. The
  // format picker and the options dialog are created with the window and live as long.
  TForm1(TSkinManager& skins, std::string executableDir, std::string dataDir,
         std::string settingsFile, QWidget* parent = nullptr);
  ~TForm1() override;

  TForm7& Picker() { return *picker_; }
  TForm8& Options() { return *options_; }
  // Replaces the desktop's actions (tests record them instead of powering off).
  void SetDesktopActions(IDesktopActions& desktop);

  // Beyond the design: files dropped on the list or named on the command line go through the
  // several-files add, without its file dialog.
  void AddDroppedFiles(const QStringList& paths);

  // For the window's own tests and the benchmark.
  TEncorix& Encorix1() { return *encorix_; }
  const TaskSlotTable& Slots() const { return *slots_; }
  ConversionController& Controller() { return *controller_; }
  ConversionSettings& Settings() { return settings_; }
  FileListModel& FileList() { return *model_; }
  QStringList LogLines() const;
  bool ListBusy() const { return listBusy_; }
  TPreviewPanel& PreviewPanel() { return *previewPanel_; }

 public slots:
  void AddOneFile();  // "添加一个视频文件"
  void AddFiles();    // "添加多个视频文件"
  void btnRemoveClick();
  void btnClearClick();
  void Button10Click();  // "上移"
  void Button11Click();  // "下移"
  void btnStartClick();
  void btnPauseClick();
  void btnStopClick();
  void Button20Click();       // "打开": the output folder in the file manager
  void BrowseOutputFolder();  // "浏览..."
  // "信息" or a double click on a row: the selected row's media information.
  void btnInfoClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Layout (MainWindow.cpp).
  void BuildToolbar();
  QWidget* BuildListGroup();
  QWidget* BuildPreviewGroup();
  QWidget* BuildSettingsGroup();
  void FormCreate();
  void LogLine(const QString& line);
  void LogBlock(const QString& line);  // between empty lines, as the add results are
  void FFLoggerLog(std::uint32_t threadId, int level, const std::string& text);

  // Rows (MainWindowList.cpp).
  bool EnsureLibraries();
  void BeginAdd(AddKind kind);
  // The format picker, and from it the options dialog, for the file or files being added;
  // true when the user confirmed (ConversionSettings filled).
  bool PickFormat();
  // One file of an add; false when the batch must stop.
  bool AddOne(const QString& path, AddKind kind, bool* added);
  void AddFileList(const QStringList& paths);
  void RowSelected();
  void SwapRows(int a, int b);
  int SelectedRowIndex() const;
  void SelectRow(int row);
  void ApplyState(WindowState state, bool rowsRemain);

  // IRunView (MainWindowRun.cpp).
  int RowCount() const override;
  int SelectedRow() const override;
  std::string RowState(int row) const override;
  void SetRowState(int row, const std::string& state) override;
  void SetRowTime(int row, const std::string& text) override;
  void SetProgress(int row, int column, std::int64_t percent) override;
  void SetRowRemaining(int row, const std::string& text) override;
  void SetRowFailed(int row, const std::string& reason) override;
  void EnterState(WindowState state) override;
  void SetStopEnabled(bool enabled) override;
  RunChoices Choices() const override;
  AfterAllAction AfterAll() const override;
  void ClearLog() override;
  void AppendLog(const std::string& line) override;
  void ShowTaskError(const std::string& message) override;
  bool ConfirmStop() override;

  TSkinManager& skins_;
  const std::string executableDir_;
  const std::string dataDir_;
  const std::string settingsFile_;
  ConversionSettings settings_;
  std::unique_ptr<TaskSlotTable> slots_;
  std::unique_ptr<TEncorix> encorix_;
  std::unique_ptr<DesktopActions> systemDesktop_;
  IDesktopActions* desktop_ = nullptr;
  std::unique_ptr<ConversionController> controller_;
  TForm8* options_ = nullptr;
  TForm7* picker_ = nullptr;
  TForm9* mediaInfo_ = nullptr;
  TForm4* about_ = nullptr;
  TForm6* update_ = nullptr;
  QCheckBox* preview_ = nullptr;           // "转换时预览"
  TPreviewPanel* previewPanel_ = nullptr;  // kelRadioGroup3 with FFPlayer2
  // Held while the window exists; main-thread work posted by other threads checks it first.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  bool listBusy_ = false;
  bool closed_ = false;

  FileListModel* model_ = nullptr;
  QTableView* list_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  QToolButton* btnAdd_ = nullptr;
  QAction* addOne_ = nullptr;
  QAction* addMany_ = nullptr;
  QToolButton* btnRemove_ = nullptr;
  QToolButton* btnClear_ = nullptr;
  QToolButton* btnStart_ = nullptr;
  QToolButton* btnPause_ = nullptr;
  QToolButton* btnStop_ = nullptr;
  QToolButton* btnSkin_ = nullptr;
  QToolButton* btnHelp_ = nullptr;
  QPushButton* up_ = nullptr;
  QPushButton* down_ = nullptr;
  QPushButton* listRemove_ = nullptr;
  QPushButton* listClear_ = nullptr;
  QPushButton* info_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPushButton* open_ = nullptr;
  QComboBox* existing_ = nullptr;
  QComboBox* afterAll_ = nullptr;
  QComboBox* cpuUsage_ = nullptr;
  QComboBox* concurrency_ = nullptr;

 public:
  // The "帮助" menu: the help page, the web site, the mail address, about and update.
  QMenu* HelpMenu() const { return helpMenu_; }

 private:
  QMenu* helpMenu_ = nullptr;
};

}  // namespace qv::app
