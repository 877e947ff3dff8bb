// Reaching the main thread from worker threads without depending on a GUI toolkit.
//
// The non-visual libraries hand work to the main thread through one dispatcher. The default
// is TMainThreadQueue, a plain queue that the main thread pumps; a GUI installs a queue whose
// wake-up callback posts "run what is pending" into its own event loop.
//
// The rule every lock of the program keeps: no thread waits for the main thread (RunAndWait,
// RunInMainThread) while it holds a lock the main thread may wait for, and every wait on the
// main thread keeps serving the queue (WaitWhileServing). A thread inside such a lock that
// must still reach the main thread posts instead (Post): queued items, waited-for or not, run
// in the order they were queued. TNoMainThreadWait marks a thread as inside such a lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace qv {

class IMainThreadDispatcher {
 public:
  virtual ~IMainThreadDispatcher() = default;
  virtual bool IsMainThread() const = 0;
  // Called from a worker: runs fn on the main thread and waits for it. An exception thrown
  // by fn is rethrown in the caller.
  virtual void RunAndWait(const std::function<void()>& fn) = 0;
  // Called on the main thread: runs every pending item; returns how many ran.
  virtual int ProcessPending() = 0;
  // Called on the main thread: waits up to timeout for an item, running what arrives.
  virtual int ProcessPendingFor(std::chrono::milliseconds timeout) = 0;
  // Called from any thread: queues fn to run on the main thread and returns at once (an empty
  // fn only wakes the main thread's wait). Dropped once the dispatcher is closed.
  virtual void Post(std::function<void()> fn) = 0;
};

class TMainThreadQueue final : public IMainThreadDispatcher {
 public:
  // The calling thread becomes the main thread.
  TMainThreadQueue();
  // The thread with this kernel thread id is the main thread.
  explicit TMainThreadQueue(std::uint32_t mainThreadId);
  ~TMainThreadQueue() override;

  bool IsMainThread() const override;
  void RunAndWait(const std::function<void()>& fn) override;
  int ProcessPending() override;
  int ProcessPendingFor(std::chrono::milliseconds timeout) override;
  void Post(std::function<void()> fn) override;

  // Called (from the queuing thread) each time an item is queued; it must only wake the
  // main thread, never run the item itself.
  void SetWakeup(std::function<void()> wakeup);

 private:
  struct Item;
  int RunQueued(std::unique_lock<std::mutex>& lock);
  // False when closed.
  bool Queue(const std::shared_ptr<Item>& item);

  const std::uint32_t mainThreadId_;
  std::mutex mutex_;  // guards everything below
  std::condition_variable queued_;
  std::deque<std::shared_ptr<Item>> items_;
  std::function<void()> wakeup_;
  bool closed_ = false;
};

// Installs the process's dispatcher (null restores the default queue, whose main thread is
// the process's first thread).
void SetMainThreadDispatcher(std::shared_ptr<IMainThreadDispatcher> dispatcher);
IMainThreadDispatcher& MainThreadDispatcher();

bool IsMainThread();
// Runs fn on the main thread: at once when called there, otherwise through the dispatcher,
// blocking until the main thread has run it.
void RunInMainThread(const std::function<void()>& fn);
// Queues fn for the main thread without waiting (runs it at once on the main thread).
void PostToMainThread(std::function<void()> fn);
// Ends a wait of the main thread (WaitWhileServing, ProcessPendingFor) now rather than at its
// next poll: call it after changing what such a wait tests.
void WakeMainThread();
// On the main thread: runs what workers are waiting to have run there.
int ProcessPendingMessages();
// On the main thread: waits until done() holds, running pending main-thread work meanwhile,
// so that a worker delivering an event through the main thread never dead-locks the wait.
// Whoever makes done() hold calls WakeMainThread, so the poll is only a safety net.
void WaitWhileServing(const std::function<bool()>& done,
                      std::chrono::milliseconds poll = std::chrono::milliseconds(10));

// While one exists on a thread, that thread holds a lock the main thread may wait for; code
// that would wait for the main thread posts instead (the logger does). Nests.
class TNoMainThreadWait {
 public:
  TNoMainThreadWait();
  ~TNoMainThreadWait();
  TNoMainThreadWait(const TNoMainThreadWait&) = delete;
  TNoMainThreadWait& operator=(const TNoMainThreadWait&) = delete;
};
// True on a thread inside a TNoMainThreadWait.
bool MainThreadWaitForbidden();

// ProcessPendingFor of the current dispatcher (main thread only; elsewhere it sleeps).
int ProcessPendingFor(std::chrono::milliseconds timeout);

// Locks m; on the main thread the wait keeps serving the queue, so that a worker holding m
// and waiting for the main thread can finish.
template <typename Mutex>
void LockServing(Mutex& m) {
  if (!IsMainThread()) {
    m.lock();
    return;
  }
  while (!m.try_lock()) ProcessPendingFor(std::chrono::milliseconds(1));
}

}  // namespace qv
