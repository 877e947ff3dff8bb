// A job that converts the generated media in the calling thread, with the logger's lines kept.
#pragma once

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "EngineFixture.h"
#include "TestSupport.h"

namespace qv::test {

using TOptions = std::vector<std::pair<const char*, const char*>>;

inline double Seconds(const std::string& text) {
  return text.empty() ? -1.0 : std::atof(text.c_str());
}

class TranscodeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GetLogger().SetOnLog(
        [this](const void*, std::uint32_t, TLogLevel level, const std::string& msg) {
          std::lock_guard lock(mutex_);
          lines_.emplace_back(level, msg);
        });
  }
  // The last line logged at Level that contains Text, "" when none.
  std::string LastLine(TLogLevel level, const std::string& text) const {
    std::lock_guard lock(mutex_);
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
      if (it->first == level && it->second.find(text) != std::string::npos) return it->second;
    return "";
  }
  bool Logged(TLogLevel level, const std::string& text) const {
    return !LastLine(level, text).empty();
  }

  // Opens Input with InputOptions, creates Output with OutputOptions and runs the job in
  // this thread; returns the output's path.
  std::string Convert(const std::string& input, const std::string& output,
                      const TOptions& outputOptions, const TOptions& inputOptions = {}) {
    for (const auto& [name, value] : inputOptions) job->ParseOption(name, value);
    EXPECT_TRUE(job->OpenInputFile(MediaPath(input))) << job->LastError();
    const std::string path = ScratchDir() + "/" + output;
    for (const auto& [name, value] : outputOptions) job->ParseOption(name, value);
    EXPECT_GT(job->OpenOutputFile(path, false), 0) << job->LastError();
    Run();
    return path;
  }
  // A fresh job for the next case of a table.
  void NewJob() {
    job = std::make_unique<TCustomFFmpeg>(20);
    job->ResetOptions();
    terminations = 0;
  }
  void Run() {
    job->DoTerminate = [this](TCustomFFmpeg*) { ++terminations; };
    job->Start(false);
  }
  int terminations = 0;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<TLogLevel, std::string>> lines_;
};

// ffprobe's count of decoded pictures of the first video stream.
inline int CountedFrames(const std::string& file) {
  return std::atoi(RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                              "stream=nb_read_frames -of csv=p=0 '" +
                              file + "'")
                       .c_str());
}

}  // namespace qv::test
