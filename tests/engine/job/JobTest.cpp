// The job's life cycle: construction limits, defaults, the Start checks and the staged run.
#include <cstdlib>

#include "EngineFixture.h"
#include "engine/options/OptionRecords.h"
#include "runtime/FFmpegLoader.h"

namespace qv::test {
namespace {

TEST(JobLimits, MaxFilesOutsideOneTo512IsRefused) {
  // The accepted range is 1 to 512 inclusive; counts outside it throw from the constructor.
  for (int bad : {0, -1, 513}) EXPECT_THROW(TCustomFFmpeg{bad}, FFmpegException) << bad;
  for (int good : {1, 512}) EXPECT_EQ(TCustomFFmpeg(good).MaxFiles(), good);
}

TEST_F(EngineTest, FreshJobHasTheDefaults) {
  const TPendingOptions& p = job->Pending();
  EXPECT_EQ(p.AudioChannels, 2);
  EXPECT_EQ(p.AudioSampleRate, 44100);
  EXPECT_EQ(p.AudioVolume, 256);
  EXPECT_EQ(p.VideoSyncMethod, -1);
  EXPECT_EQ(p.FramePixFmt, -1);
  EXPECT_EQ(p.IntraDcPrecision, 8);
  EXPECT_EQ(p.MaxFrames[fkVideo], INT_MAX);
  EXPECT_EQ(p.RecordingTime, INT64_MAX);
  EXPECT_FLOAT_EQ(p.MuxPreload, 0.5f);
  EXPECT_FLOAT_EQ(p.MuxMaxDelay, 0.7f);
  EXPECT_FLOAT_EQ(p.AudioQScale, -99999.0f);
  EXPECT_EQ(p.ThreadCount, 0);  // the library's automatic count
  EXPECT_EQ(p.ScalerFlags, 4);
  EXPECT_EQ(job->ProgressInterval, 500000);
  EXPECT_EQ(job->PreviewInterval, 100000);
  EXPECT_EQ(job->TotalDuration(), -1);
  // Holders exist after construction; ReleaseJob sets them to null, as ExecuteGuardsEachStage
  // shows.
  EXPECT_NE(job->Holders(), nullptr);
  EXPECT_FALSE(job->Running() || job->Terminated() || job->Finished() || job->ErrorOccurred());
}

// ResetOptions returns the options to construction defaults, including RecordingTime INT64_MAX and
// TotalDuration -1.
TEST_F(EngineTest, ResetOptionsDropsEverySetOption) {
  job->ParseOption("vcodec", "mpeg4");
  job->ParseOption("g", "12");
  job->ParseOption("t", "5");
  ASSERT_FALSE(job->Holders()->Names().empty());
  job->ResetOptions();
  EXPECT_TRUE(job->Pending().VideoCodecName.empty());
  EXPECT_TRUE(job->Holders()->Names().empty());
  EXPECT_EQ(job->Pending().RecordingTime, INT64_MAX);
  EXPECT_EQ(job->TotalDuration(), -1);
}

TEST_F(EngineTest, StartWithoutOutputsEndsWithItsMessageAndOneTermination) {
  int terminations = 0;
  job->DoTerminate = [&](TCustomFFmpeg* sender) {
    EXPECT_EQ(sender, job.get());
    ++terminations;
  };
  // Without outputs, Start returns null, fires DoTerminate once with the job as sender, and
  // records the message and logs it at quiet level.
  EXPECT_EQ(job->Start(false), nullptr);
  EXPECT_EQ(terminations, 1);
  EXPECT_TRUE(job->ErrorOccurred());
  EXPECT_EQ(job->ErrorMessage(), "At least one output file must be specified");
  EXPECT_FALSE(job->Finished());
  EXPECT_TRUE(job->Terminated());
  EXPECT_FALSE(job->Running());
  EXPECT_TRUE(Logged(llQuiet, "At least one output file must be specified"));

  // A terminated job is not started again, threaded or not.
  EXPECT_EQ(job->Start(false), nullptr);
  EXPECT_EQ(job->Start(true), nullptr);
  // Neither refused Start fires another termination.
  EXPECT_EQ(terminations, 1);

  // ResetOptions makes it configurable again.
  job->ResetOptions();
  EXPECT_FALSE(job->Terminated());
  EXPECT_FALSE(job->ErrorOccurred());
}

TEST_F(EngineTest, ThreadedStartWithoutOutputsNeedsNoWorker) {
  bool terminated = false;
  job->DoTerminate = [&](TCustomFFmpeg*) { terminated = true; };
  // Termination has already fired by the time the threaded Start returns.
  EXPECT_EQ(job->Start(true, tpLower), nullptr);
  EXPECT_TRUE(terminated);
  EXPECT_TRUE(job->ErrorOccurred());
}

TEST_F(EngineTest, EmptyCallbacksAreSkipped) {
  // No DoTerminate is set, and Start must still not throw.
  EXPECT_NO_THROW(job->Start(false));
  EXPECT_TRUE(job->Terminated());
}

// A job whose loop stage fails: the later stages still run and the termination comes.
class FailingLoopJob : public TCustomFFmpeg {
 public:
  FailingLoopJob() : TCustomFFmpeg(1) {}
  int Loops = 0;

 protected:
  // Fails on the first call, so Loops counts how often the stage ran.
  void TranscodeLoop() override {
    ++Loops;
    throw FFmpegException("loop failed");
  }
};

TEST_F(EngineTest, ExecuteGuardsEachStage) {
  FailingLoopJob failing;
  failing.ResetOptions();
  failing.ParseOption("vcodec", "mpeg4");
  int terminations = 0;
  failing.DoTerminate = [&](TCustomFFmpeg*) { ++terminations; };
  // Execute runs the stages on this thread. The exception from the loop becomes the error message,
  // and the release stage still runs.
  failing.Execute();
  EXPECT_EQ(failing.Loops, 1);
  EXPECT_TRUE(failing.ErrorOccurred());
  EXPECT_EQ(failing.ErrorMessage(), "loop failed");
  EXPECT_EQ(terminations, 1);
  EXPECT_TRUE(failing.Terminated());
  EXPECT_FALSE(failing.Running());
  EXPECT_FALSE(failing.Finished());
  EXPECT_TRUE(failing.Pending().VideoCodecName.empty()) << "ReleaseJob ran after the failed stage";
  // After ReleaseJob the holders are gone, unlike after ResetOptions.
  EXPECT_EQ(failing.Holders(), nullptr);
}

TEST(StreamInfoTimestamp, UsesTheStandardTimeBias) {
  const char* saved = std::getenv("TZ");
  const std::string previous = saved ? saved : "";
  // In POSIX form, CST is 8 hours east of UTC with no daylight rule, so the bias is -480 minutes.
  setenv("TZ", "CST-8", 1);  // UTC+8 all year
  EXPECT_EQ(TimeZoneBiasMinutes(), -480);
  // Local midnight at UTC+8 is 16:00 of the previous day in UTC, -8 * 3600; half a day later is 12
  // - 8 = 4 hours.
  EXPECT_EQ(StreamInfoTimestampToUnix(25569.0), -8 * 3600);  // local midnight, 1 Jan 1970
  EXPECT_EQ(StreamInfoTimestampToUnix(25569.5), 4 * 3600);   // local noon
  setenv("TZ", "EST5EDT", 1);                                // daylight saving is not applied
  EXPECT_EQ(TimeZoneBiasMinutes(), 300);
  // This is a summer date, yet the standard bias of 300 minutes is used, adding 5 hours, not 4.
  EXPECT_EQ(StreamInfoTimestampToUnix(40344.0), 1276560000 + 5 * 3600);  // 15 Jun 2010, summer
  // Restores TZ, or removes it if it was unset before.
  if (saved)
    setenv("TZ", previous.c_str(), 1);
  else
    unsetenv("TZ");
}

TEST(OptionRecords, InitialValues) {
  const TInputOptions in;
  EXPECT_EQ(in.StartTime, kNotSet);
  // kNotSet is INT64_MIN, the lowest int64 value.
  EXPECT_EQ(kNotSet, INT64_MIN);
  EXPECT_EQ(in.ProgramID, -1);
  const TOutputOptions out;
  EXPECT_EQ(out.RecordingTime, kNotSet);
  EXPECT_EQ(out.VideoSyncMethod, -1);
  EXPECT_EQ(out.AudioSyncMethod, 0);
  EXPECT_EQ(out.TargetFallbackNorm, 1);
  EXPECT_DOUBLE_EQ(out.Metadata.Timestamp, -1.0);
  EXPECT_EQ(out.Metadata.Year, -1);
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

TEST(JobWithoutLibraries, OptionsFailCleanly) {
  // CTest runs each case in a process of its own, where nothing is loaded yet.
  if (LibraryLoader().KindsLoaded(EncoderLibraries))
    GTEST_SKIP() << "the libraries are loaded already";
  TCustomFFmpeg job(2);
  // Without libraries ResetOptions leaves no holders, so option setting that needs them returns
  // false or throws.
  job.ResetOptions();
  EXPECT_EQ(job.Holders(), nullptr);
  EXPECT_FALSE(job.SetOptionDefault("g", "12"));
  EXPECT_THROW(job.ParseOption("r", "25"), FFmpegException);
  EXPECT_THROW(job.SetFrameRate("25"), FFmpegException);
  EXPECT_THROW(job.ApplyPreset("vpre", "libx264-default"), FFmpegException);
  job.SetVideoCodec("mpeg4");  // plain state needs nothing
  EXPECT_EQ(job.Pending().VideoCodecName, "mpeg4");
}

}  // namespace
}  // namespace qv::test
