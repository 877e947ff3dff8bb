// Running the task list: starting tasks in thread mode or one after another, the termination
// bookkeeping that ends a run with the all-done notice, pausing, resuming and stopping.
//
// Threads: StartTask, PauseTasks, ResumeTasks and StopTasks run on the main thread. A task's
// termination arrives on its worker thread, on an engine termination thread (a task stopped
// before it ran) or, in synchronous mode, in the caller of StartTask; the terminate lock
// serialises that bookkeeping. The next task is started after the lock is let go: starting
// a task that is refused logs through the main thread, which may be waiting for the lock.
// In thread mode each OnTerminate notice runs on a short-lived thread of its own at normal
// priority, so notices may overlap or arrive in any order; a handler that needs the main
// thread marshals itself there. In synchronous mode the notices run in the terminating
// thread, outside the lock, the all-done notice after the task's own.
#include <malloc.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>

#include "Encorix.h"
#include "FFmpegTask.h"
#include "engine/job/FFmpegThread.h"
#include "runtime/MainThread.h"
#include "runtime/StringFormat.h"
#include "runtime/Threads.h"

namespace qv {

namespace {

const TTerminateInfo kAllDone{-1, true, false, "", ""};

}  // namespace

void TCustomEncorix::StartTask(int threadCount) {
  CheckNotWorking("StartTask");
  // Analysing each added input freed large buffers between the tasks' lasting allocations:
  // pages the waiting tasks would otherwise keep resident for the whole run.
  malloc_trim(0);
  const bool threaded = threadCount > 0;
  {
    std::lock_guard lock(terminateLock_);
    finishedCount_ = 0;
    nextIndex_ = 0;
    remaining_ = TaskCount();
    allDoneNotified_ = false;
    threadMode_ = threaded;
    labelLogs_ = threaded && threadCount > 1 && TaskCount() > 1;
    // Tasks at once share the cores: left alone, each task's codecs take threads for the
    // whole machine (x264 about 1.5 per core) and the tasks fight over them.
    const int atOnce = threaded ? std::min(threadCount, TaskCount()) : 1;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    codecThreads_ = atOnce > 1 ? std::max(1, cores / atOnce) : 0;
    // Made here, on the main thread, at its priority.
    if (threaded && !noticeLauncher_) noticeLauncher_ = std::make_unique<TThreadLauncher>();
  }
  {
    std::lock_guard lock(runLock_);
    paused_ = false;
  }
  working_ = true;
  if (TaskCount() == 0) {
    // Nothing will end, so the run is done at once and ClearTasks works afterwards.
    {
      std::lock_guard lock(terminateLock_);
      allDoneNotified_ = true;
      if (threaded && OnTerminate) LaunchNotice(kAllDone);
    }
    std::exception_ptr failure;
    if (!threaded && OnTerminate) CallNotice(kAllDone, failure);
    if (failure) std::rethrow_exception(failure);
    return;
  }
  for (;;) {
    {
      std::lock_guard lock(terminateLock_);
      if (remaining_ <= 0) break;
    }
    StartNext();
    if (threaded && --threadCount == 0) break;
  }
}

void TCustomEncorix::StartNext() {
  TFFmpeg* task = nullptr;
  int index = 0;
  bool threaded = false;
  {
    std::lock_guard lock(terminateLock_);
    if (remaining_ <= 0) return;
    --remaining_;
    // The cursor moves first: starting can deliver this task's termination, and with it the
    // next StartNext, before Start returns.
    index = nextIndex_++;
    task = &tasks_[index];
    threaded = threadMode_;
    task->CodecThreads = codecThreads_;
    // With several tasks at once the library's lines say whose they are.
    task->SetLogLabel(labelLogs_ ? Format("task %d", index) : std::string());
  }
  task->SetVerbose(kTaskVerbose);
  task->ProgressInterval = static_cast<std::int64_t>(progressInterval_.load()) * 1000;
  if (threaded) {
    task->SetWorkerName(Format("qv-task-%d", index));
    if (task->Start(true, threadPriority_.load()) == nullptr) return;
    // Resumed through the job: a stop that already resumed the worker leaves nothing to do.
    // A paused run keeps it waiting; ResumeTasks lets it go.
    std::lock_guard lock(runLock_);
    if (!paused_) task->Resume();
  } else {
    task->Start(false, threadPriority_.load());
  }
}

void TCustomEncorix::DoTerminate(TCustomFFmpeg* sender) {
  // The task's run has released what it used. Its worker threads and the decoders' threads
  // leave freed but fragmented pages in the allocator's per-thread arenas, which the next
  // tasks (on new threads) do not fill again: handed back here, a long list's peak stays
  // that of a short one.
  malloc_trim(0);
  std::optional<TTerminateInfo> own;  // synchronous mode: delivered after unlocking
  bool threaded = false;
  {
    std::lock_guard lock(terminateLock_);
    threaded = threadMode_;
    if (OnTerminate) {
      terminateInfo_ =
          TTerminateInfo{tasks_.IndexOf(sender), sender->Finished(), sender->ErrorOccurred(),
                         sender->ErrorMessage(), sender->WarningMessage()};
      if (threaded)
        LaunchNotice(terminateInfo_);
      else
        own = terminateInfo_;
    }
  }
  // The bookkeeping must go on after a failing handler, or the run would never end.
  std::exception_ptr failure;
  if (own) CallNotice(*own, failure);
  bool startNext = false, allDone = false;
  {
    std::lock_guard lock(terminateLock_);
    ++finishedCount_;
    if (remaining_ > 0) {
      startNext = threadMode_;
    } else if (finishedCount_ >= TaskCount() && !allDoneNotified_) {
      // Set first, so that a handler may clear the tasks as soon as it sees the notice.
      allDoneNotified_ = true;
      allDone = true;
      if (threadMode_ && OnTerminate) LaunchNotice(kAllDone);
    }
  }
  if (allDone && !threaded && OnTerminate) CallNotice(kAllDone, failure);
  if (startNext) StartNext();
  if (failure) std::rethrow_exception(failure);
}

void TCustomEncorix::CallNotice(const TTerminateInfo& info, std::exception_ptr& failure) {
  try {
    OnTerminate(this, info);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
}

void TCustomEncorix::LaunchNotice(const TTerminateInfo& info) {
  {
    std::lock_guard lock(noticeMutex_);
    ++noticesRunning_;
  }
  noticeLauncher_->Launch(
      [this, handler = OnTerminate, info] { TerminateNoticeThread(handler, info); });
}

void TCustomEncorix::TerminateNoticeThread(TTerminateEvent handler, TTerminateInfo info) {
  SetCurrentThreadName("qv-notice");
  try {
    handler(this, info);
  } catch (...) {
    // A failing handler ends its own thread only.
  }
  {
    std::lock_guard lock(noticeMutex_);
    if (--noticesRunning_ == 0) noticesDone_.notify_all();
  }
  // The destructor may be waiting on the main thread; this touches nothing of the component.
  WakeMainThread();
}

void TCustomEncorix::PauseTasks() {
  std::lock_guard lock(runLock_);
  paused_ = true;
  for (const auto& task : tasks_) task->Pause();
}

void TCustomEncorix::ResumeTasks() {
  std::lock_guard lock(runLock_);
  paused_ = false;
  // Also lets go of tasks started while the run was paused.
  for (const auto& task : tasks_) task->Resume();
}

void TCustomEncorix::StopTasks(bool wait) {
  {
    std::lock_guard lock(terminateLock_);
    remaining_ = 0;
  }
  for (const auto& task : tasks_) task->Terminate(wait);
}

void TCustomEncorix::StopAllRuns() {
  {
    std::lock_guard lock(terminateLock_);
    remaining_ = 0;
  }
  for (const auto& task : tasks_) task->WaitForRunEnd();
}

}  // namespace qv
