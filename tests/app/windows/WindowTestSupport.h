// The Qt application of the window tests, and helpers that act inside modal runs.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

namespace qv::test {

// Runs `action` on the first modal window with this object name once it is the active modal
// window; gives up (failing the test and closing every modal window) after `timeoutMs`.
void WhenModal(const QString& objectName, std::function<void(QWidget*)> action,
               int timeoutMs = 10000);

// The next "提示" box: its text is stored into *text (when given) and it is closed.
void AnswerHint(QString* text = nullptr);

// A scratch folder of its own for one test (emptied first).
std::string ScratchFolder(const std::string& name);

}  // namespace qv::test
