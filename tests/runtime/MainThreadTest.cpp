/*
 * Checks the main-thread dispatcher. Workers queue callables with RunInMainThread, which waits for
 * the result, or with PostToMainThread, which does not, and the main thread runs them in queue
 * order while it serves in WaitWhileServing, ProcessPendingFor or ProcessPendingMessages. The
 * logger's main-thread delivery and the codec lock are checked against it, so that neither a
 * worker's log line nor the lock leaves the two sides waiting on each other.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "runtime/CodecLock.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/MainThread.h"
#include "runtime/Threads.h"

namespace qv {
namespace {

TEST(MainThreadTest, WorkersRunCodeOnTheMainThreadWhileItServes) {
  ASSERT_TRUE(IsMainThread());
  const std::uint32_t mainId = CurrentThreadId();
  std::atomic<int> done{0};
  std::vector<std::uint32_t> ranOn;  // touched only on the main thread
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&] {
      // Each call blocks its worker until the main thread has run it, so the 4 workers make 100
      // calls in all.
      for (int j = 0; j < 25; ++j) RunInMainThread([&] { ranOn.push_back(CurrentThreadId()); });
      ++done;
    });
  // Serving until all workers report done must come before the joins, since a worker blocked in
  // RunInMainThread returns only once served.
  WaitWhileServing([&] { return done.load() == 4; });
  for (auto& w : workers) w.join();
  ASSERT_EQ(ranOn.size(), 100u);
  for (auto id : ranOn) EXPECT_EQ(id, mainId);
}

TEST(MainThreadTest, AWorkerAskingFirstDoesNotBecomeTheMainThread) {
  bool workerIsMain = true;
  // The first thread to ask does not claim the main thread's identity; the test thread keeps it.
  std::thread([&] { workerIsMain = IsMainThread(); }).join();
  EXPECT_FALSE(workerIsMain);
  EXPECT_TRUE(IsMainThread());
}

TEST(MainThreadTest, AnExceptionReachesTheWaitingWorker) {
  std::atomic<bool> finished{false};
  std::string caught;
  std::thread worker([&] {
    try {
      // The exception thrown on the main thread is carried back and rethrown here, in the waiting
      // worker.
      RunInMainThread([] { throw std::runtime_error("handler failed"); });
    } catch (const std::exception& e) {
      caught = e.what();
    }
    finished = true;
  });
  WaitWhileServing([&] { return finished.load(); });
  worker.join();
  EXPECT_EQ(caught, "handler failed");
}

TEST(MainThreadTest, TheMainThreadsOwnCallRunsAtOnce) {
  int ran = 0;
  // Called on the main thread, the callable runs inline instead of being queued, so it has run on
  // return.
  RunInMainThread([&] { ++ran; });
  EXPECT_EQ(ran, 1);
}

TEST(MainThreadTest, ConcurrentLogDeliveriesKeepTheirOwnContents) {
  TFFLogger& logger = GetLogger();
  logger.SetTriggerEventInMainThread(true);
  logger.SetLogLevel(llInfo);
  std::vector<std::pair<std::uint32_t, std::string>> seen;  // main thread only
  logger.SetOnLog([&](const void*, std::uint32_t tid, TLogLevel, const std::string& msg) {
    EXPECT_TRUE(IsMainThread());
    seen.emplace_back(tid, msg);
  });
  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  std::vector<std::uint32_t> ids(3);
  for (int t = 0; t < 3; ++t)
    workers.emplace_back([&, t] {
      ids[t] = CurrentThreadId();
      // With delivery on the main thread, each line reaches the callback only as the main thread
      // serves; 3 workers times 50 lines give 150.
      for (int i = 0; i < 50; ++i) logger.Log(nullptr, llInfo, "thread %d line %d", t, i);
      ++done;
    });
  WaitWhileServing([&] { return done.load() == 3; });
  for (auto& w : workers) w.join();
  logger.SetOnLog(nullptr);
  ASSERT_EQ(seen.size(), 150u);
  int next[3] = {};
  for (auto& [tid, msg] : seen) {
    // A worker's index is its position in ids, and next[t] is the line number expected next from
    // it, so each worker's lines must arrive intact and in their own order.
    const int t = static_cast<int>(std::find(ids.begin(), ids.end(), tid) - ids.begin());
    ASSERT_LT(t, 3);
    EXPECT_EQ(msg, "thread " + std::to_string(t) + " line " + std::to_string(next[t]++));
  }
}

TEST(MainThreadTest, AWakeEndsALongWaitAtOnce) {
  std::thread waker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Ends the main thread's wait after about 50 ms.
    WakeMainThread();
  });
  // Without the wake this would sit out its hour (and the suite's time-out).
  MainThreadDispatcher().ProcessPendingFor(std::chrono::hours(1));
  waker.join();
}

TEST(MainThreadTest, PostedAndWaitedItemsRunInTheOrderQueued) {
  std::vector<std::string> ran;  // main thread only
  std::promise<void> posted;
  std::thread worker([&] {
    PostToMainThread([&] { ran.push_back("a"); });
    PostToMainThread([&] { ran.push_back("b"); });
    posted.set_value();  // a post never waits for the main thread
    RunInMainThread([&] { ran.push_back("c"); });
    PostToMainThread([&] { ran.push_back("d"); });
  });
  // Waiting for the posts makes a and b queued before serving starts; c then waits in the same
  // queue, and d is posted only after c has run.
  posted.get_future().wait();
  WaitWhileServing([&] { return ran.size() == 4; });
  worker.join();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "d"}));
}

// The main thread waiting for the codec lock keeps serving, so a holder that needs the main
// thread can finish; a log line under the lock is queued, so the holder never waits at all.
TEST(MainThreadTest, TheCodecLockNeverDeadLocksAgainstTheMainThread) {
  TFFLogger& logger = GetLogger();
  logger.SetTriggerEventInMainThread(true);
  logger.SetLogLevel(llInfo);
  std::vector<std::string> lines;  // main thread only
  logger.SetOnLog([&](const void*, std::uint32_t, TLogLevel, const std::string& msg) {
    EXPECT_TRUE(IsMainThread());
    lines.push_back(msg);
  });

  std::promise<void> locked;
  std::atomic<bool> served{false};
  std::thread holder([&] {
    // The holder takes the codec lock and then needs the main thread.
    TCodecLockGuard lock;
    locked.set_value();
    RunInMainThread([&] { served = true; });
  });
  locked.get_future().wait();
  { TCodecLockGuard lock; }
  holder.join();
  EXPECT_TRUE(served);

  auto logged = std::async(std::launch::async, [&] {
    TCodecLockGuard lock;
    logger.Log(nullptr, llInfo, "%s", "under the codec lock");
  });
  // Not served meanwhile: the logging thread must get through on its own.
  EXPECT_EQ(logged.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // Nothing has been served yet, so the queued line has not reached the callback.
  EXPECT_TRUE(lines.empty());
  // wait_for with zero time only polls whether the logging thread has finished.
  WaitWhileServing(
      [&] { return logged.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  logged.get();
  // The queued delivery runs here, on the main thread.
  ProcessPendingMessages();
  logger.SetOnLog(nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"under the codec lock"}));
}

}  // namespace
}  // namespace qv
