// The command line of quorvex-convert, parsed into what the converter needs.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/model/PresetTable.h"
#include "engine/job/ThreadPriority.h"
#include "engine/options/OptionRecords.h"

namespace qv::cli {

struct TConvertArgs {
  std::vector<std::string> Inputs;
  std::string Output;             // a file for one input, a folder for several
  std::string Extension;          // of outputs named in a folder, without the dot
  TOutputOptions Options;         // every output gets these
  std::vector<std::string> Sets;  // "name=value", the outputs' extended option text
  int Jobs = 1;
  TThreadPriority Priority = tpNormal;
  bool Overwrite = false;
  bool SkipExisting = false;  // an output that exists already is left, its task not run
  std::string LogLevel = "warning";
  bool Info = false;  // --info: report on each input and stop
  bool Help = false, Version = false, ListEncoders = false, ListFormats = false;
  bool NoProgress = false;    // no progress lines (the final lines stay)
  bool ProgressJson = false;  // one JSON object per report on standard output
  // As typed; checked by the libraries' own parsers once they are loaded (ResolveWithLibraries).
  std::string SizeText, StartText, DurationText;
  // --type: an output type of the application's catalogue with its default entries; 0: none.
  int Type = 0;
  bool ListTypes = false;
  bool Json = false;                                              // --json: --list-types as JSON
  std::vector<std::pair<app::DialogList, std::string>> Captions;  // entries chosen by caption
  bool HFlip = false, VFlip = false, Negate = false;
  bool CutGiven = false;
  std::array<std::string, 6> Cut;  // start h, m, s, stop h, m, s as the clip boxes take them
};

// Throws std::invalid_argument with a message for the user. Needs no library.
TConvertArgs ParseConvertArgs(const std::vector<std::string>& args);
// The rest of the checks, with the media libraries loaded: sizes and times through the
// libraries' parsers, codec names turned into the preferred encoder of the codec. Throws
// std::invalid_argument.
void ResolveWithLibraries(TConvertArgs& args);
std::string ConvertUsage();
std::string ConvertVersion();
// The library's names of the encoders and of the output formats, one a line.
std::string EncoderListText();
std::string FormatListText();
// Whether -o names a file (for one input): it has an extension of letters and digits ("x.mkv",
// not "take.2-final" nor "out") and is no existing folder.
bool NamesAFile(const std::string& output);
// Whether an output of this extension holds sound only (mp3, m4a, wav ...).
bool IsAudioOnlyExtension(const std::string& fileName);

// "816k", "1M", "1.5M", "64000": bits per second. Nothing for anything else.
std::optional<int> ParseBits(const std::string& text);
inline constexpr double kMaxTimeSeconds = 1e9;
// A duration as the library reads one ("12.5", "2s", "1500ms", "HH:MM:SS[.mmm]"): microseconds.
// Nothing for anything else, for a negative time, or for more than kMaxTimeSeconds. Needs the
// libraries loaded.
std::optional<std::int64_t> ParseTime(const std::string& text);

}  // namespace qv::cli
