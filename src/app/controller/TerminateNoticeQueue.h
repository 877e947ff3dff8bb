// Brings the component's termination notices onto the UI thread. They arrive on short-lived
// threads, possibly overlapping; the queue keeps them in arrival order and holds the all-done
// notice back until every task of the run has delivered its own, so the UI applies it last.
//
// Shared between the window and the handler copies the component's notice threads hold, so a
// notice that arrives while the window goes away finds a closed queue, not a dead window.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "component/EncorixEvents.h"

namespace qv::app {

class TerminateNoticeQueue {
 public:
  // Called (from the pushing thread) after each push; it must only wake the UI thread, which
  // then calls TakeNext until it gives nothing.
  using Wakeup = std::function<void()>;

  explicit TerminateNoticeQueue(Wakeup wakeup) : wakeup_(std::move(wakeup)) {}

  // UI thread, before StartTask: the run has this many tasks, each of which ends once.
  void BeginRun(int taskCount);
  // Any thread.
  void Push(const TTerminateInfo& info);
  // UI thread: the next notice to apply.
  std::optional<TTerminateInfo> TakeNext();
  // No more wake-ups; what is queued and what arrives later is dropped.
  void Close();

 private:
  std::mutex mutex_;  // guards everything below; never held while calling out but for wakeup_
  Wakeup wakeup_;
  bool closed_ = false;
  std::deque<TTerminateInfo> tasks_;
  std::optional<TTerminateInfo> allDone_;
  int taskNoticesLeft_ = 0;
};

}  // namespace qv::app
