#include "app/controller/ConversionController.h"

#include <chrono>
#include <exception>
#include <filesystem>

#include "app/controller/AddTaskSteps.h"

namespace qv::app {

namespace {

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ConversionController::ConversionController(TEncorix& encorix, TaskSlotTable& slots, IRunView& view,
                                           IDesktopActions& desktop,
                                           TerminateNoticeQueue::Wakeup wakeup)
    : encorix_(encorix),
      slots_(slots),
      view_(view),
      desktop_(&desktop),
      notices_(std::make_shared<TerminateNoticeQueue>(std::move(wakeup))) {
  encorix_.OnProgress = [this](TCustomEncorix*, PProgressInfo info) {
    if (info != nullptr) ApplyProgress(*info);
  };
  // The notice threads keep their own copy of this handler, and with it the queue.
  encorix_.OnTerminate = [queue = notices_](TCustomEncorix*, const TTerminateInfo& info) {
    queue->Push(info);
  };
}

ConversionController::~ConversionController() { notices_->Close(); }

void ConversionController::StartOrResume() {
  if (paused_) {
    paused_ = false;
    view_.EnterState(WindowState::Converting);
    encorix_.ResumeTasks();
    const std::int64_t now = NowMs();
    for (RemainingTimeEstimate& estimate : remaining_) estimate.Resume(now);
    return;
  }
  if (running_) return;
  userStopped_ = false;
  RebuildTasks();
  const int rows = view_.RowCount();
  for (int row = 0; row < rows; ++row) {
    view_.SetProgress(row, kProgressColumn, 0);
    view_.SetRowRemaining(row, {});
    if (!rowFailed_[static_cast<std::size_t>(row)]) view_.SetRowState(row, kRowReady);
  }
  const RunChoices choices = view_.Choices();
  encorix_.SetThreadPriority(PriorityForCpuUsage(choices.CpuUsage));
  view_.EnterState(WindowState::Converting);
  running_ = true;
  notices_->BeginRun(encorix_.TaskCount());
  // At least one: StartTask(0) would convert on this thread. An empty list ends at once.
  encorix_.StartTask(std::max(ConcurrentFiles(choices.Concurrency, encorix_.TaskCount()), 1));
}

void ConversionController::RebuildTasks() {
  const RunChoices choices = view_.Choices();
  std::error_code ec;
  std::filesystem::create_directories(choices.OutputFolder, ec);
  encorix_.ClearTasks();
  taskRows_.clear();
  const int rows = view_.RowCount();
  rowFailed_.assign(static_cast<std::size_t>(rows), false);
  remaining_.assign(static_cast<std::size_t>(rows), RemainingTimeEstimate{});
  // Names are handed out in list order: each keeps clear of every input and of the names
  // given to the rows before it.
  OutputNameGuard guard = ListNameGuard(slots_, std::string(), false);
  for (const int slot : slots_.FullSlots()) {
    view_.ClearLog();
    TaskSlot& record = slots_[slot];
    TInputOptions input = record.InputOptions;
    const int task = encorix_.AddTask(input.FileName, &input);
    std::string failure;
    if (task < 0) {
      failure = encorix_.LastError();
    } else {
      const std::string name = RebuildOutputName(record.OutputOptions.FileName,
                                                 choices.OutputFolder, choices.Policy, guard);
      guard.Take(name);
      TOutputOptions output = record.OutputOptions;
      output.FileName = name;
      if (encorix_.SetOutputFile(task, name, &output)) {
        taskRows_.push_back(slot);
        continue;
      }
      failure = encorix_.LastError();
      // Its index is never handed on; the task list keeps only tasks that can run.
      encorix_.RemoveTask(task);
    }
    if (slot < rows) {
      rowFailed_[static_cast<std::size_t>(slot)] = true;
      view_.SetRowFailed(slot, failure);
    }
    view_.AppendLog(std::string(kLogOutputFailed) + record.InputOptions.FileName + ": " + failure);
  }
}

void ConversionController::Pause() {
  if (!running_ || paused_) return;
  paused_ = true;
  view_.EnterState(WindowState::Paused);
  encorix_.PauseTasks();
  const std::int64_t now = NowMs();
  for (int row = 0; row < view_.RowCount(); ++row) {
    if (view_.RowState(row) != kRowConverting) continue;
    view_.SetRowState(row, kRowPaused);
    if (static_cast<std::size_t>(row) < remaining_.size())
      remaining_[static_cast<std::size_t>(row)].Pause(now);
  }
}

void ConversionController::Stop() {
  if (!running_ || !view_.ConfirmStop()) return;
  // The run may have ended while the question was open.
  if (!running_) return;
  paused_ = false;
  userStopped_ = true;
  view_.SetStopEnabled(false);
  encorix_.StopTasks(true);
}

int ConversionController::RowOfTask(int task) const {
  if (task < 0 || static_cast<std::size_t>(task) >= taskRows_.size()) return -1;
  return taskRows_[static_cast<std::size_t>(task)];
}

void ConversionController::ApplyProgress(const TProgressInfo& info) {
  if (closing_ || !running_) return;
  const int row = RowOfTask(info.TaskIndex);
  if (row < 0) return;
  if (const auto percent = ProgressPercent(info.OutputTime, info.TotalDuration)) {
    view_.SetProgress(row, kProgressColumn, *percent);
  }
  view_.SetRowTime(row, ElapsedSecondsText(info.OutputTime));
  view_.SetRowState(row, kRowConverting);
  if (static_cast<std::size_t>(row) < remaining_.size()) {
    RemainingTimeEstimate& estimate = remaining_[static_cast<std::size_t>(row)];
    estimate.Report(NowMs(), info.OutputTime, info.TotalDuration);
    const auto seconds = estimate.RemainingSeconds();
    view_.SetRowRemaining(row, seconds ? RemainingText(*seconds) : std::string());
  }
}

void ConversionController::ApplyNotices() {
  // A message box below spins the event loop, which may bring a second call: the first one
  // goes on in order once the box is closed.
  if (applying_ || closing_) return;
  applying_ = true;
  while (auto info = notices_->TakeNext()) {
    if (info->TaskIndex < 0) {
      ApplyRunEnd();
    } else {
      ApplyTaskEnd(*info);
    }
    if (closing_) break;
  }
  applying_ = false;
}

void ConversionController::ApplyTaskEnd(const TTerminateInfo& info) {
  const int row = RowOfTask(info.TaskIndex);
  if (row >= 0) {
    view_.SetRowRemaining(row, {});
    if (info.Finished) {
      view_.SetProgress(row, kProgressColumn, 100);
      view_.SetRowState(row, kRowDone);
    }
    if ((!info.Finished || info.ErrorOccurred) &&
        static_cast<std::size_t>(row) < rowFailed_.size()) {
      rowFailed_[static_cast<std::size_t>(row)] = true;
    }
  }
  if (info.ErrorOccurred) view_.ShowTaskError(info.ErrorMessage);
  // A damaged or cut-short input still converts; the user is told what may be missing.
  if (!info.ErrorOccurred && !info.WarningMessage.empty())
    view_.AppendLog(kLogTaskWarning + info.WarningMessage);
}

void ConversionController::ApplyRunEnd() {
  view_.EnterState(WindowState::Ended);
  if (userStopped_) {
    for (int row = 0; row < view_.RowCount(); ++row) {
      const std::string state = view_.RowState(row);
      if (state == kRowConverting || state == kRowPaused) view_.SetRowState(row, kRowStopped);
    }
  } else {
    // The selected row is marked done, unless its task failed: a failure never shows as done.
    const int selected = view_.SelectedRow();
    if (selected >= 0 && static_cast<std::size_t>(selected) < rowFailed_.size() &&
        !rowFailed_[static_cast<std::size_t>(selected)]) {
      view_.SetRowState(selected, kRowDone);
    }
  }
  try {
    encorix_.ClearTasks();
  } catch (const std::exception&) {
    // Cannot happen after the all-done notice; the next start clears again.
  }
  running_ = false;
  paused_ = false;
  taskRows_.clear();
  switch (view_.AfterAll()) {
    case AfterAllAction::PowerOff:
      desktop_->PowerOff();
      break;
    case AfterAllAction::OpenFolder:
      desktop_->OpenFolder(view_.Choices().OutputFolder);
      break;
    case AfterAllAction::Nothing:
      break;
  }
}

void ConversionController::CloseWindow() {
  closing_ = true;
  notices_->Close();
  if (running_) encorix_.StopTasks(true);
}

}  // namespace qv::app
