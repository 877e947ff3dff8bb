/*
 * Implements the MainWindowTest fixture. It builds the real main window from a scratch system.ini
 * and drives the window's modal popups, file dialogs, the picker, the options dialog and message
 * boxes through one shared queue of steps. A 10 ms timer runs the steps. A step returns false
 * while its window is not yet visible and is then retried from the front of the queue, so steps
 * always act in the order they were queued. Helpers queue their steps first and then click the
 * control that opens the first window. TearDown fails the test if any step was never consumed.
 */
#include "MainWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <filesystem>

#include "TestSupport.h"
#include "app/model/IniFile.h"
#include "app/model/SystemSettings.h"
#include "app/windows/FileListModel.h"
#include "app/windows/FormatPicker.h"
#include "app/windows/OptionsDialog.h"

namespace qv::test {

namespace {

// Steps that wait for a window to appear (a menu, a dialog, a box) and act on it; a timer
// tries the first step until it reports done, so a modal exec() in the window can be driven.
std::deque<std::function<bool()>>& Steps() {
  // Function-local static shared by every test in the process. SetUp and TearDown each clear it.
  static std::deque<std::function<bool()>> steps;
  return steps;
}

void EnsureStepTimer() {
  // Created once per process and parented to qApp. Later calls return at once, so only one timer
  // ever serves the queue.
  static QTimer* timer = nullptr;
  if (timer != nullptr) return;
  timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [] {
    if (Steps().empty()) return;
    // Taken off first and run from a posted call: acting may open the next modal window, and
    // Qt does not fire a timer again while its own handler is running.
    auto step = std::make_shared<std::function<bool()>>(std::move(Steps().front()));
    Steps().pop_front();
    QMetaObject::invokeMethod(
        qApp,
        [step] {
          // On false the step goes back to the front, ahead of any later step, and the next tick
          // retries it.
          if (!(*step)()) Steps().push_front(std::move(*step));
        },
        Qt::QueuedConnection);
  });
  timer->start();
}

// Returns the first visible top-level widget of type T. A hidden one, such as a dialog that has
// closed but is not deleted yet, is skipped.
template <typename T>
T* VisibleTopLevel() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<T*>(widget); found != nullptr && found->isVisible())
      return found;
  }
  return nullptr;
}

}  // namespace

// bool streams as 0 or 1, so the nine flags print as digits in field order. The start-up state
// {true,false,false,false,true,false,false,false,true} prints as 100010001.
std::ostream& operator<<(std::ostream& out, const Controls& c) {
  return out << c.add << c.remove << c.clear << c.listClear << c.move << c.start << c.pause
             << c.stop << c.settings;
}

// The remove flag is read from btnRemove and the move flag from Button10. Their partners are only
// compared with them.
Controls MainWindowTest::Now() {
  EXPECT_EQ(Enabled("btnRemove"), Enabled("btnListRemove")) << "the two 移除 switch together";
  EXPECT_EQ(Enabled("Button10"), Enabled("Button11"));
  return {Enabled("btnAdd"),       Enabled("btnRemove"), Enabled("btnClear"),
          Enabled("btnListClear"), Enabled("Button10"),  Enabled("btnStart"),
          Enabled("btnPause"),     Enabled("btnStop"),   Enabled("btnBrowse")};
}

void MainWindowTest::SetUp() {
  // The timer is ensured before the queue is cleared, so it exists before any test queues a step.
  EnsureStepTimer();
  Steps().clear();
  scratch_ = ScratchDir();
  outputDir_ = scratch_ + "/out";
  MakeWindow();
}

// TearDown closes the window before releasing it. A step still queued at this point is reported as
// a window that never appeared.
void MainWindowTest::TearDown() {
  if (window_) window_->close();
  window_.reset();
  EXPECT_TRUE(Steps().empty()) << "a window the test expected never appeared";
  Steps().clear();
}

// Writes the output folder into the ini before the skin manager and the window are built from it.
// The start-up test then sees OutputDir() in edtOutputFolder. The application directory serves as
// both program paths.
void MainWindowTest::MakeWindow() {
  if (window_) window_->close();
  window_.reset();
  const std::string ini = scratch_ + "/system.ini";
  app::IniFile file(ini);
  file.WriteString(app::kOutPathSection, app::kOutPathKey, outputDir_);
  const QString program = QCoreApplication::applicationDirPath();
  skins_ = std::make_unique<app::TSkinManager>(ini, program);
  window_ =
      std::make_unique<app::TForm1>(*skins_, program.toStdString(), program.toStdString(), ini);
  // The recording desktop replaces the real open-folder and power-off actions before the window is
  // shown.
  window_->SetDesktopActions(desktop_);
  window_->show();
  QApplication::processEvents();
}

// The ASSERTs leave only this helper, not the calling test. A missing or disabled button is
// reported and then not clicked.
void MainWindowTest::Click(const char* objectName) {
  auto* widget = window_->findChild<QAbstractButton*>(objectName);
  ASSERT_NE(widget, nullptr) << objectName;
  ASSERT_TRUE(widget->isEnabled()) << objectName;
  QTest::mouseClick(widget, Qt::LeftButton);
}

bool MainWindowTest::Enabled(const char* objectName) {
  auto* widget = window_->findChild<QWidget*>(objectName);
  // A missing widget fails the test and counts as disabled.
  EXPECT_NE(widget, nullptr) << objectName;
  return widget != nullptr && widget->isEnabled();
}

// Queues the steps in the order the windows open: menu, file dialog, picker, options dialog, then
// `boxes` message boxes. Clicking btnAdd then opens the popup. The helper waits up to 30 s for the
// queue to drain.
void MainWindowTest::AddThroughDialog(const QStringList& files, bool several, int boxes) {
  const char* entry = several ? "N2" : "MenuItem15";
  // Clicks the menu action whose objectName is `entry`. If no action matches, the step still
  // counts as done.
  Steps().push_back([entry] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return false;
    for (QAction* action : menu->actions()) {
      if (action->objectName() == entry)
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
    return true;
  });
  Steps().push_back([files] {
    auto* dialog = VisibleTopLevel<QFileDialog>();
    if (dialog == nullptr) return false;
    dialog->setDirectory(QFileInfo(files.first()).absolutePath());
    QString typed;
    // With several files, each name is quoted and followed by a space, and the result is trimmed:
    // a.avi and b.mp3 become "a.avi" "b.mp3". A single file is typed bare. Every file must be in
    // the first file's folder.
    for (const QString& file : files) {
      typed += (files.size() > 1 ? "\"" + QFileInfo(file).fileName() + "\" "
                                 : QFileInfo(file).fileName());
    }
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    // Set at once: typed key by key, the name completer may pop up and change the text.
    edit->setText(typed.trimmed());
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    return true;
  });
  ExpectPicker();
  for (int i = 0; i < boxes; ++i) AnswerNextBox();
  Click("btnAdd");
  ASSERT_TRUE(WaitFor([] { return Steps().empty(); }, 30000));
  QApplication::processEvents();
}

void MainWindowTest::ExpectPicker() {
  // The picker: the type's item on its page, then "下一步".
  Steps().push_back([this] {
    QWidget* picker = VisibleTopLevel<app::TForm7>();
    if (picker == nullptr) return false;
    auto* form = static_cast<app::TForm7*>(picker);
    for (int tab = 0; tab < 4; ++tab) {
      QListWidget* list = form->List(tab);
      for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->data(Qt::UserRole).toInt() != typeIndex_) continue;
        picker->findChild<QTabWidget*>("kelPageControl1")->setCurrentIndex(tab);
        list->setCurrentRow(row);
      }
    }
    QTest::mouseClick(picker->findChild<QPushButton*>("kelButton1"), Qt::LeftButton);
    return true;
  });
  // The options dialog with the type's default entries: "确定".
  Steps().push_back([] {
    QWidget* options = VisibleTopLevel<app::TForm8>();
    if (options == nullptr) return false;
    QTest::mouseClick(options->findChild<QPushButton*>("kelButton1"), Qt::LeftButton);
    return true;
  });
}

void MainWindowTest::AnswerNextBox(QMessageBox::StandardButton button) {
  Steps().push_back([this, button] {
    auto* box = VisibleTopLevel<QMessageBox>();
    if (box == nullptr) return false;
    // Title, text and icon are copied before the click, because the box closes on it.
    boxes_.push_back({box->windowTitle(), box->text(), box->icon()});
    QTest::mouseClick(box->button(button), Qt::LeftButton);
    return true;
  });
}

QString MainWindowTest::Cell(int row, int column) {
  app::FileListModel& model = window_->FileList();
  return model.data(model.index(row, column), Qt::DisplayRole).toString();
}

std::vector<QString> MainWindowTest::States() {
  std::vector<QString> states;
  for (int row = 0; row < window_->FileList().Count(); ++row)
    states.push_back(window_->FileList().Row(row).State);
  return states;
}

bool MainWindowTest::WaitFor(const std::function<bool()>& pred, int timeoutMs) {
  return QTest::qWaitFor(pred, timeoutMs);
}

bool MainWindowTest::WaitRunEnd(int timeoutMs) {
  return WaitFor([this] { return !window_->Controller().Running(); }, timeoutMs);
}

void MainWindowTest::SetCombo(const char* objectName, int index) {
  auto* box = window_->findChild<QComboBox*>(objectName);
  ASSERT_NE(box, nullptr) << objectName;
  box->setCurrentIndex(index);
}

double MainWindowTest::ProbedDuration(const std::string& file) {
  const std::string text = ProbeEntry(file, "format=duration");
  // An empty or "N/A" duration gives -1 instead of passing the text to std::stod.
  return text.empty() || text == "N/A" ? -1.0 : std::stod(text);
}

}  // namespace qv::test
