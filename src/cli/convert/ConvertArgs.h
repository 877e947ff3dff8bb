// The command line of quorvex-convert, parsed into what the converter needs.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/model/PresetTable.h"
#include "engine/OptionRecords.h"
#include "engine/ThreadPriority.h"

namespace qv::cli {

struct TConvertArgs {
  std::vector<std::string> Inputs;
  std::string Output;         // a file for one input, a folder for several
  std::string Extension;      // of outputs named in a folder, without the dot
  TOutputOptions Options;     // every output gets these
  std::vector<std::string> Sets;  // "name=value", the outputs' extended option text
  int Jobs = 1;
  TThreadPriority Priority = tpNormal;
  bool Overwrite = false;
  std::string LogLevel = "warning";
  std::string InfoFile;       // --info: report on this file and stop
  bool Help = false;
  // --type: an output type of the application's catalogue with its default entries; 0: none.
  int Type = 0;
  bool ListTypes = false;
  std::vector<std::pair<app::DialogList, std::string>> Captions;  // entries chosen by caption
  bool HFlip = false, VFlip = false, Negate = false;
  bool CutGiven = false;
  std::array<std::string, 6> Cut;  // start h, m, s, stop h, m, s as the clip boxes take them
};

// Throws std::invalid_argument with a message for the user.
TConvertArgs ParseConvertArgs(const std::vector<std::string>& args);
std::string ConvertUsage();

// "816k", "1M", "1.5M", "64000": bits per second. Nothing for anything else.
std::optional<int> ParseBits(const std::string& text);
inline constexpr double kMaxTimeSeconds = 1e9;
// "12.5" seconds or "HH:MM:SS[.mmm]" (also "MM:SS"): microseconds. Nothing for anything else,
// nor for more than kMaxTimeSeconds.
std::optional<std::int64_t> ParseTime(const std::string& text);

}  // namespace qv::cli
