// The main window's rows: adding one file or several, removing, clearing, moving, selecting.
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

#include "app/controller/AddTaskSteps.h"
#include "app/model/FileDialogFilter.h"
#include "app/windows/FileListModel.h"
#include "app/windows/FormatPicker.h"
#include "app/windows/MainWindow.h"
#include "app/windows/MediaInfoDialog.h"
#include "app/windows/MessageBoxes.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/PreviewPanel.h"

namespace qv::app {

namespace {

// Shown by AddOne when the slot store has no free slot. The add returns false there, so a batch of
// several files ends at the first file that is refused.
constexpr const char* kNoFreeSlot = "转换列表已满，请先清空列表后再添加文件！";

// Builds one dialog name filter for each entry parsed from the open-dialog filter text, in the
// parsed order. A file dialog starts on its first name filter, so the first entry is the one shown
// at first.
QStringList NameFilters() {
  QStringList filters;
  for (const FilterEntry& entry : ParseFilterText(OpenDialogFilterText())) {
    filters << QString::fromStdString(DialogNameFilter(entry));
  }
  return filters;
}

// The program's own file dialog (not the desktop's), so that it looks the same everywhere and
// tests can drive it.
QStringList ChooseFiles(QWidget* parent, bool several) {
  QFileDialog dialog(parent);
  // Single and multiple picks get different object names, so each mode's dialog can be found by
  // its name.
  dialog.setObjectName(several ? "OpenDialog2" : "OpenDialog1");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setNameFilters(NameFilters());
  // Cancelling yields an empty list, and every caller treats an empty list as nothing to add.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

// All of the list's messages go through the shared "提示" box.
void InfoBox(QWidget* parent, const QString& text) { ShowHint(parent, text); }

}  // namespace

// The media libraries are loaded from the LibAV folder beside the executable the first time they
// are needed. A load failure is written to the log, and the caller then abandons its action.
bool TForm1::EnsureLibraries() {
  if (encorix_->LibrariesLoaded()) return true;
  if (encorix_->LoadLibraries(executableDir_ + "/LibAV")) return true;
  LogLine(QString::fromStdString(encorix_->LastError()));
  return false;
}

// Runs at the start of every add, before the library check and the file dialog. So even an add
// that is later cancelled leaves the settings reset and the preview panel's events detached.
void TForm1::BeginAdd(AddKind kind) {
  // A clip range applies to one file only.
  options_->SetCutOption(false, kind == AddKind::SingleFile);
  ResetSettings(settings_);
  previewPanel_->DetachEvents();
}

// Shows the format picker modally. The result is false only when the picker's result equals the
// cancelled marker; the add then stops before the list is touched.
bool TForm1::PickFormat() {
  picker_->ShowModal();
  return picker_->PickResult() != QLatin1String(kPickResultCancelled);
}

// Does nothing while a conversion runs. The chosen file must still exist before its path becomes
// the source setting. After a row is appended, the rows are renumbered and the new last row is
// selected. AddOne's return value is not needed here, because no next file follows.
void TForm1::AddOneFile() {
  if (controller_->Running()) return;
  BeginAdd(AddKind::SingleFile);
  if (!EnsureLibraries()) return;
  const QStringList chosen = ChooseFiles(this, false);
  if (chosen.isEmpty() || !QFileInfo::exists(chosen.first())) return;
  settings_.SourceFile = chosen.first().toStdString();
  options_->SetLastChosenFile(settings_.SourceFile);  // the options dialog reads its duration
  if (!PickFormat()) return;
  bool added = false;
  AddOne(chosen.first(), AddKind::SingleFile, &added);
  if (added) {
    model_->Renumber();
    SelectRow(model_->Count() - 1);
  }
}

// The format picker is shown once for the whole selection, with the last chosen path as the
// settings' source. AddFileList then sets the source to each file in turn.
void TForm1::AddFiles() {
  if (controller_->Running()) return;
  BeginAdd(AddKind::MultiFile);
  if (!EnsureLibraries()) return;
  const QStringList chosen = ChooseFiles(this, true);
  if (chosen.isEmpty()) return;
  settings_.SourceFile = chosen.last().toStdString();
  if (!PickFormat()) return;
  AddFileList(chosen);
}

// Follows the same path as AddFiles, for paths collected from a drop. An empty list returns before
// BeginAdd, so nothing at all is reset.
void TForm1::AddDroppedFiles(const QStringList& paths) {
  if (paths.isEmpty() || controller_->Running()) return;
  BeginAdd(AddKind::MultiFile);
  if (!EnsureLibraries()) return;
  settings_.SourceFile = paths.last().toStdString();
  if (!PickFormat()) return;
  AddFileList(paths);
}

void TForm1::AddFileList(const QStringList& paths) {
  // From the last file of the dialog's list to the first.
  for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
    // A path that no longer exists ends the batch, and so does AddOne returning false. For
    // example, with [a, b, c] where b is missing, c is added and the loop then stops, so a is
    // never tried.
    if (!QFileInfo::exists(*it)) break;
    bool added = false;
    if (!AddOne(*it, AddKind::MultiFile, &added)) break;
  }
  // Runs even when nothing was added. With an empty model, no row is selected.
  model_->Renumber();
  if (model_->Count() > 0) SelectRow(model_->Count() - 1);
}

// Probes the file and builds its task through AddTaskFor, takes a slot for the resulting options
// and appends a ready row. The return value tells a batch whether to go on. *added reports whether
// a row was appended.
bool TForm1::AddOne(const QString& path, AddKind kind, bool* added) {
  *added = false;
  settings_.SourceFile = path.toStdString();
  // The index of the "existing file" combo is cast to ExistingFilePolicy, so the combo's items
  // must follow that enum's order.
  const auto policy = static_cast<ExistingFilePolicy>(existing_->currentIndex());
  if (!slots_->HasFree()) {
    // Every slot is used or left over by removals: the file is refused rather than written
    // over a slot that holds a row.
    InfoBox(this, QString::fromUtf8(kNoFreeSlot));
    return false;
  }
  const AddResult result = AddTaskFor(*encorix_, settings_, kind, policy,
                                      ListNameGuard(*slots_, settings_.SourceFile, true));
  // ProbeFailed is the only step that lets a batch go on without adding a row. TaskRefused, and
  // OutputFailed for a single file, return false. Every other step falls through to the slot and
  // row code below; that includes OutputFailed when several files are added.
  if (result.Step == AddStep::ProbeFailed) {
    LogBlock(QString::fromStdString(AddFailureLogLine(result)));
    InfoBox(this, QString::fromUtf8(kProbeFailedBox) + path);
    return true;  // a batch goes on with the next file
  }
  if (result.Step == AddStep::TaskRefused) {
    LogBlock(QString::fromStdString(AddFailureLogLine(result)));
    return false;
  }
  if (result.Step == AddStep::OutputFailed) {
    LogBlock(QString::fromStdString(AddFailureLogLine(result)));
    // One file: no row. Several: the row is added anyway; its task is made again at the start.
    if (kind == AddKind::SingleFile) return false;
  }
  // Each appended row goes with one Take on the slot store. Removal and swaps below change the
  // store with the same row indices as the model.
  slots_->Take(result.InputOptions, result.OutputOptions);
  FileRow row;
  row.SourceFile = path;
  // Both format columns show an upper-cased extension: the first from the source path, the second
  // from the output file name that the add produced.
  row.SourceFormat = UpperExtension(path);
  row.TargetFormat = UpperExtension(QString::fromStdString(result.OutputOptions.FileName));
  row.State = QString::fromUtf8(kRowReady);
  model_->Append(std::move(row));
  *added = true;
  LogBlock(QString::fromUtf8(kLogLoaded));
  // rowsRemain is true because a row now exists.
  ApplyState(WindowState::Ready, true);
  return true;
}

// With no selection, only a hint is shown. listBusy_ stays set while the list changes, and
// RowSelected hands it to the preview panel for any selection change made in between.
void TForm1::btnRemoveClick() {
  const int r = SelectedRowIndex();
  if (r < 0) {
    InfoBox(this, QString::fromUtf8("请先选择您需要删除的项目！"));
    return;
  }
  listBusy_ = true;
  previewPanel_->ClosePreview();
  // The engine task is removed only for a row still in the ready state, and only while the engine
  // has at least as many tasks as there are rows and the index falls within those tasks. Example:
  // 3 rows, 3 tasks, ready row 1 removes task 1. With 3 rows and 2 tasks, no task is removed.
  if (model_->Row(r).State == QString::fromUtf8(kRowReady) &&
      encorix_->TaskCount() >= model_->Count() && r < encorix_->TaskCount()) {
    encorix_->RemoveTask(r);  // the row's add-time task
  }
  model_->Remove(r);
  // "移除" waits for the next selection, so none may linger on the row that moved up.
  list_->selectionModel()->clear();
  // The slot is removed at the same index as the row, so the rows below keep their own slots.
  slots_->Remove(r);
  model_->Renumber();
  listBusy_ = false;
  ApplyState(WindowState::AfterRemoval, model_->Count() > 0);
  previewPanel_->ClosePreview();
}

// Resets settings, drops every engine task, removes every row and marks every slot free. Marking
// the slots free is what lets adding go on after the "list full" refusal.
void TForm1::btnClearClick() {
  ResetSettings(settings_);
  previewPanel_->DetachEvents();
  encorix_->ClearTasks();
  previewPanel_->ClosePreview();
  model_->Clear();
  ApplyState(WindowState::Cleared, false);
  slots_->MarkAllFree();
}

// No selection gives -1 and the first row gives 0; neither passes r > 0, so nothing moves.
void TForm1::Button10Click() {
  const int r = SelectedRowIndex();
  if (r > 0) SwapRows(r, r - 1);
}

// No selection, or the last row, leaves the list unchanged.
void TForm1::Button11Click() {
  const int r = SelectedRowIndex();
  if (r >= 0 && r + 1 < model_->Count()) SwapRows(r, r + 1);
}

// Swaps the two rows in both the model and the slot store, and the selection follows the moved row
// to b. listBusy_ marks the resulting selection change as part of a move.
void TForm1::SwapRows(int a, int b) {
  listBusy_ = true;
  model_->Swap(a, b);
  SelectRow(b);
  slots_->Swap(a, b);
  model_->Renumber();
  listBusy_ = false;
}

// Requires a selected row and loaded libraries. Probes the row's source file with the engine's
// probe and shows the media dialog.
void TForm1::btnInfoClick() {
  const int row = SelectedRowIndex();
  if (row < 0 || !EnsureLibraries()) return;
  ShowMediaInformation(*mediaInfo_, encorix_->Probe(), model_->Row(row).SourceFile.toStdString());
}

// Returns the row of the first selected index, or -1 when nothing is selected.
int TForm1::SelectedRowIndex() const {
  const QModelIndexList rows = list_->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

// ClearAndSelect together with Rows replaces any selection with the whole row and makes it
// current. The list then scrolls to the row and takes focus.
void TForm1::SelectRow(int row) {
  list_->selectionModel()->setCurrentIndex(
      model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  list_->scrollTo(model_->index(row, 0));
  list_->setFocus();
}

// Losing the selection closes the preview. The remove controls are enabled only while the engine
// is not working. The preview gets the row's source file and the listBusy_ flag.
void TForm1::RowSelected() {
  const int row = SelectedRowIndex();
  if (row < 0) {
    previewPanel_->ClosePreview();
    return;
  }
  if (!encorix_->Working()) {
    btnRemove_->setEnabled(true);
    listRemove_->setEnabled(true);
  }
  previewPanel_->Select(model_->Row(row).SourceFile.toStdString(), listBusy_);
}

// Turns a window state into enable flags through EnabledControls and applies them to every button,
// menu entry and setting control.
void TForm1::ApplyState(WindowState state, bool rowsRemain) {
  const ControlEnables on = EnabledControls(state, rowsRemain);
  btnAdd_->setEnabled(on.Add);
  addOne_->setEnabled(on.Add);
  addMany_->setEnabled(on.Add);
  btnRemove_->setEnabled(on.Remove);
  listRemove_->setEnabled(on.Remove);
  btnClear_->setEnabled(on.ToolbarClear);
  listClear_->setEnabled(on.ListClear);
  up_->setEnabled(on.MoveButtons);
  down_->setEnabled(on.MoveButtons);
  btnStart_->setEnabled(on.Start);
  btnPause_->setEnabled(on.Pause);
  btnStop_->setEnabled(on.Stop);
  browse_->setEnabled(on.Settings);
  existing_->setEnabled(on.Settings);
  cpuUsage_->setEnabled(on.Settings);
  concurrency_->setEnabled(on.Settings);
  // Drops are accepted only in states where adding is enabled.
  setAcceptDrops(on.Add);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  // A drag is accepted only when it carries URLs and no conversion is running; otherwise dropEvent
  // is not reached.
  if (event->mimeData()->hasUrls() && !controller_->Running()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Non-local URLs are skipped. A drop of only remote URLs gives an empty list, and
    // AddDroppedFiles then returns at once.
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  event->acceptProposedAction();
  // After the drop has returned to the file manager: the add shows modal dialogs.
  QMetaObject::invokeMethod(
      this, [this, paths] { AddDroppedFiles(paths); }, Qt::QueuedConnection);
}

}  // namespace qv::app
