// A conversion task of the encoder component: an engine job that also keeps, per input slot,
// a probe and the record that opened the input, and per output slot the record that created
// the output. TFFmpegList (FFmpegList.h) owns the tasks in list order.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FFmpegList.h"
#include "engine/job/CustomFFmpeg.h"
#include "engine/options/OptionRecords.h"
#include "probe/AVProbe.h"

namespace qv {

class TFFmpeg : public TCustomFFmpeg {
 public:
  explicit TFFmpeg(int maxFiles);
  ~TFFmpeg() override;

  // The probe of an input slot, created on first use.
  TAVProbe& InputProbe(int slot);
  // Null when the slot has no probe yet.
  const TAVProbe* InputProbeIfAny(int slot) const { return probes_.at(slot).get(); }

  // Copies of the records; empty when the slot got none.
  const std::optional<TInputOptions>& InputOptions(int slot) const {
    return SlotRecord(inputOptions_, slot);
  }
  const std::optional<TOutputOptions>& OutputOptions(int slot) const {
    return SlotRecord(outputOptions_, slot);
  }
  void SetInputOptions(int slot, const TInputOptions& options) {
    inputOptions_[CheckedSlot(slot)] = options;
  }
  void SetOutputOptions(int slot, const TOutputOptions& options) {
    outputOptions_[CheckedSlot(slot)] = options;
  }
  // Back to the initial values, when the slot had a copy.
  void ResetOutputOptions(int slot);

  // The name the next worker thread gets ("qv-task-N").
  void SetWorkerName(std::string name) { workerName_ = std::move(name); }

 protected:
  std::shared_ptr<TFFmpegThread> CreateWorkerThread(TThreadPriority priority) override;

 private:
  std::vector<std::unique_ptr<TAVProbe>> probes_;
  // Throws std::out_of_range for a slot the task does not have.
  int CheckedSlot(int slot) const;
  template <class T>
  const std::optional<T>& SlotRecord(const std::map<int, std::optional<T>>& records,
                                     int slot) const {
    static const std::optional<T> none;
    const auto it = records.find(CheckedSlot(slot));
    return it == records.end() ? none : it->second;
  }

  // Only the slots that got a record: a task has a slot per possible file, most stay empty,
  // and a long list keeps a task per file. Set while the task is set up, on one thread.
  std::map<int, std::optional<TInputOptions>> inputOptions_;
  std::map<int, std::optional<TOutputOptions>> outputOptions_;
  std::string workerName_ = "qv-task";
};

}  // namespace qv
