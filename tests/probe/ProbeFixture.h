// A probe with the libraries loaded and the logger's messages captured.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "probe/AVProbe.h"
#include "runtime/FFmpegLogger.h"

namespace qv::test {

// The sender pointer lets ProbeLines keep only the probe's own messages.
struct LoggedLine {
  const void* sender;
  TLogLevel level;
  std::string msg;
};

class ProbeFixture : public ::testing::Test {
 protected:
  // The libraries load before the logger is set up. The handler takes the mutex because the shared
  // logger may call it on another thread.
  void SetUp() override {
    LoadEncoderLibraries();
    logger.SetTriggerEventInMainThread(false);
    logger.SetLogLevel(llInfo);
    logger.SetOnLog(
        [this](const void* sender, std::uint32_t, TLogLevel level, const std::string& msg) {
          std::lock_guard lock(mutex);
          lines.push_back({sender, level, msg});
        });
  }
  // The handler captures this, so it must be removed before the fixture dies; otherwise the shared
  // logger would call into a destroyed object.
  void TearDown() override { logger.SetOnLog(nullptr); }

  // The captured lines the probe itself logged.
  std::vector<LoggedLine> ProbeLines() {
    std::lock_guard lock(mutex);
    std::vector<LoggedLine> own;
    for (const auto& l : lines)
      if (l.sender == &probe) own.push_back(l);
    return own;
  }

  // This is the process-wide logger, so every setting made here outlives the test.
  TFFLogger& logger = GetLogger();
  std::mutex mutex;
  std::vector<LoggedLine> lines;
  TAVProbe probe;
};

}  // namespace qv::test
