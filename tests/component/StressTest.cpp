// The component and the logger with the window's settings (both delivering on the main
// thread, OnLog set), two to four tasks at once (libx264, a task without outputs, an input
// cut short), while the main thread probes files, pauses, resumes, stops and clears at random
// moments. Every iteration runs under a watchdog that prints every thread's stack and fails
// instead of hanging. QV_STRESS_ITERATIONS raises the count (default 200), QV_STRESS_SEED
// repeats a run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ComponentFixture.h"
#include "Watchdog.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/MainThread.h"

namespace qv::test {
namespace {

int EnvInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != 0 ? std::atoi(text) : fallback;
}

class StressTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    TFFLogger& logger = GetLogger();
    logger.SetTriggerEventInMainThread(true);
    logger.SetLogLevel(llInfo);  // x264 talks at this level while it opens
    logger.SetOnLog([this](const void*, std::uint32_t, TLogLevel, const std::string&) {
      EXPECT_TRUE(IsMainThread());
      ++logLines;
    });
    encorix.SetProgressInterval(100);
    encorix.OnProgress = [this](TCustomEncorix*, PProgressInfo) {
      EXPECT_TRUE(IsMainThread());
      ++progressCalls;
    };
    // As the window does: the notice marshals itself to the main thread.
    encorix.OnTerminate = [this](TCustomEncorix*, const TTerminateInfo& info) {
      RunInMainThread([&] {
        (void)encorix.AllDoneNotified();  // the window looks at the run state on each notice
        if (info.TaskIndex < 0) {
          ++allDoneNotices;
          return;
        }
        ++taskNotices;
        ++(info.Finished ? finished : info.ErrorOccurred ? failed : stopped);
      });
    };
  }
  void TearDown() override {
    GetLogger().SetOnLog(nullptr);
    ProcessPendingMessages();
  }

  void AddTasks(std::mt19937& rng, int iteration) {
    const int count = 2 + static_cast<int>(rng() % 3);
    for (int i = 0; i < count; ++i) {
      const std::string output =
          scratch + "/" + std::to_string(iteration % 4) + "_" + std::to_string(i) + ".mkv";
      switch (rng() % 3) {
        case 0: {  // libx264, cut to a few pictures
          const int index = encorix.AddTask(MediaPath("clip.mp4"));
          ASSERT_GE(index, 0) << encorix.LastError();
          TOutputOptions options;
          options.VideoCodec = "libx264";
          options.VideoPreset = "ultrafast";
          options.FrameSize = "160x120";
          options.AudioCodec = "mp2";
          options.RecordingTime = 300000;
          ASSERT_TRUE(encorix.SetOutputFile(index, output, &options)) << encorix.LastError();
          break;
        }
        case 1:  // no output: refused when started, logging its error
          ASSERT_GE(encorix.AddTask(MediaPath("clip.avi")), 0) << encorix.LastError();
          break;
        default: {  // an input cut short, or damaged in the middle
          const int index = encorix.AddTask(MediaPath(rng() % 2 ? "truncated.avi" : "corrupt.avi"));
          ASSERT_GE(index, 0) << encorix.LastError();
          TOutputOptions options;
          options.VideoCodec = "mpeg4";
          options.FrameSize = "160x120";
          options.AudioCodec = "mp2";
          options.RecordingTime = 600000;  // past the cut and the garbage
          ASSERT_TRUE(encorix.SetOutputFile(index, output, &options)) << encorix.LastError();
          break;
        }
      }
    }
  }

  std::atomic<int> logLines{0}, progressCalls{0}, taskNotices{0}, allDoneNotices{0};
  std::atomic<int> finished{0}, failed{0}, stopped{0};  // tasks of every iteration
};

TEST_F(StressTest, MainThreadOperationsAtRandomMomentsNeverDeadLock) {
  const int iterations = EnvInt("QV_STRESS_ITERATIONS", 200);
  const unsigned seed =
      static_cast<unsigned>(EnvInt("QV_STRESS_SEED", static_cast<int>(std::random_device{}())));
  std::mt19937 rng(seed);
  SCOPED_TRACE("QV_STRESS_SEED=" + std::to_string(seed));
  TWatchdog watchdog;
  TAVProbe probe;

  for (int iteration = 0; iteration < iterations; ++iteration) {
    watchdog.Arm(std::chrono::seconds(60), "stress iteration " + std::to_string(iteration) +
                                               " (QV_STRESS_SEED=" + std::to_string(seed) + ")");
    taskNotices = 0;
    allDoneNotices = 0;
    AddTasks(rng, iteration);
    if (HasFatalFailure()) return;
    const int tasks = encorix.TaskCount();
    encorix.StartTask(1 + static_cast<int>(rng() % 3));

    bool paused = false, cleared = false;
    for (int action = 0; action < 16 && !cleared; ++action) {
      // Like one handler of the window doing several things, the actions come in bursts
      // with no serving in between.
      const bool serve = rng() % 3 == 0;
      const unsigned dice = rng() % 20;
      if (dice < 6) {
        EXPECT_TRUE(probe.LoadFile(MediaPath(dice % 2 ? "clip.mp4" : "clip.mkv")))
            << probe.LastError();
      } else if (dice < 9) {
        encorix.PauseTasks();
        paused = true;
      } else if (dice < 12) {
        encorix.ResumeTasks();
        paused = false;
      } else if (dice < 13) {
        encorix.StopTasks(rng() % 2 == 0);
      } else if (dice < 17) {
        const bool done = encorix.AllDoneNotified();
        const std::string failure = FailureOf([&] { encorix.ClearTasks(); });
        if (done) {
          EXPECT_EQ(failure, "");
          cleared = true;
        } else if (!failure.empty()) {
          EXPECT_EQ(failure, "Cannot ClearTasks while working.");
        } else {
          cleared = true;  // the run ended between the two calls
        }
      } else {
        (void)encorix.AllDoneNotified();
      }
      if (serve) ProcessPendingFor(std::chrono::milliseconds(rng() % 15));
    }
    if (paused) encorix.ResumeTasks();
    WaitWhileServing([&] { return taskNotices == tasks && allDoneNotices == 1; });
    if (!cleared) {
      EXPECT_EQ(FailureOf([&] { encorix.ClearTasks(); }), "");
    }
    EXPECT_EQ(taskNotices, tasks);
    EXPECT_EQ(allDoneNotices, 1);
    if (HasFailure()) break;
  }
  watchdog.Disarm();
  std::printf("tasks finished %d, failed %d, stopped %d; %d log lines, %d progress reports\n",
              finished.load(), failed.load(), stopped.load(), logLines.load(),
              progressCalls.load());
  // The settings really were the window's: log lines and progress reached the main thread.
  EXPECT_GT(logLines, 0);
}

}  // namespace
}  // namespace qv::test
