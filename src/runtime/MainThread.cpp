/*
 * Worker threads queue items under one mutex, and the main thread runs them in queue order,
 * dropping the lock while each one runs. A waiting worker sleeps on its item's own condition
 * variable until the main thread marks it done, and takes back any exception. Free functions reach
 * a process-wide dispatcher, created on first use as a TMainThreadQueue, and run work at once when
 * already on the main thread.
 */
#include "MainThread.h"

#include <unistd.h>

#include <exception>
#include <stdexcept>
#include <thread>

#include "Threads.h"

namespace qv {

// Shared between the queue and a waiting worker, so the item outlives whichever side finishes
// first; done and error are only touched under mutex_.
struct TMainThreadQueue::Item {
  std::function<void()> fn;
  std::exception_ptr error;
  bool done = false;
  std::condition_variable finished;
};

TMainThreadQueue::TMainThreadQueue() : mainThreadId_(CurrentThreadId()) {}

TMainThreadQueue::TMainThreadQueue(std::uint32_t mainThreadId) : mainThreadId_(mainThreadId) {}

TMainThreadQueue::~TMainThreadQueue() {
  std::unique_lock lock(mutex_);
  // Once closed_ is set, Queue refuses new items, so RunAndWait throws and Post drops its fn.
  closed_ = true;
  // A worker still waiting must not hang forever on a queue that will never be pumped.
  for (auto& item : items_) {
    item->error = std::make_exception_ptr(std::runtime_error("main thread dispatcher closed"));
    item->done = true;
    item->finished.notify_all();
  }
  items_.clear();
}

bool TMainThreadQueue::IsMainThread() const { return CurrentThreadId() == mainThreadId_; }

void TMainThreadQueue::SetWakeup(std::function<void()> wakeup) {
  std::lock_guard lock(mutex_);
  wakeup_ = std::move(wakeup);
}

bool TMainThreadQueue::Queue(const std::shared_ptr<Item>& item) {
  std::function<void()> wakeup;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    items_.push_back(item);
    wakeup = wakeup_;
  }
  queued_.notify_all();
  // The wakeup copy runs after mutex_ is released, so a wakeup that re-enters the queue does not
  // dead-lock.
  if (wakeup) wakeup();
  return true;
}

void TMainThreadQueue::Post(std::function<void()> fn) {
  auto item = std::make_shared<Item>();
  item->fn = std::move(fn);
  Queue(item);
}

void TMainThreadQueue::RunAndWait(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  auto item = std::make_shared<Item>();
  item->fn = fn;
  if (!Queue(item)) throw std::runtime_error("main thread dispatcher closed");
  // The lock is taken after queuing; if the main thread has already finished the item, done is
  // true and the wait returns at once.
  std::unique_lock lock(mutex_);
  item->finished.wait(lock, [&] { return item->done; });
  if (item->error) std::rethrow_exception(item->error);
}

int TMainThreadQueue::RunQueued(std::unique_lock<std::mutex>& lock) {
  int count = 0;
  while (!items_.empty()) {
    std::shared_ptr<Item> item = items_.front();
    items_.pop_front();
    // Running fn unlocked lets it queue more items, which this same loop then runs before
    // returning.
    lock.unlock();
    std::exception_ptr error;
    try {
      if (item->fn) item->fn();
    } catch (...) {
      // Nobody waits for a posted item; its failure ends with it.
      error = std::current_exception();
    }
    lock.lock();
    item->error = error;
    item->done = true;
    item->finished.notify_all();
    // An empty item from WakeMainThread still counts.
    ++count;
  }
  return count;
}

int TMainThreadQueue::ProcessPending() {
  std::unique_lock lock(mutex_);
  return RunQueued(lock);
}

int TMainThreadQueue::ProcessPendingFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Returns as soon as an item is queued, or after timeout with zero items run.
  queued_.wait_for(lock, timeout, [&] { return !items_.empty(); });
  return RunQueued(lock);
}

namespace {

std::mutex& DispatcherMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<IMainThreadDispatcher>& DispatcherSlot() {
  static std::shared_ptr<IMainThreadDispatcher> slot;
  return slot;
}

std::shared_ptr<IMainThreadDispatcher> CurrentDispatcher() {
  std::lock_guard lock(DispatcherMutex());
  auto& slot = DispatcherSlot();
  // The default queue's main thread is the process's first thread, whichever thread asks first.
  if (!slot) slot = std::make_shared<TMainThreadQueue>(static_cast<std::uint32_t>(::getpid()));
  return slot;
}

}  // namespace

void SetMainThreadDispatcher(std::shared_ptr<IMainThreadDispatcher> dispatcher) {
  std::lock_guard lock(DispatcherMutex());
  DispatcherSlot() = std::move(dispatcher);
}

IMainThreadDispatcher& MainThreadDispatcher() {
  // The slot keeps the dispatcher alive; replacing it while workers use it is a caller error.
  return *CurrentDispatcher();
}

bool IsMainThread() { return CurrentDispatcher()->IsMainThread(); }

void RunInMainThread(const std::function<void()>& fn) {
  auto dispatcher = CurrentDispatcher();
  if (dispatcher->IsMainThread()) {
    fn();
    return;
  }
  dispatcher->RunAndWait(fn);
}

void PostToMainThread(std::function<void()> fn) {
  auto dispatcher = CurrentDispatcher();
  // On the main thread fn runs now, ahead of any items still queued.
  if (dispatcher->IsMainThread()) {
    if (fn) fn();
    return;
  }
  dispatcher->Post(std::move(fn));
}

// The empty item ends the main thread's wait in ProcessPendingFor without running anything.
void WakeMainThread() { CurrentDispatcher()->Post(nullptr); }

int ProcessPendingFor(std::chrono::milliseconds timeout) {
  auto dispatcher = CurrentDispatcher();
  if (dispatcher->IsMainThread()) return dispatcher->ProcessPendingFor(timeout);
  std::this_thread::sleep_for(timeout);
  return 0;
}

namespace {
// Counts nested TNoMainThreadWait scopes on this thread; nonzero means waiting for the main thread
// is forbidden.
thread_local int tlsNoWaitDepth = 0;
}  // namespace

TNoMainThreadWait::TNoMainThreadWait() { ++tlsNoWaitDepth; }
TNoMainThreadWait::~TNoMainThreadWait() { --tlsNoWaitDepth; }
bool MainThreadWaitForbidden() { return tlsNoWaitDepth > 0; }

int ProcessPendingMessages() {
  auto dispatcher = CurrentDispatcher();
  return dispatcher->IsMainThread() ? dispatcher->ProcessPending() : 0;
}

void WaitWhileServing(const std::function<bool()>& done, std::chrono::milliseconds poll) {
  auto dispatcher = CurrentDispatcher();
  const bool main = dispatcher->IsMainThread();
  // done is tested between rounds; on the main thread each round serves the queue for up to poll,
  // and elsewhere it just sleeps.
  while (!done()) {
    if (main) {
      dispatcher->ProcessPendingFor(poll);
    } else {
      std::this_thread::sleep_for(poll);
    }
  }
}

}  // namespace qv
