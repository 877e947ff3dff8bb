// The main window as the conversion controller sees it: rows, controls, boxes and choices.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QToolButton>

#include "app/windows/FileListModel.h"
#include "app/windows/MainWindow.h"

namespace qv::app {

// The start, pause and stop buttons only forward to the controller; starting also serves to
// resume.
void TForm1::btnStartClick() { controller_->StartOrResume(); }

void TForm1::btnPauseClick() { controller_->Pause(); }

void TForm1::btnStopClick() { controller_->Stop(); }

int TForm1::RowCount() const { return model_->Count(); }

int TForm1::SelectedRow() const { return SelectedRowIndex(); }

// A row outside the model's range gives an empty string instead of reaching the model.
std::string TForm1::RowState(int row) const {
  return row >= 0 && row < model_->Count() ? model_->Row(row).State.toStdString() : std::string();
}

void TForm1::SetRowState(int row, const std::string& state) {
  model_->SetState(row, QString::fromStdString(state));
}

void TForm1::SetRowTime(int row, const std::string& text) {
  model_->SetTime(row, QString::fromStdString(text));
}

void TForm1::SetProgress(int row, int column, std::int64_t percent) {
  model_->SetProgress(row, column, percent);
}

void TForm1::SetRowRemaining(int row, const std::string& text) {
  model_->SetRemaining(row, QString::fromStdString(text));
}

// A failed row's state reads "失败", and the reason is stored separately in the model.
void TForm1::SetRowFailed(int row, const std::string& reason) {
  model_->SetState(row, QString::fromUtf8("失败"));
  model_->SetFailure(row, QString::fromStdString(reason));
}

// The controller's state is applied with rowsRemain taken from the current row count.
void TForm1::EnterState(WindowState state) { ApplyState(state, model_->Count() > 0); }

void TForm1::SetStopEnabled(bool enabled) { btnStop_->setEnabled(enabled); }

// The policy is cast from its combo's index. CPU usage and concurrency are passed on as raw combo
// indices, so the items of all three combos must keep the order the controller expects.
RunChoices TForm1::Choices() const {
  RunChoices choices;
  choices.OutputFolder = folder_->text().toStdString();
  choices.Policy = static_cast<ExistingFilePolicy>(existing_->currentIndex());
  choices.CpuUsage = cpuUsage_->currentIndex();
  choices.Concurrency = concurrency_->currentIndex();
  return choices;
}

// The combo's index is cast to AfterAllAction, so its items follow that enum's order.
AfterAllAction TForm1::AfterAll() const {
  return static_cast<AfterAllAction>(afterAll_->currentIndex());
}

void TForm1::ClearLog() { memo_->clear(); }

void TForm1::AppendLog(const std::string& line) { LogLine(QString::fromStdString(line)); }

// A warning box with the application name as its caption and the object name "TaskErrorBox".
void TForm1::ShowTaskError(const std::string& message) {
  QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                  QString::fromStdString(message), QMessageBox::Ok, this);
  box.setObjectName("TaskErrorBox");
  box.exec();
}

// True only when OK is pressed; Cancel or closing the box returns false.
bool TForm1::ConfirmStop() {
  QMessageBox box(QMessageBox::Information, QString::fromUtf8("提示信息"),
                  QString::fromUtf8("您确实要终止目前的转换工作吗？"),
                  QMessageBox::Ok | QMessageBox::Cancel, this);
  box.setObjectName("StopBox");
  return box.exec() == QMessageBox::Ok;
}

}  // namespace qv::app
