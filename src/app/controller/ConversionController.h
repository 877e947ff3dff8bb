// Drives a run of the encoder component for the main window: rebuilding the tasks from the
// task slots, start, pause, resume and stop, the progress and termination notices, the
// action after all files, and closing the window during a run.
//
// Threads: everything runs on the UI thread. Progress notices reach it through the component
// (main-thread delivery); termination notices arrive on the component's short-lived threads
// and go through a TerminateNoticeQueue, whose wake-up makes the UI thread call ApplyNotices
// from its event loop, never from inside a wait of StopTasks, so the end of a run cannot
// clear the tasks under a stop that is still going through them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/controller/RunView.h"
#include "app/controller/TerminateNoticeQueue.h"
#include "app/model/RunTexts.h"
#include "app/model/TaskSlots.h"
#include "component/Encorix.h"

namespace qv::app {

class ConversionController {
 public:
  // Sets the component's OnProgress and OnTerminate; wakeup must post a call of ApplyNotices
  // to the UI thread and return at once.
  ConversionController(TEncorix& encorix, TaskSlotTable& slots, IRunView& view,
                       IDesktopActions& desktop, TerminateNoticeQueue::Wakeup wakeup);
  ~ConversionController();
  ConversionController(const ConversionController&) = delete;
  ConversionController& operator=(const ConversionController&) = delete;

  void SetDesktop(IDesktopActions& desktop) { desktop_ = &desktop; }

  bool Paused() const { return paused_; }
  bool UserStopped() const { return userStopped_; }
  // From StartTask until the all-done notice is applied.
  bool Running() const { return running_; }

  // "转换": starts a run, or resumes a paused one.
  void StartOrResume();
  void Pause();
  // Asks first; OK stops every task and waits for them.
  void Stop();
  // Throws the component's tasks away and makes one per used slot, in slot order. Slots whose
  // task cannot be made are marked failed in their rows and get no task.
  void RebuildTasks();
  // UI thread: applies the termination notices that arrived, in order, the all-done last.
  void ApplyNotices();
  // The window closes: no row changes any more, no after-all action; running tasks stop and
  // finish their outputs.
  void CloseWindow();

 private:
  void ApplyProgress(const TProgressInfo& info);
  void ApplyTaskEnd(const TTerminateInfo& info);
  void ApplyRunEnd();
  int RowOfTask(int task) const;

  TEncorix& encorix_;
  TaskSlotTable& slots_;
  IRunView& view_;
  IDesktopActions* desktop_;
  std::shared_ptr<TerminateNoticeQueue> notices_;

  bool paused_ = false;
  bool userStopped_ = false;
  bool running_ = false;
  bool closing_ = false;
  bool applying_ = false;        // ApplyNotices is on the stack (a box may spin the event loop)
  std::vector<int> taskRows_;    // task index -> row
  std::vector<bool> rowFailed_;  // the row's task ended with an error or did not finish
  std::vector<RemainingTimeEstimate> remaining_;  // per row
};

}  // namespace qv::app
