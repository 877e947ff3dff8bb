// Run control of one job on its worker thread: suspended creation, cooperative pause and
// resume, stopping (also while paused) with the main thread served during the wait, and
// termination of a job that never ran. The job's loop stage here only passes pause points,
// so that each state can be held as long as the test needs.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "engine/job/CustomFFmpeg.h"
#include "engine/job/FFmpegThread.h"
#include "runtime/MainThread.h"
#include "runtime/Threads.h"

namespace qv::test {
namespace {

class PausePointJob : public TCustomFFmpeg {
 public:
  PausePointJob() : TCustomFFmpeg(2) {}
  ~PausePointJob() override { WaitForRunEnd(); }

  std::atomic<int> Passes{0};
  std::atomic<bool> ServeMainThread{false};
  std::atomic<int> MainThreadCalls{0};
  std::mutex InfoMutex;
  std::string ThreadName;
  int Nice = -100;

 protected:
  void TranscodeLoop() override {
    {
      std::lock_guard lock(InfoMutex);
      char name[16] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      ThreadName = name;
      Nice = getpriority(PRIO_PROCESS, CurrentThreadId());
    }
    while (!PausePoint()) {
      ++Passes;
      if (ServeMainThread) RunInMainThread([this] { ++MainThreadCalls; });
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

class RunControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadEncoderLibraries();
    job.ResetOptions();
    ASSERT_TRUE(job.OpenInputFile(MediaPath("clip.mp4"))) << job.LastError();
    ASSERT_EQ(job.OpenOutputFile(ScratchDir() + "/out.mkv", false), 1) << job.LastError();
    job.DoTerminate = [this](TCustomFFmpeg*) {
      terminations++;
      std::lock_guard lock(mutex);
      terminateThread = CurrentThreadId();
    };
  }

  // Waits (serving the main thread) until the loop has passed N more pause points.
  void WaitForPasses(int more) {
    const int target = job.Passes + more;
    WaitWhileServing([&] { return job.Passes >= target; });
  }

  std::atomic<int> terminations{0};
  std::mutex mutex;
  std::uint32_t terminateThread = 0;
  PausePointJob job;  // last: goes first, while its callback's targets still exist
};

TEST_F(RunControlTest, WorkerIsCreatedSuspendedAndRunsAtItsPriorityUnderItsName) {
  TFFmpegThread* worker = job.Start(true, tpLower);
  ASSERT_NE(worker, nullptr);
  EXPECT_TRUE(job.Running());
  EXPECT_TRUE(worker->Suspended());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(job.Passes, 0) << "nothing runs before the first resume";
  EXPECT_EQ(job.Start(true), nullptr) << "a running job is not started twice";

  job.Resume();
  WaitForPasses(3);
  {
    std::lock_guard lock(job.InfoMutex);
    EXPECT_EQ(job.ThreadName, "qv-task");
    EXPECT_EQ(job.Nice, 10);
  }
  job.Stop(true);
  EXPECT_EQ(terminations, 1);
  EXPECT_TRUE(job.Terminated());
  EXPECT_FALSE(job.Running());
  EXPECT_FALSE(job.ErrorOccurred());
}

TEST_F(RunControlTest, PauseHoldsTheRunAtAPausePointAndResumeLetsItContinue) {
  job.Start(true);
  job.Resume();
  WaitForPasses(2);
  job.Pause();
  // At most the pass in flight completes; then the count stands still.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const int held = job.Passes;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(job.Passes, held);
  job.Pause();  // already paused: nothing changes

  job.Resume();
  WaitForPasses(3);
  job.Stop(true);
  EXPECT_EQ(terminations, 1);
}

TEST_F(RunControlTest, StopResumesAPausedRunSoThatItEnds) {
  job.Start(true);
  job.Resume();
  WaitForPasses(1);
  job.Pause();
  job.Stop(true);
  EXPECT_TRUE(job.Terminated());
  EXPECT_TRUE(job.StopRequested());
  EXPECT_EQ(terminations, 1);
}

TEST_F(RunControlTest, StopWithWaitOnTheMainThreadServesTheWorkersMainThreadCalls) {
  ASSERT_TRUE(IsMainThread());
  job.ServeMainThread = true;
  job.Start(true);
  job.Resume();
  WaitForPasses(2);
  job.Stop(true);  // would dead-lock if the wait did not run the worker's calls
  EXPECT_TRUE(job.Terminated());
  EXPECT_GE(job.MainThreadCalls, 2);
}

TEST_F(RunControlTest, TerminateOfAJobThatNeverRanDeliversOnceFromATerminationThread) {
  job.Terminate(true);
  EXPECT_EQ(terminations, 1);
  EXPECT_TRUE(job.Terminated());
  EXPECT_FALSE(job.Finished());
  EXPECT_FALSE(job.ErrorOccurred());
  {
    std::lock_guard lock(mutex);
    EXPECT_NE(terminateThread, CurrentThreadId());
  }
  job.Terminate(true);
  EXPECT_EQ(job.Start(true), nullptr);
  EXPECT_EQ(job.Passes, 0);
  EXPECT_EQ(terminations, 1);
}

TEST_F(RunControlTest, TerminateWithoutWaitRacingStartGivesOneTermination) {
  // Whichever comes first wins; the job either runs and stops or ends without running.
  job.Terminate(false);
  TFFmpegThread* worker = job.Start(true);
  if (worker != nullptr) job.Resume();
  job.WaitForRunEnd();
  EXPECT_EQ(terminations, 1);
  EXPECT_TRUE(job.Terminated());
}

TEST_F(RunControlTest, DestroyingARunningJobStopsAndWaitsForIt) {
  auto running = std::make_unique<PausePointJob>();
  running->ResetOptions();
  ASSERT_TRUE(running->OpenInputFile(MediaPath("clip.mp4")));
  ASSERT_GE(running->OpenOutputFile(ScratchDir() + "/second.mkv", false), 1);
  std::atomic<int> ended{0};
  running->DoTerminate = [&](TCustomFFmpeg*) { ++ended; };
  running->Start(true);
  running->Resume();
  running->Pause();
  running.reset();
  EXPECT_EQ(ended, 1);
}

}  // namespace
}  // namespace qv::test
