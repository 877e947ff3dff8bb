#include "LegacyVocabulary.h"

#include <cstring>

#include "runtime/MediaHeaders.h"

namespace qv {
namespace {

// One legacy flag constant of a flag-set option and the option that holds it now. An empty
// name for one sign drops that sign (its intent is the current default).
struct TFlagToken {
  const char* Key;     // legacy option holding the constant
  const char* Token;   // legacy constant
  bool X264Only;       // translated only for libx264
  const char* OnName;  // current option for "+token"
  const char* OnValue;
  const char* OffName;  // current option for "-token"
  const char* OffValue;
};

constexpr TFlagToken kFlagTokens[] = {
    // B-frames as references: x264's b-pyramid.
    {"flags2", "bpyramid", false, "b-pyramid", "normal", "b-pyramid", "none"},
    // One reference per partition.
    {"flags2", "mixed_refs", false, "mixed-refs", "1", "mixed-refs", "0"},
    // Weighted prediction of B-frames.
    {"flags2", "wpred", false, "weightb", "1", "weightb", "0"},
    // High-profile 8x8 transform.
    {"flags2", "dct8x8", false, "8x8dct", "1", "8x8dct", "0"},
    // Early skip detection on P-frames.
    {"flags2", "fastpskip", false, "fast-pskip", "1", "fast-pskip", "0"},
    // Macroblock-tree rate control.
    {"flags2", "mbtree", false, "mbtree", "1", "mbtree", "0"},
    // Deblocking: x264 deblocks unless told not to, so "+loop" is its default.
    {"flags", "loop", true, "", "", "deblock", "false"},
    // Alternate scan of MPEG-2: a private switch of the MPEG-1/2 encoders now.
    {"flags", "scan_offset", false, "scan_offset", "1", "scan_offset", "0"},
};

// A legacy value of an option that the current option no longer accepts.
struct TValueRename {
  const char* Key;
  const char* Value;
  const char* NewKey;
  const char* NewValue;
};

constexpr TValueRename kValueRenames[] = {
    // The legacy x264 wrapper ran EPZS as diamond and full search as exhaustive search;
    // every other legacy method fell back to hexagon.
    {"me_method", "epzs", "me_method", "dia"},  {"me_method", "full", "me_method", "esa"},
    {"me_method", "zero", "me_method", "hex"},  {"me_method", "log", "me_method", "hex"},
    {"me_method", "phods", "me_method", "hex"}, {"me_method", "x1", "me_method", "hex"},
    {"me_method", "iter", "me_method", "hex"},
};

// A legacy key whose option was renamed (values unchanged).
struct TKeyRename {
  const char* Key;
  const char* NewKey;
};

constexpr TKeyRename kKeyRenames[] = {
    // Direct motion-vector prediction: 0 none, 1 spatial, 2 temporal, 3 auto.
    {"directpred", "direct-pred"},
    // Constant quantiser: x264's qp (0 is lossless).
    {"cqp", "qp"},
};

// Legacy partition constants and x264's names for them.
struct TPartition {
  const char* Token;
  const char* Name;
};

constexpr TPartition kPartitions[] = {
    {"parti8x8", "i8x8"}, {"parti4x4", "i4x4"}, {"partp8x8", "p8x8"},
    {"partp4x4", "p4x4"}, {"partb8x8", "b8x8"},
};

// Legacy codec names and their successors.
struct TCodecRename {
  const char* Name;
  const char* NewName;
};

constexpr TCodecRename kCodecRenames[] = {
    // The FAAC wrapper is gone; the native AAC encoder took its place.
    {"libfaac", "aac"},
};

// Generic options whose current form covers more media types than the legacy one.
struct TMediaScope {
  const char* Name;
  int Flags;
};

constexpr TMediaScope kMediaScopes[] = {
    // "b" was the video bit rate; audio used "ab" (today "b" is shared by both).
    {"b", AV_OPT_FLAG_VIDEO_PARAM},
};

struct TToken {
  char Sign;  // '+' or '-'
  std::string Name;
};

// "+a-b" into signed tokens; a leading token without a sign counts as "+".
std::vector<TToken> SplitFlagTokens(const std::string& value) {
  std::vector<TToken> tokens;
  char sign = '+';
  std::string current;
  for (char c : value) {
    if (c == '+' || c == '-') {
      if (!current.empty()) tokens.push_back({sign, current});
      current.clear();
      sign = c;
    } else {
      current += c;
    }
  }
  if (!current.empty()) tokens.push_back({sign, current});
  return tokens;
}

bool IsPartitionText(const std::string& value) { return value.find("part") != std::string::npos; }

// x264 matches partition names as substrings, so "-parti8x8" would switch i8x8 on: keep the
// wanted ones only.
std::string TranslatePartitions(const std::string& value) {
  std::string result;
  for (const TToken& t : SplitFlagTokens(value)) {
    if (t.Sign != '+') continue;
    for (const TPartition& p : kPartitions)
      if (t.Name == p.Token) {
        if (!result.empty()) result += ',';
        result += p.Name;
      }
  }
  return result.empty() ? "none" : result;
}

}  // namespace

TOptionPairs TranslateLegacyOption(const std::string& name, const std::string& value,
                                   const std::string& videoEncoder) {
  const bool x264 = videoEncoder == "libx264";
  for (const TKeyRename& r : kKeyRenames)
    if (name == r.Key) return {{r.NewKey, value}};
  for (const TValueRename& r : kValueRenames)
    if (name == r.Key && value == r.Value) return {{r.NewKey, r.NewValue}};
  if (name == "partitions" && IsPartitionText(value)) return {{name, TranslatePartitions(value)}};
  if (name != "flags" && name != "flags2") return {{name, value}};

  TOptionPairs result;
  std::string kept;  // constants the current option still has
  bool translated = false;
  for (const TToken& t : SplitFlagTokens(value)) {
    const TFlagToken* match = nullptr;
    for (const TFlagToken& f : kFlagTokens)
      if (name == f.Key && t.Name == f.Token && (!f.X264Only || x264)) match = &f;
    if (match == nullptr) {
      kept += t.Sign;
      kept += t.Name;
      continue;
    }
    translated = true;
    const char* newName = t.Sign == '+' ? match->OnName : match->OffName;
    const char* newValue = t.Sign == '+' ? match->OnValue : match->OffValue;
    if (*newName != '\0') result.emplace_back(newName, newValue);
  }
  if (!translated) return {{name, value}};  // keeps "flags=x" meaning "exactly x"
  if (!kept.empty()) result.insert(result.begin(), {name, kept});
  return result;
}

int LegacyMediaScope(const std::string& name) {
  for (const TMediaScope& s : kMediaScopes)
    if (name == s.Name) return s.Flags;
  return 0;
}

std::string CurrentCodecName(const std::string& name) {
  for (const TCodecRename& r : kCodecRenames)
    if (name == r.Name) return r.NewName;
  return name;
}

}  // namespace qv
