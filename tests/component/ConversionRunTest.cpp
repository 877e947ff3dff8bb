// Whole runs of real conversions: thread mode with fewer threads than tasks, synchronous
// mode, pausing and resuming, stopping a run with tasks waiting; outputs checked by ffprobe.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "ComponentFixture.h"
#include "component/FFmpegTask.h"
#include "runtime/MainThread.h"
#include "runtime/Threads.h"

namespace qv::test {
namespace {

std::string CurrentThreadName() {
  char name[16] = {};
  // On Linux the buffer must hold at least 16 bytes (15 characters and the terminator). The zero
  // fill leaves an empty name if the call fails.
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

double DurationSeconds(const std::string& file) {
  const std::string text = ProbeEntry(file, "format=duration");
  // Returns seconds, or -1 when the probe prints nothing for the file.
  return text.empty() ? -1.0 : std::atof(text.c_str());
}

class ConversionRunTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    // In thread mode notices come from worker threads, so each is appended under the mutex. A
    // notice whose TaskIndex is -1 is the run's all-done notice.
    encorix.OnTerminate = [this](TCustomEncorix*, const TTerminateInfo& info) {
      std::lock_guard lock(mutex);
      notices.push_back(info);
    };
  }

  // A video task converted to mpeg4 and mp2 in AVI, calling the hook for every picture.
  int AddHookedTask(const std::string& fixture, const std::string& output) {
    const int index = encorix.AddTask(MediaPath(fixture));
    EXPECT_GE(index, 0) << encorix.LastError();
    TOutputOptions options;
    options.VideoCodec = "mpeg4";
    options.AudioCodec = "mp2";
    options.CustomHook = true;
    EXPECT_TRUE(encorix.SetOutputFile(index, scratch + "/" + output, &options))
        << encorix.LastError();
    return index;
  }

  std::vector<TTerminateInfo> Notices() {
    std::lock_guard lock(mutex);
    // Returns a copy taken under the lock, so callers can read it while workers keep appending.
    return notices;
  }
  std::vector<TTerminateInfo> NoticesOf(int task) {
    // Filters a fresh copy; passing -1 selects the all-done notice.
    std::vector<TTerminateInfo> found;
    for (const TTerminateInfo& n : Notices())
      if (n.TaskIndex == task) found.push_back(n);
    return found;
  }
  // Thread mode: the all-done notice and every task's, which arrive on threads of their own.
  void WaitForNotices(std::size_t count) {
    // The count is the number of tasks plus one for the all-done notice, for example 4 for three
    // tasks.
    WaitWhileServing([&] { return Notices().size() >= count; });
  }

  std::mutex mutex;
  std::vector<TTerminateInfo> notices;
};

TEST_F(ConversionRunTest, ThreeTasksOnTwoThreadsStartTheThirdFromAFinishingWorker) {
  for (int i = 0; i < 3; ++i)
    AddHookedTask(i == 1 ? "clip.avi" : "clip.mp4", "out" + std::to_string(i) + ".avi");
  std::mutex hookMutex;
  std::map<int, std::string> threadNames;
  bool thirdStartedAfterAnEnd = false;
  encorix.OnCustomHook = [&](TCustomEncorix* sender, PHookInfo info) {
    std::lock_guard lock(hookMutex);
    // Only the first picture of each task is recorded. For task 2 the hook also notes whether task
    // 0 or 1 had already terminated, which shows the third task started only once one of the two
    // threads was freed.
    if (threadNames.count(info->TaskIndex) != 0) return;
    threadNames[info->TaskIndex] = CurrentThreadName();
    if (info->TaskIndex == 2)
      thirdStartedAfterAnEnd = sender->Task(0).Terminated() || sender->Task(1).Terminated();
  };
  // The argument is the number of threads: 2 for three tasks here, while 0 runs everything in the
  // caller's thread, as a later case shows.
  encorix.StartTask(2);
  WaitForNotices(4);
  for (int task = 0; task < 3; ++task) {
    const std::vector<TTerminateInfo> got = NoticesOf(task);
    ASSERT_EQ(got.size(), 1u) << task;
    EXPECT_TRUE(got[0].Finished) << task;
    EXPECT_FALSE(got[0].ErrorOccurred) << got[0].ErrorMessage;
    EXPECT_NEAR(DurationSeconds(scratch + "/out" + std::to_string(task) + ".avi"), 3.0, 0.2)
        << task;
  }
  EXPECT_EQ(NoticesOf(-1).size(), 1u);
  std::lock_guard lock(hookMutex);
  // Thread names follow the task index, so the task started last runs on a thread named for task
  // 2.
  EXPECT_EQ(threadNames[0], "qv-task-0");
  EXPECT_EQ(threadNames[1], "qv-task-1");
  EXPECT_EQ(threadNames[2], "qv-task-2");
  EXPECT_TRUE(thirdStartedAfterAnEnd);
}

TEST_F(ConversionRunTest, MoreThreadsThanTasksStartsEachTaskOnce) {
  AddConvertingTask("clip.mp4", "a.avi");
  AddConvertingTask("tone.wav", "b.avi");
  // Five threads for two tasks: the spare threads must not start either task a second time, so
  // each task has exactly one notice.
  encorix.StartTask(5);
  WaitForNotices(3);
  EXPECT_EQ(NoticesOf(0).size(), 1u);
  EXPECT_EQ(NoticesOf(1).size(), 1u);
  EXPECT_EQ(NoticesOf(-1).size(), 1u);
  EXPECT_NEAR(DurationSeconds(scratch + "/b.avi"), 3.0, 0.2);
  encorix.ClearTasks();
}

TEST_F(ConversionRunTest, SynchronousRunConvertsInTheCallersThread) {
  AddHookedTask("clip.mp4", "a.avi");
  AddHookedTask("clip.avi", "b.avi");
  // 50 is under the 100 floor. The task stores the interval in microseconds, so it reads 100000,
  // as checked below.
  encorix.SetProgressInterval(50);
  std::atomic<bool> otherThread{false};
  std::atomic<int> progress{0};
  const std::uint32_t caller = CurrentThreadId();
  encorix.OnCustomHook = [&](TCustomEncorix*, PHookInfo) {
    // Once any hook call comes from another thread, the flag stays true.
    otherThread = otherThread || CurrentThreadId() != caller;
  };
  encorix.OnProgress = [&](TCustomEncorix*, PProgressInfo info) {
    ++progress;
    if (info->InputIndex == -1) {
      EXPECT_GT(info->TotalDuration, 0);
    }
  };
  // With 0 the run is synchronous: the notices arrive in order, task 0, then task 1, then the
  // all-done notice at index 2.
  encorix.StartTask(0);
  // Every notice has run when StartTask returns.
  ASSERT_EQ(Notices().size(), 3u);
  EXPECT_EQ(Notices()[2].TaskIndex, -1);
  EXPECT_TRUE(Notices()[0].Finished && Notices()[1].Finished);
  EXPECT_FALSE(otherThread);
  EXPECT_GE(progress, 2) << "at least each task's final report";
  EXPECT_EQ(encorix.Task(0).ProgressInterval, 100000) << "50 ms reads back as 100";
  EXPECT_NEAR(DurationSeconds(scratch + "/a.avi"), 3.0, 0.2);
}

// Tasks at once share the cores: every codec of a running task gets cores / tasks at once
// (at least one) threads; a task alone leaves the count to the library.
TEST_F(ConversionRunTest, TasksAtOnceShareTheCores) {
  for (const char* name : {"a.avi", "b.avi", "c.avi"}) AddHookedTask("clip.mp4", name);
  // For example, with 8 cores and 2 threads each running task's codecs get 8 / 2 = 4 threads. With
  // 1 core, 1 / 2 is 0 and the max lifts it to 1. The divisor is the 2 threads asked for, not the
  // 3 tasks.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::mutex seenMutex;
  std::map<int, std::vector<int>> seen;  // task -> its open codecs' thread counts
  encorix.OnCustomHook = [&](TCustomEncorix* sender, PHookInfo info) {
    const TFFmpeg& task = sender->Task(info->TaskIndex);
    std::lock_guard lock(seenMutex);
    std::vector<int>& counts = seen[info->TaskIndex];
    // Only the first hook call of each task is recorded, when its codecs are already open.
    if (!counts.empty()) return;
    for (const auto& c : task.OpenEncoders) counts.push_back(c->thread_count);
    for (const auto& c : task.OpenDecoders) counts.push_back(c->thread_count);
  };
  encorix.StartTask(2);
  WaitWhileServing([&] { return Notices().size() == 4; });
  std::unique_lock lock(seenMutex);
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& [task, counts] : seen) {
    EXPECT_EQ(encorix.Task(task).CodecThreads, std::max(1, cores / 2)) << task;
    ASSERT_EQ(counts.size(), 4u) << "two encoders, two decoders";
    for (int count : counts) EXPECT_EQ(count, std::max(1, cores / 2)) << task;
  }
  lock.unlock();
  // Clearing waits until all four notices are in, because ClearTasks throws while a run is
  // working, as the pause case shows.
  encorix.ClearTasks();
  AddHookedTask("clip.mp4", "d.avi");
  encorix.StartTask(2);
  // A lone task keeps 0 and leaves the count to the library, even though two threads were asked
  // for; the value is already set when StartTask returns.
  EXPECT_EQ(encorix.Task(0).CodecThreads, 0) << "one task alone";
  // The notices are never cleared, so the 6 are the first run's four plus this run's task notice
  // and all-done notice.
  WaitWhileServing([&] { return Notices().size() == 6; });
}

TEST_F(ConversionRunTest, PausedTasksMakeNoProgressAndCompleteAfterResume) {
  AddHookedTask("clip.mp4", "a.avi");
  encorix.SetProgressInterval(100);
  std::atomic<bool> paused{false};
  std::atomic<int> progress{0};
  // Paused at the first picture, from the converting thread, so that the run cannot finish
  // before the pause.
  encorix.OnCustomHook = [&](TCustomEncorix* sender, PHookInfo) {
    if (!paused.exchange(true)) sender->PauseTasks();
  };
  encorix.OnProgress = [&](TCustomEncorix*, PProgressInfo) { ++progress; };
  // The task keeps the default 500 ms as 500000 until StartTask copies the new 100 ms in as
  // 100000, so the interval is taken when the run starts, not when it is set.
  EXPECT_EQ(encorix.Task(0).ProgressInterval, 500000);
  encorix.StartTask(1);
  EXPECT_EQ(encorix.Task(0).ProgressInterval, 100000);
  WaitWhileServing([&] { return paused.load(); });
  // The wait and the message pass let reports from before the pause arrive, so held counts only
  // those reports.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ProcessPendingMessages();
  const int held = progress;
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ProcessPendingMessages();
  }
  EXPECT_EQ(progress, held) << "no progress while paused";
  EXPECT_TRUE(Notices().empty());
  // FailureOf turns the exception ClearTasks throws during a paused run into its message text.
  EXPECT_EQ(FailureOf([&] { encorix.ClearTasks(); }), "Cannot ClearTasks while working.");

  encorix.ResumeTasks();
  // Two notices: task 0 and the all-done notice.
  WaitForNotices(2);
  ASSERT_EQ(NoticesOf(0).size(), 1u);
  EXPECT_TRUE(NoticesOf(0)[0].Finished);
  EXPECT_GT(progress, held);
  EXPECT_NEAR(DurationSeconds(scratch + "/a.avi"), 3.0, 0.2);
}

TEST_F(ConversionRunTest, StopTasksEndsTheConvertingTaskAndTheWaitingOnes) {
  AddHookedTask("clip.mp4", "a.avi");
  AddHookedTask("clip.avi", "b.avi");
  AddHookedTask("clip.mkv", "c.avi");
  std::atomic<bool> reached{false};
  // Held at its first picture, so that it is surely converting when the stop comes.
  encorix.OnCustomHook = [&](TCustomEncorix* sender, PHookInfo) {
    if (!reached.exchange(true)) sender->PauseTasks();
  };
  // With one thread, tasks 1 and 2 wait in line while task 0 is held paused at its first picture.
  encorix.StartTask(1);
  WaitWhileServing([&] { return reached.load(); });
  // The stop comes while task 0 is paused. All three tasks still send a notice, none marked
  // Finished and none as an error.
  encorix.StopTasks(true);
  WaitForNotices(4);
  const std::vector<TTerminateInfo> first = NoticesOf(0);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_FALSE(first[0].Finished);
  EXPECT_FALSE(first[0].ErrorOccurred) << first[0].ErrorMessage;
  for (int task : {1, 2}) {
    const std::vector<TTerminateInfo> got = NoticesOf(task);
    ASSERT_EQ(got.size(), 1u) << task;
    EXPECT_FALSE(got[0].Finished);
    EXPECT_FALSE(got[0].ErrorOccurred);
  }
  EXPECT_EQ(NoticesOf(-1).size(), 1u);
  // Once the all-done notice has arrived, the run is no longer working, so clearing does not
  // throw.
  EXPECT_NO_THROW(encorix.ClearTasks());
  // The stopped output is complete and readable; the waiting tasks wrote nothing.
  EXPECT_EQ(ProbeEntry(scratch + "/a.avi", "format=format_name"), "avi");
  EXPECT_FALSE(std::filesystem::exists(scratch + "/b.avi"));
}

}  // namespace
}  // namespace qv::test
