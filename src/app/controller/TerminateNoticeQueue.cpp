#include "app/controller/TerminateNoticeQueue.h"

namespace qv::app {

void TerminateNoticeQueue::BeginRun(int taskCount) {
  std::lock_guard lock(mutex_);
  tasks_.clear();
  allDone_.reset();
  taskNoticesLeft_ = taskCount;
}

void TerminateNoticeQueue::Push(const TTerminateInfo& info) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  if (info.TaskIndex < 0) {
    allDone_ = info;
  } else {
    tasks_.push_back(info);
  }
  // Posting an event never waits for the UI thread, so calling it under the lock is safe; it
  // keeps Close from returning while a wake-up is on its way to a window being destroyed.
  if (wakeup_) wakeup_();
}

std::optional<TTerminateInfo> TerminateNoticeQueue::TakeNext() {
  std::lock_guard lock(mutex_);
  if (closed_) return std::nullopt;
  if (!tasks_.empty()) {
    TTerminateInfo info = std::move(tasks_.front());
    tasks_.pop_front();
    --taskNoticesLeft_;
    return info;
  }
  if (allDone_ && taskNoticesLeft_ <= 0) {
    TTerminateInfo info = std::move(*allDone_);
    allDone_.reset();
    return info;
  }
  return std::nullopt;
}

void TerminateNoticeQueue::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  wakeup_ = nullptr;
  tasks_.clear();
  allDone_.reset();
}

}  // namespace qv::app
