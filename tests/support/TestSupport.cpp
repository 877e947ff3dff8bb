/*
 * Implements the shared test helpers: paths into the generated media folder, per-test scratch
 * folders under the build tree, loading the encoder libraries, and running shell commands, which
 * ProbeEntry and UseXvfbDisplay use to query ffprobe and to start the private X server.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "runtime/FFmpegLoader.h"

namespace qv::test {

std::string MediaPath(const std::string& name) {
  return std::string(QV_TEST_MEDIA_DIR) + "/" + name;
}

std::string ScratchDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test the folder is named scratch; parameterised gtest names contain slashes,
  // which become underscores to keep one folder level.
  std::string leaf = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
  for (char& c : leaf)
    if (c == '/') c = '_';
  const std::filesystem::path dir = std::filesystem::path(QV_TEST_SCRATCH_DIR) / leaf;
  // Removing first makes each call return an empty folder, even a second call in the same test.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

void LoadEncoderLibraries() {
  TFFmpegLoader& loader = LibraryLoader();
  loader.SetLibraryPath("");
  // An ASSERT here ends only this helper: the calling test is marked failed but goes on unless it
  // checks HasFatalFailure.
  ASSERT_TRUE(loader.LoadKinds(EncoderLibraries)) << loader.LastError();
}

std::string RunCommand(const std::string& command, int* exitCode) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    // A failed popen gives exit code -1 and empty output.
    if (exitCode) *exitCode = -1;
    return output;
  }
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  // A command ended by a signal also reports -1.
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

void UseXvfbDisplay() {
  const std::string state = QV_XVFB_STATE;
  int code = 0;
  RunCommand(std::string("'") + QV_XVFB_SCRIPT + "' start '" + state + "'", &code);
  ASSERT_EQ(code, 0) << "Xvfb did not start; see " << state << "/log";
  std::string display = RunCommand("cat '" + state + "/display'");
  while (!display.empty() && (display.back() == '\n' || display.back() == '\r')) display.pop_back();
  ASSERT_FALSE(display.empty());
  ::setenv("DISPLAY", display.c_str(), 1);
}

std::string ProbeEntry(const std::string& file, const std::string& entry,
                       const std::string& streamSelector) {
  std::string cmd = "ffprobe -v error ";
  if (!streamSelector.empty()) cmd += "-select_streams " + streamSelector + " ";
  // noprint_wrappers and nokey make ffprobe print bare values, one per line; only the trailing
  // line feed is removed.
  cmd += "-show_entries " + entry + " -of default=noprint_wrappers=1:nokey=1 '" + file + "'";
  std::string out = RunCommand(cmd);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace qv::test
