// Turns a hang into a failure: when a watched stretch of a test outlives its limit, prints
// the stack of every thread of the process to standard error and ends the process with a
// failure, so that a dead-lock is reported with its stacks rather than as a CTest time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace qv::test {

class TWatchdog {
 public:
  TWatchdog();
  ~TWatchdog();
  TWatchdog(const TWatchdog&) = delete;
  TWatchdog& operator=(const TWatchdog&) = delete;

  // Starts watching a stretch (replacing the one before), named What in the report.
  void Arm(std::chrono::seconds limit, std::string what);
  void Disarm();

 private:
  void Run();

  std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  bool armed_ = false;
  bool closing_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::seconds limit_{0};
  std::string what_;
  std::thread thread_;  // last: starts once the fields above exist
};

}  // namespace qv::test
