// Runs of the task list: the termination bookkeeping, the all-done notice, the threads the
// events arrive on, and the refusals while working.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "ComponentFixture.h"
#include "component/FFmpegTask.h"
#include "runtime/MainThread.h"
#include "runtime/Threads.h"

namespace qv::test {
namespace {

// One termination notice as received, paired with the id of the thread its callback ran on, so
// that tests can tell the caller's thread from worker or termination threads.
struct TNotice {
  TTerminateInfo Info;
  std::uint32_t Thread;
};

// Records every OnTerminate notice under a mutex, because notices can arrive from other threads
// while the test thread reads the list.
class RunTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    // Checks that each notice names the fixture's own component as sender, then stores a copy of
    // the info with the current thread id.
    encorix.OnTerminate = [this](TCustomEncorix* sender, const TTerminateInfo& info) {
      EXPECT_EQ(sender, &encorix);
      std::lock_guard lock(mutex);
      notices.push_back({info, CurrentThreadId()});
    };
  }

  // The all-done notice is the one whose TaskIndex is -1; this turns true as soon as any recorded
  // notice carries it.
  bool AllDone() {
    std::lock_guard lock(mutex);
    return std::any_of(notices.begin(), notices.end(),
                       [](const TNotice& n) { return n.Info.TaskIndex == -1; });
  }
  void WaitForAllDone() {
    // Serves the main thread while waiting, so notices that must be delivered there can still
    // arrive.
    WaitWhileServing([this] { return AllDone(); });
  }
  std::vector<TNotice> Notices() {
    // Returns a copy taken under the lock, so callers can loop over it while other threads keep
    // appending.
    std::lock_guard lock(mutex);
    return notices;
  }
  // The notices of one task.
  std::vector<TTerminateInfo> NoticesOf(int task) {
    // Filters a fresh copy by TaskIndex; NoticesOf(-1) gives the all-done notices.
    std::vector<TTerminateInfo> found;
    for (const TNotice& n : Notices())
      if (n.Info.TaskIndex == task) found.push_back(n.Info);
    return found;
  }

  // Guards notices; tests clear the vector directly only after ClearTasks, between runs.
  std::mutex mutex;
  std::vector<TNotice> notices;
};

TEST_F(RunTest, StartTaskOnAnEmptyListGivesTheAllDoneNoticeAtOnce) {
  // 0 threads runs synchronously and 2 uses threads; with no tasks, each pass must give exactly
  // one clean all-done notice.
  for (int threads : {0, 2}) {
    encorix.StartTask(threads);
    WaitForAllDone();
    const std::vector<TNotice> got = Notices();
    ASSERT_EQ(got.size(), 1u) << threads;
    EXPECT_EQ(got[0].Info.TaskIndex, -1);
    EXPECT_TRUE(got[0].Info.Finished);
    EXPECT_FALSE(got[0].Info.ErrorOccurred);
    EXPECT_TRUE(got[0].Info.ErrorMessage.empty());
    EXPECT_TRUE(encorix.AllDoneNotified());
    // ClearTasks ends the working state so the next pass's StartTask is accepted, and the notices
    // are cleared so each pass counts only its own.
    encorix.ClearTasks();
    EXPECT_FALSE(encorix.Working());
    notices.clear();
  }
}

TEST_F(RunTest, OperationsAreRefusedWhileWorkingUntilClearTasks) {
  AddConvertingTask("clip.mp4", "a.avi");
  // The synchronous run has ended when StartTask returns, but the component stays in its working
  // state until ClearTasks.
  encorix.StartTask(0);
  ASSERT_TRUE(encorix.Working());
  ASSERT_TRUE(encorix.AllDoneNotified());
  // FailureOf yields the refusal message for each call; the empty result for ClearTasks means it
  // alone is accepted.
  EXPECT_EQ(FailureOf([&] { encorix.AddTask(MediaPath("clip.mp4")); }),
            "Cannot AddTask while working.");
  EXPECT_EQ(FailureOf([&] { encorix.SetOutputFile(0, scratch + "/b.avi"); }),
            "Cannot SetOutputFile while working.");
  EXPECT_EQ(FailureOf([&] { encorix.RemoveTask(0); }), "Cannot RemoveTask while working.");
  EXPECT_EQ(FailureOf([&] { encorix.StartTask(1); }), "Cannot StartTask while working.");
  EXPECT_EQ(encorix.TaskCount(), 1);
  EXPECT_EQ(FailureOf([&] { encorix.ClearTasks(); }), "");
  EXPECT_EQ(encorix.TaskCount(), 0);
  // Once cleared, AddTask is accepted again and returns a non-negative index.
  EXPECT_GE(encorix.AddTask(MediaPath("clip.mp4")), 0) << encorix.LastError();
}

TEST_F(RunTest, SynchronousRunDeliversEveryNoticeInTheCallersThreadBeforeReturning) {
  AddConvertingTask("clip.mp4", "a.avi");
  AddConvertingTask("clip.avi", "b.avi");
  // In synchronous mode every notice has been collected on return: tasks 0 and 1 in order, then
  // the all-done notice.
  encorix.StartTask(0);
  const std::vector<TNotice> got = Notices();
  ASSERT_EQ(got.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].Info.TaskIndex, i < 2 ? i : -1);
    EXPECT_EQ(got[i].Thread, CurrentThreadId());
  }
  EXPECT_TRUE(encorix.AllDoneNotified());
}

TEST_F(RunTest, ATaskWithoutOutputsEndsWithItsErrorAndTheOthersStillRun) {
  // Synchronous, single-threaded and multi-threaded runs must all give one notice per task plus
  // one all-done notice, four in total.
  for (int threads : {0, 1, 3}) {
    encorix.ClearTasks();
    notices.clear();
    AddConvertingTask("clip.mp4", "a.avi");
    // Index 1 gets no output file, so only this task fails when it starts.
    ASSERT_EQ(encorix.AddTask(MediaPath("clip.avi")), 1);  // no output
    AddConvertingTask("tone.wav", "c.avi");
    encorix.StartTask(threads);
    WaitForAllDone();
    // The all-done notice of thread mode may overtake the last task's on its own thread.
    WaitWhileServing([&] { return Notices().size() == 4; });
    for (int task = 0; task < 3; ++task) {
      const std::vector<TTerminateInfo> got = NoticesOf(task);
      ASSERT_EQ(got.size(), 1u) << "task " << task << " threads " << threads;
      // Only task 1 reports an error, and it is never reported as finished.
      EXPECT_EQ(got[0].ErrorOccurred, task == 1) << task;
      EXPECT_FALSE(got[0].Finished && task == 1);
    }
    EXPECT_EQ(NoticesOf(1)[0].ErrorMessage, "At least one output file must be specified");
    EXPECT_EQ(NoticesOf(-1).size(), 1u);
    EXPECT_EQ(Notices().size(), 4u);
  }
}

TEST_F(RunTest, ThreadModeNoticesArriveOnThreadsOfTheirOwn) {
  AddConvertingTask("clip.mp4", "a.avi");
  AddConvertingTask("clip.avi", "b.avi");
  AddConvertingTask("tone.wav", "c.avi");
  encorix.StartTask(5);  // more threads than tasks: each task starts once
  WaitForAllDone();
  WaitWhileServing([&] { return Notices().size() == 4; });
  // Every notice, the all-done one included, must come from a thread other than the test's.
  for (const TNotice& n : Notices()) EXPECT_NE(n.Thread, CurrentThreadId());
  for (int task = 0; task < 3; ++task) EXPECT_EQ(NoticesOf(task).size(), 1u) << task;
  encorix.ClearTasks();
}

TEST_F(RunTest, StopTasksOnWaitingTasksEndsThemWithoutRunning) {
  AddConvertingTask("clip.mp4", "a.avi");
  AddConvertingTask("clip.avi", "b.avi");
  AddConvertingTask("tone.wav", "c.avi");
  // Outside a run nothing starts them; every task ends from a termination thread.
  encorix.StopTasks(true);
  WaitForAllDone();
  WaitWhileServing([&] { return Notices().size() == 4; });
  for (int task = 0; task < 3; ++task) {
    const std::vector<TTerminateInfo> got = NoticesOf(task);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].Finished);
    EXPECT_FALSE(got[0].ErrorOccurred);
    // Each waiting task ends in the terminated state, neither finished nor in error.
    EXPECT_TRUE(encorix.Task(task).Terminated());
  }
  encorix.StopTasks(true);  // already ended: left alone
  EXPECT_EQ(Notices().size(), 4u);
}

TEST_F(RunTest, ProgressAndPreviewReachTheMainThreadOrTheConvertingThread) {
  AddConvertingTask("clip.mp4", "a.avi");
  std::atomic<std::uint32_t> progressThread{0}, previewThread{0};
  std::atomic<int> progressTask{-2};
  encorix.OnProgress = [&](TCustomEncorix*, PProgressInfo info) {
    progressThread = CurrentThreadId();
    progressTask = info->TaskIndex;
  };
  encorix.OnPreviewBitmap = [&](TCustomEncorix*, const TPreviewInfo& info) {
    previewThread = CurrentThreadId();
    EXPECT_EQ(info.FrameNumber, 7);
  };
  TBitmap bitmap;
  bitmap.SetSize(4, 4);
  // First pass delivers the events on the main thread; second pass has the callbacks run directly
  // on the converting thread.
  for (bool mainThread : {true, false}) {
    encorix.SetTriggerEventInMainThread(mainThread);
    std::atomic<std::uint32_t> worker{0};
    std::atomic<bool> done{false};
    std::thread converting([&] {
      worker = CurrentThreadId();
      TProgressInfo report;
      report.TaskIndex = 3;  // the component's own index of the sender wins
      report.FrameNumber = 1;
      report.OutputTime = 40000;
      encorix.DoProgress(&encorix.Task(0), report);
      encorix.DoPreviewBitmap(&encorix.Task(0), bitmap, 7, 280000);
      done = true;
    });
    // Serving the main thread while waiting lets events sent to it run before the converting
    // thread is joined.
    WaitWhileServing([&] { return done.load(); });
    converting.join();
    EXPECT_EQ(progressTask, 0);
    // The expected thread follows the mode: the test thread when events go to the main thread, the
    // converting thread otherwise.
    EXPECT_EQ(progressThread, mainThread ? CurrentThreadId() : worker.load()) << mainThread;
    EXPECT_EQ(previewThread, mainThread ? CurrentThreadId() : worker.load()) << mainThread;
  }
}

TEST_F(RunTest, TheHookRunsOnTheConvertingThreadAndWritesItsFlagsBack) {
  AddConvertingTask("clip.mp4", "a.avi");
  // The hook changes one pixel and flips both flags, so the test can see all three changes reach
  // the caller.
  encorix.OnCustomHook = [&](TCustomEncorix*, PHookInfo info) {
    EXPECT_FALSE(IsMainThread());
    EXPECT_EQ(info->TaskIndex, 0);
    EXPECT_TRUE(info->WriteBack);
    info->Bitmap->ScanLine(0)[0] = 200;
    info->WriteBack = false;
    info->StopHook = true;
  };
  TBitmap bitmap;
  bitmap.SetSize(2, 2);
  // Passed by reference and read after the join, to show that the hook's flag changes are written
  // back to the caller.
  bool writeBack = true, stopHook = false;
  // Called from a separate thread, since the hook checks that it does not run on the main thread.
  std::thread([&] {
    encorix.DoCustomHook(&encorix.Task(0), bitmap, 1, 0, writeBack, stopHook);
  }).join();
  EXPECT_FALSE(writeBack);
  EXPECT_TRUE(stopHook);
  EXPECT_EQ(bitmap.ScanLine(0)[0], 200);
}

}  // namespace
}  // namespace qv::test
