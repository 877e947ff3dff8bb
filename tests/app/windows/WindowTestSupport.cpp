/*
 * Gives the window tests their shared setup: a global gtest environment that builds one
 * QApplication, offscreen unless a platform is already chosen, prepares it and installs the
 * Qt-served main-thread dispatcher before any test runs. WhenModal polls every 10 ms for a visible
 * modal widget with a given object name and hands it to a callback, or records a failure and
 * closes all modals once its timeout passes. Each pending poll is kept in a list, so
 * WindowTest::TearDown can fail a test whose awaited dialog never appeared. CaptureMessages
 * briefly routes Qt log output into a list, and WindowTest::SetUp gives each test an empty scratch
 * folder, a system.ini path in it and a fresh skin manager.
 */
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "app/shell/AppEnvironment.h"
#include "app/shell/QtMainThread.h"

namespace qv::test {

namespace {

// One QApplication for the whole program, made before the first test and destroyed after the
// last, with the program's own dispatcher and look.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Offscreen unless the caller chose a platform (xcb under Xvfb, for a real X window).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QPA_PLATFORM") == "xcb") UseXvfbDisplay();
    // These are static because QApplication keeps references to argc and argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "app_window_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    app::PrepareApplication(*app_);
    mainThread_ = std::make_unique<app::TQtMainThread>();
  }
  // Teardown runs in the reverse order of SetUp, so the dispatcher is gone before the application
  // object is destroyed.
  void TearDown() override {
    mainThread_.reset();
    app_.reset();
  }

 private:
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<app::TQtMainThread> mainThread_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// The waits of WhenModal that have not run yet.
std::vector<QTimer*>& PendingWaits() {
  static std::vector<QTimer*> waits;
  return waits;
}

// Finish can be called from inside the timer's own timeout slot, so the timer is stopped and left
// to deleteLater rather than deleted on the spot.
void Finish(QTimer* timer) {
  auto& waits = PendingWaits();
  waits.erase(std::remove(waits.begin(), waits.end(), timer), waits.end());
  timer->stop();
  timer->deleteLater();
}

// When close() leaves the widget as the active modal, it is hidden instead; without that, the loop
// would keep finding the same widget and never end.
void CloseModalWindows() {
  while (QWidget* modal = QApplication::activeModalWidget()) {
    modal->close();
    if (QApplication::activeModalWidget() == modal) modal->hide();
  }
}

}  // namespace

// The counter is held in a shared_ptr because the lambda captures by copy and is const, yet the
// count has to persist across ticks. Time is counted in 10 ms steps rather than measured, so a
// timeout of 25 ends on the third tick.
void WhenModal(const QString& objectName, std::function<void(QWidget*)> action, int timeoutMs) {
  auto* timer = new QTimer(qApp);
  auto waited = std::make_shared<int>(0);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [=] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->objectName() == objectName && modal->isVisible()) {
      // The timer is finished before the action runs, so a nested event loop opened inside the
      // action cannot fire this poll again.
      Finish(timer);
      action(modal);
      return;
    }
    *waited += 10;
    if (*waited >= timeoutMs) {
      Finish(timer);
      ADD_FAILURE() << "no modal window " << objectName.toStdString() << " appeared";
      CloseModalWindows();
    }
  });
  PendingWaits().push_back(timer);
  timer->start();
}

// Returns how many waits were still pending. Each one is removed from the list by Finish, which
// keeps the loop moving toward an empty list.
int CancelWaits() {
  const int count = static_cast<int>(PendingWaits().size());
  while (!PendingWaits().empty()) Finish(PendingWaits().back());
  return count;
}

// The callback fails the test unless the dialog is a QMessageBox titled 提示. It copies the message
// text when a pointer is given and then presses OK.
void AnswerHint(QString* text) {
  WhenModal(QStringLiteral("HintBox"), [text](QWidget* box) {
    auto* message = qobject_cast<QMessageBox*>(box);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->windowTitle(), QStringLiteral("提示"));
    if (text != nullptr) *text = message->text();
    message->button(QMessageBox::Ok)->click();
  });
}

// The folder is removed and created again, so every test starts with an empty directory named
// after itself.
std::string ScratchFolder(const std::string& name) {
  const std::filesystem::path folder =
      std::filesystem::path(QV_TEST_SCRATCH_DIR) / "windows" / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

namespace {
// Qt's message handler is a plain function pointer with no context argument, so the target list is
// reached through this global; while it is null, messages are dropped.
QStringList* gCaptured = nullptr;
void Capture(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (gCaptured != nullptr) gCaptured->append(message);
}
}  // namespace

QStringList CaptureMessages(const std::function<void()>& action) {
  QStringList messages;
  gCaptured = &messages;
  // The previous handler is put back and the global is cleared afterwards, so logging outside the
  // action behaves as before.
  const QtMessageHandler previous = qInstallMessageHandler(Capture);
  action();
  qInstallMessageHandler(previous);
  gCaptured = nullptr;
  return messages;
}

void WindowTest::TearDown() {
  EXPECT_EQ(CancelWaits(), 0) << "a modal window the test waited for never appeared";
  CloseModalWindows();
}

void WindowTest::SetUp() {
  folder_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  iniPath_ = folder_ + "/system.ini";
  skins_ = std::make_unique<app::TSkinManager>(iniPath_, QCoreApplication::applicationDirPath());
}

}  // namespace qv::test
