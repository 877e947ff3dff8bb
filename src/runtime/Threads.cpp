/*
 * Reports the calling thread's kernel id and sets its name, and runs a launcher whose one worker
 * thread takes queued functions in order and starts each on a detached thread of its own. Launch
 * appends under the mutex and wakes the worker. The destructor sets closing_, wakes the worker and
 * joins it once the queue is drained.
 */
#include "Threads.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
#include <system_error>

namespace qv {

std::uint32_t CurrentThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

void SetCurrentThreadName(const std::string& name) {
  // pthread_setname_np refuses names over 15 bytes plus the terminator, so the name is cut rather
  // than left unset.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

TThreadLauncher::TThreadLauncher() : thread_([this] { Run(); }) {}

TThreadLauncher::~TThreadLauncher() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  queued_.notify_all();
  thread_.join();
}

void TThreadLauncher::Launch(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(fn));
  }
  queued_.notify_all();
}

void TThreadLauncher::Run() {
  SetCurrentThreadName("qv-launcher");
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return closing_ || !items_.empty(); });
    // The wait only returns when closing_ is set or items are queued, so an empty queue here means
    // closing; items still queued at destruction are started first.
    if (items_.empty()) return;  // closing, nothing left
    // Only a shared pointer goes into the new thread's lambda, so the function stays here and can
    // still run inline if the thread cannot be created.
    auto fn = std::make_shared<std::function<void()>>(std::move(items_.front()));
    items_.pop_front();
    // Unlocked while starting or running the function, so Launch calls from other threads never
    // block on it.
    lock.unlock();
    try {
      std::thread([fn] { (*fn)(); }).detach();
    } catch (const std::system_error&) {
      (*fn)();  // no thread to be had: late rather than lost
    }
    lock.lock();
  }
}

}  // namespace qv
