// Option presets: the built-in table and preset files.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BuiltinPresets.h"
#include "ExtendedOptionText.h"
#include "OptionValues.h"
#include "engine/job/CustomFFmpeg.h"
#include "runtime/StringFormat.h"

namespace qv {
namespace {

// The comparison ignores case, so "VCODEC" in a preset counts as vcodec.
bool IsCodecKey(const std::string& key, const char* codecKey) {
  return SameTextNoCase(key, codecKey);
}

}  // namespace

void TCustomFFmpeg::ApplyPreset(const std::string& kind, const std::string& name) {
  // An empty kind or name is ignored without error.
  if (kind.empty() || name.empty()) return;
  RequireLibraries();
  std::string lookedUp = name;
  const TOptionsPreset* preset = nullptr;
  // Only fpre skips the built-in table. The other kinds try the name itself, then the pending
  // codec name plus a dash. For example, video codec "libx264" with name "slow" looks up
  // "libx264-slow".
  if (kind[0] != 'f') {
    preset = FindBuiltinPreset(name);
    if (preset == nullptr) {
      std::string prefix;
      if (kind[0] == 'v' && !pending_.VideoCodecName.empty())
        prefix = pending_.VideoCodecName;
      else if (kind[0] == 'a' && !pending_.AudioCodecName.empty())
        prefix = pending_.AudioCodecName;
      else if (!pending_.SubtitleCodecName.empty())
        prefix = pending_.SubtitleCodecName;
      if (!prefix.empty()) {
        lookedUp = prefix + "-" + name;
        preset = FindBuiltinPreset(lookedUp);
      }
    }
  }

  std::string content;
  // The built-in presets are x264's: without a pending video encoder their private keys
  // are checked against the one the preset names.
  std::string encoderHint;
  if (preset != nullptr) {
    content = preset->Content;
    // The hint is the preset name up to its first dash, so "libx264-slow" gives "libx264". A name
    // without a dash gives the whole name.
    encoderHint = preset->Name.substr(0, preset->Name.find('-'));
  } else {
    lookedUp = name;  // the file is the last name looked up
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec))
      throw FFmpegException(Format("Preset \"%s\" not found", name.c_str()));
    std::ifstream in(name, std::ios::binary);
    if (!in) throw FFmpegException(Format("Preset \"%s\" not found", name.c_str()));
    std::ostringstream text;
    text << in.rdbuf();
    content = text.str();
  }

  // Lines are trimmed and blank ones skipped. Every other line needs key=value with both sides
  // non-empty, so a bare key throws.
  std::istringstream lines(NormaliseLineBreaks(TrimText(content)));
  std::string raw;
  while (std::getline(lines, raw)) {
    const std::string line = TrimText(raw);
    if (line.empty()) continue;
    const auto eq = line.find('=');
    const std::string key = eq == std::string::npos ? line : line.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    if (key.empty() || value.empty())
      throw FFmpegException(Format("%s: Invalid syntax: \"%s\"", lookedUp.c_str(), line.c_str()));
    // Codec keys go to the codec setters. Any other key must be accepted by SetOptionDefaultFor,
    // or the preset fails at that line with earlier lines already applied.
    if (IsCodecKey(key, "acodec"))
      SetAudioCodec(value);
    else if (IsCodecKey(key, "vcodec"))
      SetVideoCodec(value);
    else if (IsCodecKey(key, "scodec"))
      SetSubtitleCodec(value);
    else if (!SetOptionDefaultFor(key, value, encoderHint))
      throw FFmpegException(
          Format("%s: Invalid option or argument: \"%s\", parsed as \"%s\" = \"%s\"",
                 lookedUp.c_str(), line.c_str(), key.c_str(), value.c_str()));
  }
}

}  // namespace qv
