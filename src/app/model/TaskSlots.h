// The main window's 501 task slots: each keeps a row's two option records and a state. Slot i
// belongs to row i, used slots are contiguous from 0, and at a run's start every used slot
// becomes a task again, in slot order.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/options/OptionRecords.h"

namespace qv::app {

inline constexpr const char* kSlotFree = "kong";
inline constexpr const char* kSlotFull = "Full";
inline constexpr const char* kSlotDeleted = "DELETED";

struct TaskSlot {
  TInputOptions InputOptions;
  TOutputOptions OutputOptions;
  std::string SlotState = kSlotFree;
};

class TaskSlotTable {
 public:
  static constexpr int kSlotCount = 501;

  TaskSlotTable() = default;

  // Every slot "kong" (start-up and clear).
  void MarkAllFree();
  // Stores the records in the lowest "kong" slot and marks it "Full"; the slot's index, or -1
  // when no slot is free (a used or removed slot is never overwritten).
  int Take(const TInputOptions& input, const TOutputOptions& output);
  bool HasFree() const;
  // Row r went away: its slot becomes "DELETED" and moves to the end, the later ones down.
  void Remove(int r);
  // Rows a and b swapped places.
  void Swap(int a, int b);

  const TaskSlot& operator[](int i) const { return slots_.at(static_cast<std::size_t>(i)); }
  TaskSlot& operator[](int i) { return slots_.at(static_cast<std::size_t>(i)); }
  // Indexes of the "Full" slots in order.
  std::vector<int> FullSlots() const;

 private:
  std::array<TaskSlot, kSlotCount> slots_{};
};

}  // namespace qv::app
