// The main window's plain logic: task slots, the enabled-control table, the run's numbers and
// texts, and the order in which termination notices reach the UI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/controller/TerminateNoticeQueue.h"
#include "app/model/ControlStates.h"
#include "app/model/RunTexts.h"
#include "app/model/TaskSlots.h"

namespace qv::app {
namespace {

// Only the file name is set, so records can be told apart by it.
TInputOptions Input(const std::string& name) {
  TInputOptions input;
  input.FileName = name;
  return input;
}

// Take returns the slot it filled, here 0 to 11 in order.
TEST(TaskSlotsTest, TwelveAddsAndFiveRemovalsThenClear) {
  auto slots = std::make_unique<TaskSlotTable>();
  for (int i = 0; i < 12; ++i) EXPECT_EQ(slots->Take(Input("f" + std::to_string(i)), {}), i);
  // Each removal shifts later records down a row. Removing row 0 drops f0, then row 3 drops f4,
  // row 3 again drops f5, row 8 drops f11 and row 5 drops f8.
  for (const int row : {0, 3, 3, 8, 5}) slots->Remove(row);
  for (int i = 0; i < TaskSlotTable::kSlotCount; ++i) {
    // Removed slots do not return to free: the tail from row 496 on reads deleted.
    const char* expected = i < 7 ? kSlotFull : i < 496 ? kSlotFree : kSlotDeleted;
    EXPECT_EQ((*slots)[i].SlotState, expected) << i;
  }
  // The survivors keep their order (rows 0, 3, 3, 8, 5 removed in turn).
  const std::vector<std::string> names = {"f1", "f2", "f3", "f6", "f7", "f9", "f10"};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ((*slots)[i].InputOptions.FileName, names[static_cast<std::size_t>(i)]);
  slots->MarkAllFree();
  for (int i = 0; i < TaskSlotTable::kSlotCount; ++i) EXPECT_EQ((*slots)[i].SlotState, kSlotFree);
}

TEST(TaskSlotsTest, NoFreeSlotRefusesInsteadOfOverwriting) {
  auto slots = std::make_unique<TaskSlotTable>();
  for (int i = 0; i < TaskSlotTable::kSlotCount; ++i) ASSERT_EQ(slots->Take(Input("a"), {}), i);
  EXPECT_EQ(slots->Take(Input("b"), {}), -1);
  // Many removals without a clear use the free slots up as well.
  slots->MarkAllFree();
  // Row 0 is reused each round, but each removal turns one free slot into a deleted one. After
  // kSlotCount rounds no slot is free, and Take returns -1.
  for (int i = 0; i < TaskSlotTable::kSlotCount; ++i) {
    ASSERT_EQ(slots->Take(Input("c"), {}), 0);
    slots->Remove(0);
  }
  EXPECT_EQ(slots->Take(Input("d"), {}), -1);
  for (int i = 0; i < TaskSlotTable::kSlotCount; ++i)
    EXPECT_EQ((*slots)[i].SlotState, kSlotDeleted);
}

// Swap moves the record with its state, so FullSlots, the indices of full slots, reports only 1.
TEST(TaskSlotsTest, SwapExchangesRecordsAndStates) {
  auto slots = std::make_unique<TaskSlotTable>();
  slots->Take(Input("x"), {});
  slots->Swap(0, 1);
  EXPECT_EQ((*slots)[0].SlotState, kSlotFree);
  EXPECT_EQ((*slots)[1].SlotState, kSlotFull);
  EXPECT_EQ((*slots)[1].InputOptions.FileName, "x");
  EXPECT_EQ(slots->FullSlots(), std::vector<int>{1});
}

struct StateRow {
  WindowState state;
  bool rowsRemain;
  ControlEnables on;  // Add Remove ToolbarClear ListClear Move Start Pause Stop Settings
};

// Converting enables only Pause and Stop, and Paused only Start and Stop. StartupEmpty keeps Move
// on with an empty list, while AfterRemoval and Cleared without rows turn it off.
TEST(ControlStatesTest, TableOfEveryState) {
  const StateRow rows[] = {
      {WindowState::StartupEmpty,
       false,
       {true, false, false, false, true, false, false, false, true}},
      {WindowState::Ready, true, {true, true, true, true, true, true, false, false, true}},
      {WindowState::AfterRemoval, true, {true, false, true, true, true, true, false, false, true}},
      {WindowState::AfterRemoval,
       false,
       {true, false, false, false, false, false, false, false, true}},
      {WindowState::Cleared, false, {true, false, false, false, false, false, false, false, true}},
      {WindowState::Converting,
       true,
       {false, false, false, false, false, false, true, true, false}},
      {WindowState::Paused, true, {false, false, false, false, false, true, false, true, false}},
      {WindowState::Ended, true, {true, true, true, true, true, true, false, false, true}},
  };
  for (const StateRow& row : rows) {
    EXPECT_EQ(EnabledControls(row.state, row.rowsRemain), row.on) << static_cast<int>(row.state);
  }
}

// The percent is position over total times 100 and is not capped at 100. A total of zero or below
// yields no value.
TEST(RunTextsTest, PercentSecondsAndSelectors) {
  EXPECT_EQ(ProgressPercent(1'500'000, 3'000'000), 50);
  EXPECT_EQ(ProgressPercent(3'100'000, 3'000'000), 103);  // not limited to 100
  // 64-bit: 30 hours of media would overflow 32 bits after x 100.
  EXPECT_EQ(ProgressPercent(108'000'000'000, 216'000'000'000), 50);
  EXPECT_EQ(ProgressPercent(5'000'000, 0), std::nullopt);
  EXPECT_EQ(ProgressPercent(5'000'000, -1), std::nullopt);
  // Seconds are truncated, not rounded: 2,999,999 gives 2.
  EXPECT_EQ(ElapsedSecondsText(2'999'999), "2   (秒)");
  EXPECT_EQ(ElapsedSecondsText(0), "0   (秒)");
  EXPECT_EQ(PriorityForCpuUsage(0), tpIdle);
  EXPECT_EQ(PriorityForCpuUsage(1), tpLowest);
  EXPECT_EQ(PriorityForCpuUsage(2), tpLower);
  EXPECT_EQ(PriorityForCpuUsage(3), tpNormal);
  // Zero still runs one file, and the second argument caps the count.
  EXPECT_EQ(ConcurrentFiles(0, 3), 1);
  EXPECT_EQ(ConcurrentFiles(9, 3), 3);
  EXPECT_EQ(ConcurrentFiles(9, 20), 10);
}

TEST(RunTextsTest, RemainingTimeAfterSettlingAndWithoutPauses) {
  RemainingTimeEstimate estimate;
  estimate.Report(0, 0, 20'000'000);
  estimate.Report(2000, 2'000'000, 20'000'000);
  EXPECT_EQ(estimate.RemainingSeconds(), std::nullopt);  // too early
  estimate.Report(4000, 4'000'000, 20'000'000);
  // 4,000,000 of 20,000,000 done in 4,000 ms leaves 16,000,000 at that pace, shown as 16 seconds.
  EXPECT_EQ(estimate.RemainingSeconds(), 16);
  // Ten seconds paused do not count as running time.
  estimate.Pause(4000);
  estimate.Resume(14000);
  estimate.Report(16000, 6'000'000, 20'000'000);
  // Running time is 16,000 ms minus the 10,000 ms paused. So 6,000,000 done in 6,000 ms leaves
  // 14,000,000, which is 14 seconds.
  EXPECT_EQ(estimate.RemainingSeconds(), 14);
  RemainingTimeEstimate unknown;
  // A total of -1 gives no estimate, however long the run.
  unknown.Report(0, 1, -1);
  unknown.Report(9000, 9'000'000, -1);
  EXPECT_EQ(unknown.RemainingSeconds(), std::nullopt);
  EXPECT_EQ(RemainingText(65), "剩余 1:05");
  EXPECT_EQ(RemainingText(3723), "剩余 1:02:03");
}

// A task index of -1 marks the all-done notice. TakeNext holds it back until a notice for each
// task announced by BeginRun has been taken, and each Push calls the wake-up callback once.
TEST(TerminateNoticeQueueTest, AllDoneComesLastEvenWhenItArrivesFirst) {
  int wakeups = 0;
  TerminateNoticeQueue queue([&] { ++wakeups; });
  queue.BeginRun(2);
  queue.Push({-1, true, false, "", ""});
  queue.Push({1, true, false, "", ""});
  EXPECT_EQ(queue.TakeNext()->TaskIndex, 1);
  EXPECT_EQ(queue.TakeNext(), std::nullopt);  // task 0 has not ended yet
  queue.Push({0, false, true, "boom", ""});
  EXPECT_EQ(queue.TakeNext()->ErrorMessage, "boom");
  EXPECT_EQ(queue.TakeNext()->TaskIndex, -1);
  EXPECT_EQ(queue.TakeNext(), std::nullopt);
  EXPECT_EQ(wakeups, 3);
  // After Close, TakeNext yields nothing, even for a notice pushed later.
  queue.Close();
  queue.Push({0, true, false, "", ""});
  EXPECT_EQ(queue.TakeNext(), std::nullopt);
}

// Sixty-five threads push at once while this thread polls. Whatever the scheduling, the all-done
// notice comes out last.
TEST(TerminateNoticeQueueTest, OverlappingPushersKeepArrivalOrder) {
  constexpr int kTasks = 64;
  std::atomic<int> wakeups{0};
  TerminateNoticeQueue queue([&] { wakeups.fetch_add(1); });
  queue.BeginRun(kTasks);
  std::vector<std::thread> threads;
  for (int t = 0; t < kTasks; ++t)
    threads.emplace_back([&queue, t] { queue.Push({t, true, false, "", ""}); });
  threads.emplace_back([&queue] { queue.Push({-1, true, false, "", ""}); });
  std::vector<int> seen;
  while (static_cast<int>(seen.size()) < kTasks + 1) {
    if (auto info = queue.TakeNext()) seen.push_back(info->TaskIndex);
  }
  // Joining only after all reads keeps the queue alive until every pusher has returned.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(seen.back(), -1);
  EXPECT_EQ(wakeups.load(), kTasks + 1);
}

}  // namespace
}  // namespace qv::app
