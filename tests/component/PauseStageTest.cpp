// Pausing holds at every stage of a real run: while the encoder drains at the end of input
// and before the trailer, nothing is written until the run is resumed, and the file is
// complete afterwards. A paused run starts no further task, and termination notices run at
// normal priority whatever the workers' priority.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "ComponentFixture.h"
#include "component/FFmpegTask.h"
#include "engine/job/CustomFFmpeg.h"
#include "runtime/MainThread.h"
#include "runtime/Threads.h"

namespace qv::test {
namespace {

std::int64_t SizeOf(const std::string& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

// A job that pauses itself, from its own thread, as its run enters one stage.
class StagePausingJob : public TCustomFFmpeg {
 public:
  explicit StagePausingJob(TRunStage stage) : TCustomFFmpeg(2), pauseAt_(stage) {}
  ~StagePausingJob() override { WaitForRunEnd(); }

 protected:
  void EnterStage(TRunStage stage) override {
    TCustomFFmpeg::EnterStage(stage);
    if (stage == pauseAt_) Pause();
  }

 private:
  const TRunStage pauseAt_;
};

class PauseStageTest : public ::testing::TestWithParam<TRunStage> {};

TEST_P(PauseStageTest, NothingIsWrittenWhilePausedAndTheFileIsCompleteAfterResume) {
  LoadEncoderLibraries();
  const std::string output = ScratchDir() + "/out.mkv";
  StagePausingJob job(GetParam());
  std::atomic<bool> ended{false};
  job.DoTerminate = [&](TCustomFFmpeg*) { ended = true; };
  job.ResetOptions();
  ASSERT_TRUE(job.OpenInputFile(MediaPath("video_only.mp4"))) << job.LastError();
  // The encoder's look-ahead keeps many pictures back, so draining writes most of the file.
  job.SetVideoCodec("libx264");
  ASSERT_EQ(job.OpenOutputFile(output, false), 1) << job.LastError();
  TFFmpegThread* worker = job.Start(true);
  ASSERT_NE(worker, nullptr);
  job.Resume();

  WaitWhileServing([&] { return job.RunStage() >= GetParam() || ended; });
  ASSERT_FALSE(ended) << "the run ended without holding";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::int64_t held = SizeOf(output);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(SizeOf(output), held);
  EXPECT_EQ(job.RunStage(), GetParam());
  EXPECT_TRUE(job.Running());
  EXPECT_FALSE(ended);

  job.Resume();
  WaitWhileServing([&] { return ended.load(); });
  EXPECT_TRUE(job.Finished()) << job.ErrorMessage();
  EXPECT_GT(SizeOf(output), held);
  EXPECT_EQ(ProbeEntry(output, "stream=nb_read_packets -count_packets", "v:0"), "50");
  EXPECT_NEAR(std::atof(ProbeEntry(output, "format=duration").c_str()), 2.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Stages, PauseStageTest, ::testing::Values(rsDrain, rsTrailer),
                         [](const auto& param) {
                           return std::string(param.param == rsDrain ? "Drain" : "Trailer");
                         });

class PausedRunTest : public ComponentTest {};

TEST_F(PausedRunTest, NoTaskStartsWhileTheRunIsPaused) {
  AddConvertingTask("clip.mp4", "a.avi");
  AddConvertingTask("clip.avi", "b.avi");
  std::atomic<int> ended{0};
  std::atomic<bool> firstEnded{false};
  encorix.OnTerminate = [&](TCustomEncorix*, const TTerminateInfo& info) {
    if (info.TaskIndex == 0) firstEnded = true;
    ++ended;
  };
  // The first task's final report comes after its last pause point: the pause reaches it
  // too late to hold it, so it ends, and the next task must wait for the resume.
  encorix.OnProgress = [&](TCustomEncorix*, PProgressInfo info) {
    if (info->TaskIndex == 0 && info->InputIndex == -1) encorix.PauseTasks();
  };
  encorix.StartTask(1);
  WaitWhileServing([&] { return firstEnded.load(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  ProcessPendingMessages();
  EXPECT_EQ(encorix.Task(1).RunStage(), rsIdle);
  // Not started: its output is not even created yet (-1), let alone written.
  EXPECT_EQ(SizeOf(scratch + "/b.avi"), -1);
  EXPECT_FALSE(encorix.AllDoneNotified());

  encorix.ResumeTasks();
  WaitWhileServing([&] { return ended == 3; });
  EXPECT_TRUE(encorix.Task(1).Finished());
  EXPECT_GT(SizeOf(scratch + "/b.avi"), 0);
}

TEST_F(PausedRunTest, NoticesRunAtNormalPriorityWhateverTheWorkers) {
  const int mainNice = getpriority(PRIO_PROCESS, CurrentThreadId());
  const int mainPolicy = sched_getscheduler(0);
  for (TThreadPriority priority : {tpIdle, tpLowest}) {
    encorix.ClearTasks();
    AddConvertingTask("tone.wav", "a.avi");
    AddConvertingTask("tone.mp3", "b.avi");
    std::mutex mutex;
    std::vector<std::pair<int, int>> seen;  // nice value and policy of each notice thread
    encorix.OnTerminate = [&](TCustomEncorix*, const TTerminateInfo&) {
      std::lock_guard lock(mutex);
      seen.emplace_back(getpriority(PRIO_PROCESS, CurrentThreadId()), sched_getscheduler(0));
    };
    encorix.SetThreadPriority(priority);
    encorix.StartTask(1);  // the second task and the all-done notice come from a worker
    WaitWhileServing([&] {
      std::lock_guard lock(mutex);
      return seen.size() == 3;
    });
    for (const auto& [nice, policy] : seen) {
      EXPECT_EQ(nice, mainNice) << "priority " << priority;
      EXPECT_EQ(policy, mainPolicy) << "priority " << priority;
    }
  }
}

}  // namespace
}  // namespace qv::test
