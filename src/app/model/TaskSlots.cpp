/*
 * Keeps the fixed array of slots in row order. Take fills the lowest free slot, and Remove and
 * Swap mirror row changes so that slot i stays row i. FullSlots lists the slots that become tasks
 * at a run's start.
 */
#include "app/model/TaskSlots.h"

#include <utility>

namespace qv::app {

void TaskSlotTable::MarkAllFree() {
  for (TaskSlot& slot : slots_) slot.SlotState = kSlotFree;
}

int TaskSlotTable::Take(const TInputOptions& input, const TOutputOptions& output) {
  for (int i = 0; i < kSlotCount; ++i) {
    TaskSlot& slot = slots_[static_cast<std::size_t>(i)];
    // Take skips "DELETED" slots just like "Full" ones, so a removed slot is not reused until
    // MarkAllFree.
    if (slot.SlotState != kSlotFree) continue;
    slot.InputOptions = input;
    slot.OutputOptions = output;
    slot.SlotState = kSlotFull;
    return i;
  }
  return -1;
}

bool TaskSlotTable::HasFree() const {
  for (const TaskSlot& slot : slots_) {
    if (slot.SlotState == kSlotFree) return true;
  }
  return false;
}

void TaskSlotTable::Remove(int r) {
  if (r < 0 || r >= kSlotCount) return;
  slots_[static_cast<std::size_t>(r)].SlotState = kSlotDeleted;
  // The deleted slot bubbles to index 500. Example: Full, Full, Full, kong with r = 1 becomes
  // Full, Full, kong, … with DELETED at the end.
  for (int i = r; i < kSlotCount - 1; ++i) {
    std::swap(slots_[static_cast<std::size_t>(i)], slots_[static_cast<std::size_t>(i) + 1]);
  }
}

void TaskSlotTable::Swap(int a, int b) {
  if (a < 0 || b < 0 || a >= kSlotCount || b >= kSlotCount) return;
  std::swap(slots_[static_cast<std::size_t>(a)], slots_[static_cast<std::size_t>(b)]);
}

std::vector<int> TaskSlotTable::FullSlots() const {
  std::vector<int> used;
  for (int i = 0; i < kSlotCount; ++i) {
    if (slots_[static_cast<std::size_t>(i)].SlotState == kSlotFull) used.push_back(i);
  }
  return used;
}

}  // namespace qv::app
