// Drives the real main window with QTest on Qt's offscreen platform: its toolbar, menus, file
// dialogs and message boxes, with real conversions of the generated fixtures.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/controller/RunView.h"
#include "app/windows/MainWindow.h"
#include "app/windows/SkinManager.h"

namespace qv::test {

// Records the all-done actions instead of doing them.
class RecordingDesktop final : public app::IDesktopActions {
 public:
  void OpenFolder(const std::string& folder) override { opened.push_back(folder); }
  bool PowerOff() override {
    ++powerOffs;
    return false;  // as if the system refused
  }
  std::vector<std::string> opened;
  int powerOffs = 0;
};

struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// The enabled state of the controls the design's table lists, in its column order.
struct Controls {
  bool add, remove, clear, listClear, move, start, pause, stop, settings;
  bool operator==(const Controls&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Controls& c);

class MainWindowTest : public ::testing::Test {
 protected:
  // The controls now; also checks that the two "移除" and the two move buttons agree.
  Controls Now();
  void SetUp() override;
  void TearDown() override;

  // A new window (the old one closes first) whose system.ini names OutputDir().
  void MakeWindow();
  app::TForm1& Window() { return *window_; }
  const std::string& OutputDir() const { return outputDir_; }
  const std::string& ScratchFolder() const { return scratch_; }

  // The output type every add picks (the picker and the options dialog with their defaults).
  void UseType(int outputTypeIndex) { typeIndex_ = outputTypeIndex; }

  // Toolbar "添加" → its menu entry → the file dialog, with these files typed into it; then
  // answers that many message boxes with OK.
  void AddThroughDialog(const QStringList& files, bool several, int boxes = 0);
  // The picker and the options dialog that an add shows next: the type, "下一步", "确定".
  void ExpectPicker();
  void Click(const char* objectName);
  bool Enabled(const char* objectName);
  // Answers the next message box with `button` and records it.
  void AnswerNextBox(QMessageBox::StandardButton button = QMessageBox::Ok);
  const std::vector<SeenBox>& Boxes() const { return boxes_; }

  QString Cell(int row, int column);
  std::vector<QString> States();
  // Waits, serving the event loop, until pred holds; false after timeoutMs.
  bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 60000);
  bool WaitRunEnd(int timeoutMs = 120000);
  void SetCombo(const char* objectName, int index);

  // Output files of the run, by ffprobe: duration in seconds or -1.
  static double ProbedDuration(const std::string& file);

  RecordingDesktop desktop_;

 private:
  std::unique_ptr<app::TSkinManager> skins_;
  std::unique_ptr<app::TForm1> window_;
  std::string scratch_;
  std::string outputDir_;
  int typeIndex_ = 513;
  std::vector<SeenBox> boxes_;
};

}  // namespace qv::test
