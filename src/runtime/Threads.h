// Thread identity and names.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace qv {

// The kernel's id of the calling thread (what a debugger and the log show).
std::uint32_t CurrentThreadId();
// Names the calling thread, e.g. "qv-task-0"; cut to the 15 bytes Linux keeps.
void SetCurrentThreadName(const std::string& name);

// Starts detached threads from a thread of its own, so that each gets the priority of the
// thread that made the launcher, whichever thread asks: a Linux thread inherits its creator's
// nice value and scheduling policy, and an unprivileged thread cannot raise a lowered one.
class TThreadLauncher {
 public:
  TThreadLauncher();
  // Starts what is still queued, then ends the launching thread (the started threads go on).
  ~TThreadLauncher();
  TThreadLauncher(const TThreadLauncher&) = delete;
  TThreadLauncher& operator=(const TThreadLauncher&) = delete;

  // Never waits for the new thread.
  void Launch(std::function<void()> fn);

 private:
  void Run();

  std::mutex mutex_;  // guards items_ and closing_
  std::condition_variable queued_;
  std::deque<std::function<void()>> items_;
  bool closing_ = false;
  std::thread thread_;  // last: starts once the fields above exist
};

}  // namespace qv
