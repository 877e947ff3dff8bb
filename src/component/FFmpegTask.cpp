#include "FFmpegTask.h"

#include <stdexcept>

#include "engine/job/FFmpegThread.h"
#include "runtime/StringFormat.h"

namespace qv {

TFFmpeg::TFFmpeg(int maxFiles) : TCustomFFmpeg(maxFiles), probes_(maxFiles) {}

TFFmpeg::~TFFmpeg() {
  // The run must not outlive the parts of the task it may still reach.
  WaitForRunEnd();
  // The probes look at inputs the job closes; they go first.
  for (auto& probe : probes_)
    if (probe) probe->CloseFile();
}

TAVProbe& TFFmpeg::InputProbe(int slot) {
  std::unique_ptr<TAVProbe>& probe = probes_.at(slot);
  if (!probe) probe = std::make_unique<TAVProbe>();
  return *probe;
}

std::shared_ptr<TFFmpegThread> TFFmpeg::CreateWorkerThread(TThreadPriority priority) {
  std::shared_ptr<TFFmpegThread> worker = TCustomFFmpeg::CreateWorkerThread(priority);
  worker->SetName(workerName_);
  return worker;
}

int TFFmpeg::CheckedSlot(int slot) const {
  if (slot < 0 || slot >= MaxFiles()) throw std::out_of_range(Format("no slot %d", slot));
  return slot;
}

void TFFmpeg::ResetOutputOptions(int slot) {
  const auto it = outputOptions_.find(CheckedSlot(slot));
  if (it != outputOptions_.end() && it->second) it->second = TOutputOptions{};
}

TFFmpegList::TFFmpegList() = default;
TFFmpegList::~TFFmpegList() = default;

TFFmpeg& TFFmpegList::operator[](int index) const {
  if (index < 0 || index >= Count())
    throw std::out_of_range(Format("List index out of bounds (%d)", index));
  return *items_[index];
}

int TFFmpegList::IndexOf(const TCustomFFmpeg* job) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == job) return static_cast<int>(i);
  return -1;
}

int TFFmpegList::Add(std::unique_ptr<TFFmpeg> task) {
  items_.push_back(std::move(task));
  return Count() - 1;
}

void TFFmpegList::Delete(int index) {
  (void)(*this)[index];
  items_.erase(items_.begin() + index);
}

void TFFmpegList::Clear() {
  // Freed one by one in list order, each stopping and waiting for its run.
  for (auto& item : items_) item.reset();
  items_.clear();
}

}  // namespace qv
