// The Qt program's start-up pieces: the main-thread dispatcher, the platform and font choice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

#include "app/shell/AppEnvironment.h"
#include "app/shell/QtMainThread.h"
#include "runtime/MainThread.h"
#include "runtime/Threads.h"

namespace {

// The program's start-up, as quorvex does it: the application, its look, its dispatcher.
class ShellEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "app_shell_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    qv::app::PrepareApplication(*app_);
    mainThread_ = std::make_unique<qv::app::TQtMainThread>();
  }
  void TearDown() override {
    mainThread_.reset();
    app_.reset();
  }

 private:
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<qv::app::TQtMainThread> mainThread_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

TEST(QtMainThread, WorkersReachTheQtEventLoop) {
  ASSERT_TRUE(qv::IsMainThread());
  const auto mainId = qv::CurrentThreadId();
  std::atomic<int> ranOnMain{0};
  QEventLoop loop;
  std::thread worker([&] {
    for (int i = 0; i < 20; ++i) {
      qv::RunInMainThread([&] {
        if (qv::CurrentThreadId() == mainId) ++ranOnMain;
      });
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // A watchdog: a lost wake-up fails the test instead of hanging it.
  QTimer::singleShot(20000, &loop, [&] { loop.exit(1); });
  EXPECT_EQ(loop.exec(), 0);
  worker.join();
  EXPECT_EQ(ranOnMain.load(), 20);
}

TEST(QtMainThread, AWaitOnTheMainThreadKeepsServing) {
  std::atomic<bool> done{false};
  std::atomic<bool> delivered{false};
  std::thread worker([&] {
    qv::RunInMainThread([&] { delivered = true; });
    done = true;
  });
  // No Qt loop runs here: the wait itself serves the worker's call.
  qv::WaitWhileServing([&] { return done.load(); });
  worker.join();
  EXPECT_TRUE(delivered);
}

TEST(QtMainThread, AnExceptionReachesTheWorker) {
  bool caught = false;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    try {
      qv::RunInMainThread([] { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
    done = true;
  });
  qv::WaitWhileServing([&] { return done.load(); });
  worker.join();
  EXPECT_TRUE(caught);
}

TEST(AppEnvironment, ChoosesXcbUnderWaylandOnlyWhenThePlatformIsUnset) {
  const QByteArray saved[] = {qgetenv("QT_QPA_PLATFORM"), qgetenv("XDG_SESSION_TYPE"),
                              qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY")};
  qunsetenv("QT_QPA_PLATFORM");
  qputenv("XDG_SESSION_TYPE", "wayland");
  qputenv("WAYLAND_DISPLAY", "wayland-0");
  qputenv("DISPLAY", ":0");
  EXPECT_EQ(qv::app::ChoosePlatform(), QStringLiteral("xcb"));
  EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));
  // Set by the user: kept.
  qputenv("QT_QPA_PLATFORM", "wayland");
  EXPECT_TRUE(qv::app::ChoosePlatform().isEmpty());
  EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("wayland"));
  // An X11 session: left to Qt.
  qunsetenv("QT_QPA_PLATFORM");
  qputenv("XDG_SESSION_TYPE", "x11");
  qunsetenv("WAYLAND_DISPLAY");
  EXPECT_TRUE(qv::app::ChoosePlatform().isEmpty());
  EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));

  const char* names[] = {"QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "WAYLAND_DISPLAY", "DISPLAY"};
  for (int i = 0; i < 4; ++i) {
    if (saved[i].isNull()) {
      qunsetenv(names[i]);
    } else {
      qputenv(names[i], saved[i]);
    }
  }
}

TEST(AppEnvironment, TheApplicationFontShowsChinese) {
  // After PrepareApplication the default font has the glyphs, so no further choice is needed.
  EXPECT_TRUE(qv::app::ChooseChineseFont().isEmpty())
      << "application font " << QApplication::font().family().toStdString();
  EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Quorvex"));
}

}  // namespace
