// The run's progress: the counts the stages add to as they go (bytes, duplicated and dropped
// pictures), the reports to the job's progress event or the log, and the video statistics file.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "RunTables.h"

namespace qv {

class TCustomFFmpeg;
struct TPendingOptions;
struct TRunPlan;

class TRunProgress {
 public:
  TRunProgress(TCustomFFmpeg& job, const TRunPlan& plan, const TRunTables& tables);

  // The clock of the run's speed and of the report interval starts.
  void Start();
  // A report once the job's interval has passed since the last one.
  void ReportWhenDue(int inputIndex);
  // Last: the final report with the byte counts.
  void Report(int inputIndex, bool last);
  // One encoded picture of frameSize bytes into the statistics file, when one is asked for.
  void WriteVideoStats(const TOutputRun& o, int frameSize);

  void AddVideoBytes(int bytes) { videoBytes_ += bytes; }
  void AddAudioBytes(int bytes) { audioBytes_ += bytes; }
  void AddHeaderBytes(std::int64_t bytes) { extraBytes_ += bytes; }
  void NoteDropped() {
    ++dropFrames_;
    dupDropChanged_ = true;
  }
  void NoteDuplicated(int count) {
    dupFrames_ += count;
    dupDropChanged_ = true;
  }

 private:
  std::int64_t OutputSize() const;

  TCustomFFmpeg& job_;
  const TRunPlan& plan_;
  const TPendingOptions& p_;
  const TRunTables& tables_;
  std::int64_t timerStart_ = 0, lastReport_ = 0;
  double videoBytes_ = 0, audioBytes_ = 0, extraBytes_ = 0;
  int dupFrames_ = 0, dropFrames_ = 0;
  bool dupDropChanged_ = false;
  std::array<int, 52> qpHistogram_{};
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> vstats_{nullptr, &std::fclose};
};

}  // namespace qv
