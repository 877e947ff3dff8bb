// An encoder component on the real media libraries, with small helpers for its records.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "component/Encorix.h"

namespace qv::test {

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadEncoderLibraries();
    scratch = ScratchDir();
  }

  // The message of the exception Fn throws, or "" when it throws none.
  template <typename Fn>
  static std::string FailureOf(Fn fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  // A task on a fixture with one output in the scratch folder; its index.
  int AddConvertingTask(const std::string& fixture, const std::string& output) {
    const int index = encorix.AddTask(MediaPath(fixture));
    EXPECT_GE(index, 0) << encorix.LastError();
    TOutputOptions options;
    options.VideoCodec = "mpeg4";
    options.AudioCodec = "mp2";
    EXPECT_TRUE(encorix.SetOutputFile(index, scratch + "/" + output, &options))
        << encorix.LastError();
    return index;
  }

  std::string scratch;
  TEncorix encorix;
};

}  // namespace qv::test
