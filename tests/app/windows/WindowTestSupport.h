// The Qt application of the window tests, and helpers that act inside modal runs.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/windows/SkinManager.h"

namespace qv::test {

// Runs `action` on the first modal window with this object name once it is the active modal
// window; gives up (failing the test and closing every modal window) after `timeoutMs`.
void WhenModal(const QString& objectName, std::function<void(QWidget*)> action,
               int timeoutMs = 10000);

// Stops the waits still pending; returns how many there were.
int CancelWaits();

// The next "提示" box: its text is stored into *text (when given) and it is closed.
void AnswerHint(QString* text = nullptr);

// A scratch folder of its own for one test (emptied first).
std::string ScratchFolder(const std::string& name);

// Qt's log messages written while `action` runs.
QStringList CaptureMessages(const std::function<void()>& action);

// A test with a scratch folder of its own (named after the test) holding its system.ini, and
// a skin manager on that file with the skins beside the test program.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Fails the test when it still waits for a modal window that never came.
  void TearDown() override;

  std::string folder_;
  std::string iniPath_;
  std::unique_ptr<app::TSkinManager> skins_;
};

}  // namespace qv::test
