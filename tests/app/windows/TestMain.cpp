// The window tests' main: one QApplication on the offscreen platform (unless the caller chose
// another, e.g. xcb under Xvfb), and the main-thread dispatcher served by Qt's event loop.
#include <gtest/gtest.h>

#include <QApplication>

#include "runtime/MainThread.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quorvex");
  auto queue = std::make_shared<qv::TMainThreadQueue>();
  queue->SetWakeup([] {
    QMetaObject::invokeMethod(qApp, [] { qv::ProcessPendingMessages(); }, Qt::QueuedConnection);
  });
  qv::SetMainThreadDispatcher(queue);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  qv::SetMainThreadDispatcher(nullptr);
  return result;
}
