/*
 * Maps job priorities onto Linux scheduling and runs one job's work on a detached thread that is
 * created only on the first Resume. Later Resume calls clear a suspension, while Suspend only sets
 * a flag that WaitWhileSuspended honours at the run's pause points. The mutex guards all mutable
 * state, and Run sets the done event and wakes the main thread once the work returns or throws.
 */
#include "FFmpegThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include "runtime/MainThread.h"
#include "runtime/Threads.h"

namespace qv {
namespace {

// tpIdle reaches here only when SCHED_IDLE was refused, and falls back to the weakest nice value.
int NiceOf(TThreadPriority priority) {
  switch (priority) {
    case tpIdle:
    case tpLowest:
      return 19;
    case tpLower:
      return 10;
    case tpNormal:
      return 0;
    case tpHigher:
      return -5;
    case tpHighest:
      return -10;
    case tpTimeCritical:
      return -20;
  }
  // Reached only for a value outside the enumeration.
  return 0;
}

}  // namespace

void SetCurrentThreadPriority(TThreadPriority priority) {
  if (priority == tpIdle) {
    sched_param param{};
    param.sched_priority = 0;
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) == 0) return;
  }
  // A raise the process may not make leaves the thread at normal priority.
  const id_t tid = CurrentThreadId();
  // On Linux, PRIO_PROCESS with a thread id changes the nice value of that one thread.
  if (setpriority(PRIO_PROCESS, tid, NiceOf(priority)) != 0 && NiceOf(priority) < 0)
    setpriority(PRIO_PROCESS, tid, 0);
}

TFFmpegThread::TFFmpegThread(std::function<void()> work, TThreadPriority priority,
                             std::shared_ptr<TManualResetEvent> done)
    : work_(std::move(work)), priority_(priority), done_(std::move(done)) {
  // Clears a set left by an earlier run, so a wait on done blocks until this Run sets it.
  done_->Reset();
}

void TFFmpegThread::SetName(std::string name) {
  std::lock_guard lock(mutex_);
  name_ = std::move(name);
}

void TFFmpegThread::Resume() {
  std::lock_guard lock(mutex_);
  if (!started_) {
    started_ = true;
    // The thread holds itself until its work is done.
    std::thread([self = shared_from_this()] { self->Run(); }).detach();
    return;
  }
  suspended_ = false;
  resumed_.notify_all();
}

void TFFmpegThread::Suspend() {
  std::lock_guard lock(mutex_);
  if (started_) suspended_ = true;
}

bool TFFmpegThread::Suspended() const {
  std::lock_guard lock(mutex_);
  return !started_ || suspended_;
}

bool TFFmpegThread::Started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

bool TFFmpegThread::IsCurrentThread() const {
  std::lock_guard lock(mutex_);
  return id_ == std::this_thread::get_id();
}

void TFFmpegThread::WaitWhileSuspended(const std::atomic<bool>& stop) {
  std::unique_lock lock(mutex_);
  // The predicate is rechecked on every wakeup; a stop is noticed once its setter calls Resume to
  // notify.
  resumed_.wait(lock, [&] { return !suspended_ || stop.load(); });
}

void TFFmpegThread::Run() {
  std::string name;
  {
    std::lock_guard lock(mutex_);
    id_ = std::this_thread::get_id();
    name = name_;
  }
  SetCurrentThreadName(name);
  SetCurrentThreadPriority(priority_);
  try {
    work_();
  } catch (...) {
    // The job's Execute records its own failures; nothing more can be done here.
  }
  // Drops the work's captures before done is signalled.
  work_ = nullptr;
  done_->Set();
  WakeMainThread();  // a main-thread wait for Done ends now
}

}  // namespace qv
