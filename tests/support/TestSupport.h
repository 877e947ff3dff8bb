// Helpers shared by the test suites.
#pragma once

#include <string>

namespace qv::test {

// A file of the generated media fixtures (tests/media/make_fixtures.sh).
std::string MediaPath(const std::string& name);
// A fresh empty folder under the build tree, unique to the calling test.
std::string ScratchDir();
// Loads the encoder libraries from the system; fails the calling test when they cannot be.
void LoadEncoderLibraries();
// Runs a command line through the shell and returns its standard output.
std::string RunCommand(const std::string& command, int* exitCode = nullptr);
// ffprobe's value of one entry, e.g. ProbeEntry(file, "format=format_name").
std::string ProbeEntry(const std::string& file, const std::string& entry,
                       const std::string& streamSelector = "");

// Points DISPLAY at the tests' private X server (the CTest fixture "xvfb"), starting it when
// the program runs outside CTest; fails the calling test when no server can be had.
void UseXvfbDisplay();

}  // namespace qv::test
