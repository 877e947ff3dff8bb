// A job on the real media libraries with the logger's lines captured.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/job/CustomFFmpeg.h"
#include "runtime/FFmpegLogger.h"

namespace qv::test {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // True when a line containing Text was logged at Level.
  bool Logged(TLogLevel level, const std::string& text) const;
  int LoggedCount(TLogLevel level) const;
  // Lines logged at Level that contain Text.
  int LoggedCount(TLogLevel level, const std::string& text) const;
  // The message of the FFmpegException that Fn throws, or "" when it throws none.
  template <typename Fn>
  static std::string FailureOf(Fn fn) {
    try {
      fn();
    } catch (const FFmpegException& e) {
      return e.what();
    }
    return "";
  }

  std::unique_ptr<TCustomFFmpeg> job;

 private:
  struct TLine {
    TLogLevel Level;
    std::string Text;
  };
  mutable std::mutex mutex_;
  std::vector<TLine> lines_;
};

// Opens libx264 with the job's video options, encodes one small frame and returns the
// settings string x264 writes into its stream; fails the test when a private option was
// refused.
// *level receives the level_idc of the stream's sequence parameter set.
std::string X264Settings(const TCustomFFmpeg& job, int* level = nullptr);

}  // namespace qv::test
