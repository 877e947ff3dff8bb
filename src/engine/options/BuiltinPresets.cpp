/*
 * Builds the built-in preset table once, on first use. Each derived preset starts from the default
 * key=value list, overwrites the keys it lists in place, drops the keys named in its Without list
 * and inserts cqp. Each full preset is taken exactly as written, without the default. Both kinds
 * are turned into line-feed separated key=value text, merged and sorted by name. BuiltinPresets
 * keeps that sorted table in a function-local static, and FindBuiltinPreset searches it with a
 * lower-cased name, so a lookup can match only because every stored name is lower case.
 */
#include "BuiltinPresets.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <utility>

#include "OptionValues.h"

namespace qv {
namespace {

using TLines = std::vector<std::pair<std::string, std::string>>;

// Every derived preset is edited from this list, and its key order becomes their output order.
// Changes can only replace keys already here: apart from cqp, a key that is missing from this list
// is ignored. "libx264-default", with nothing to change, yields exactly these keys, one per line.
constexpr const char* kDefault =
    "coder=1 flags=+loop cmp=+chroma partitions=+parti8x8+parti4x4+partp8x8+partb8x8 "
    "me_method=hex subq=7 me_range=16 g=250 keyint_min=25 sc_threshold=40 i_qfactor=0.71 "
    "b_strategy=1 qcomp=0.6 qmin=10 qmax=51 qdiff=4 bf=3 refs=3 directpred=1 trellis=1 "
    "flags2=+mixed_refs+wpred+dct8x8+fastpskip wpredp=2";

// A preset given in full.
struct TFullPreset {
  const char* Name;
  // This is the preset's whole content, not a change to the default: "libx264-main" yields just
  // the one line "flags2=-dct8x8".
  const char* Lines;  // space-separated key=value
};

// These presets skip DerivedContent, so none of the default keys appear in them.
constexpr TFullPreset kFull[] = {
    {"libx264-baseline", "coder=0 bf=0 flags2=-wpred-dct8x8 wpredp=0"},
    {"libx264-ipod320",
     "coder=0 bf=0 flags2=-wpred-dct8x8 level=13 maxrate=768000 bufsize=3000000 wpredp=0"},
    {"libx264-ipod640",
     "coder=0 bf=0 refs=1 flags2=-wpred-dct8x8 level=30 maxrate=10000000 bufsize=10000000 "
     "wpredp=0"},
    {"libx264-main", "flags2=-dct8x8"},
};

// A preset derived from "libx264-default": listed keys take the new value in place; keys in
// Without are left out; cqp=0 is inserted before wpredp (last without wpredp).
struct TDerivedPreset {
  const char* Name;
  const char* Changes;
  // Keys are separated by whitespace; an empty string drops nothing.
  const char* Without;
};

constexpr const char* kFirstPassParts = "partitions=-parti8x8-parti4x4-partp8x8-partb8x8";
constexpr const char* kAllParts = "partitions=+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8";

// The function-local static builds the table on the first call only; the order of entries does not
// matter because BuildTable sorts the result.
const std::vector<TDerivedPreset>& Derived() {
  static const std::vector<TDerivedPreset> table = {
      {"libx264-default", "", ""},
      {"libx264-fast", "subq=6 refs=2 flags2=+bpyramid+mixed_refs+wpred+dct8x8+fastpskip", ""},
      {"libx264-fast_firstpass",
       "partitions=-parti8x8-parti4x4-partp8x8-partb8x8 me_method=dia subq=2 refs=1 trellis=0 "
       "flags2=+bpyramid-mixed_refs+wpred-dct8x8+fastpskip",
       ""},
      {"libx264-faster",
       "subq=4 refs=2 flags2=+bpyramid-mixed_refs+wpred+dct8x8+fastpskip wpredp=1", ""},
      {"libx264-faster_firstpass",
       "partitions=-parti8x8-parti4x4-partp8x8-partb8x8 me_method=dia subq=2 refs=1 trellis=0 "
       "flags2=+bpyramid-mixed_refs+wpred-dct8x8+fastpskip wpredp=1",
       ""},
      {"libx264-fastfirstpass",
       "partitions=-parti8x8-parti4x4-partp8x8-partp4x4-partb8x8 me_method=dia subq=2 refs=1 "
       "directpred=3 trellis=0 flags2=-bpyramid-wpred-mixed_refs-dct8x8+fastpskip wpredp=2",
       ""},
      {"libx264-hq",
       "me_method=umh subq=8 b_strategy=2 refs=4 directpred=3 "
       "flags2=+wpred+mixed_refs+dct8x8+fastpskip",
       ""},
      {"libx264-lossless_fast",
       "coder=0 partitions=-parti8x8+parti4x4+partp8x8-partp4x4-partb8x8 subq=3 "
       "flags2=+fastpskip cqp=0 wpredp=0",
       "bf refs trellis"},
      {"libx264-lossless_max",
       "partitions=+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8 me_method=esa subq=8 refs=16 "
       "flags2=+mixed_refs+dct8x8+fastpskip cqp=0",
       "bf trellis"},
      {"libx264-lossless_medium",
       "partitions=-parti8x8+parti4x4+partp8x8+partp4x4-partb8x8 subq=5 flags2=+fastpskip cqp=0",
       "bf refs trellis"},
      {"libx264-lossless_slow",
       "partitions=+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8 me_method=umh subq=6 refs=2 "
       "flags2=+dct8x8+fastpskip cqp=0",
       "bf trellis"},
      {"libx264-lossless_slower",
       "partitions=+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8 me_method=umh subq=8 refs=4 "
       "flags2=+mixed_refs+dct8x8+fastpskip cqp=0",
       "bf trellis"},
      {"libx264-lossless_ultrafast",
       "coder=0 partitions=-parti8x8-parti4x4-partp8x8-partp4x4-partb8x8 me_method=dia subq=0 "
       "flags2=+fastpskip cqp=0",
       "bf refs trellis wpredp"},
      {"libx264-max",
       "partitions=+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8 me_method=tesa subq=10 "
       "me_range=24 b_strategy=2 refs=16 directpred=3 trellis=2 "
       "flags2=+wpred+mixed_refs+dct8x8-fastpskip",
       ""},
      {"libx264-medium", "flags2=+bpyramid+mixed_refs+wpred+dct8x8+fastpskip", ""},
      {"libx264-medium_firstpass",
       "partitions=-parti8x8-parti4x4-partp8x8-partb8x8 me_method=dia subq=2 refs=1 trellis=0 "
       "flags2=+bpyramid-mixed_refs+wpred-dct8x8+fastpskip",
       ""},
      {"libx264-normal", "subq=6 refs=2 directpred=3 trellis=0 flags2=+wpred+dct8x8+fastpskip", ""},
      {"libx264-placebo",
       "partitions=+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8 me_method=tesa subq=10 "
       "me_range=24 b_strategy=2 bf=16 refs=16 directpred=3 trellis=2 "
       "flags2=+bpyramid+mixed_refs+wpred+dct8x8-fastpskip",
       ""},
      {"libx264-placebo_firstpass",
       "partitions=+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8 me_method=tesa subq=10 "
       "me_range=24 b_strategy=2 bf=16 refs=16 directpred=3 trellis=2 "
       "flags2=+bpyramid+mixed_refs+wpred+dct8x8-fastpskip",
       ""},
      {"libx264-slow",
       "me_method=umh subq=8 b_strategy=2 refs=5 directpred=3 "
       "flags2=+bpyramid+mixed_refs+wpred+dct8x8+fastpskip",
       ""},
      {"libx264-slow_firstpass",
       "partitions=-parti8x8-parti4x4-partp8x8-partb8x8 me_method=dia subq=2 b_strategy=2 "
       "refs=1 directpred=3 trellis=0 flags2=+bpyramid-mixed_refs+wpred-dct8x8+fastpskip",
       ""},
      {"libx264-slower",
       "partitions=+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8 me_method=umh subq=9 "
       "b_strategy=2 refs=8 directpred=3 trellis=2 "
       "flags2=+bpyramid+mixed_refs+wpred+dct8x8+fastpskip",
       ""},
      {"libx264-slower_firstpass",
       "partitions=-parti8x8-parti4x4-partp8x8-partb8x8 me_method=dia subq=2 b_strategy=2 "
       "refs=1 directpred=3 trellis=0 flags2=+bpyramid-mixed_refs+wpred-dct8x8+fastpskip",
       ""},
      {"libx264-slowfirstpass",
       "subq=6 b_strategy=2 refs=1 directpred=3 trellis=0 flags2=+wpred+dct8x8+fastpskip", ""},
      {"libx264-superfast",
       "partitions=+parti8x8+parti4x4-partp8x8-partb8x8 me_method=dia subq=1 refs=1 trellis=0 "
       "flags2=+bpyramid-mixed_refs+wpred+dct8x8+fastpskip-mbtree wpredp=0",
       ""},
      {"libx264-superfast_firstpass",
       "partitions=-parti8x8-parti4x4-partp8x8-partb8x8 me_method=dia subq=1 refs=1 trellis=0 "
       "flags2=+bpyramid-mixed_refs+wpred-dct8x8+fastpskip-mbtree wpredp=0",
       ""},
      {"libx264-ultrafast",
       "coder=0 flags=-loop partitions=-parti8x8-parti4x4-partp8x8-partb8x8 me_method=dia "
       "subq=0 sc_threshold=0 b_strategy=0 bf=0 refs=1 trellis=0 "
       "flags2=-bpyramid-mixed_refs-wpred-dct8x8+fastpskip-mbtree wpredp=0",
       ""},
      {"libx264-ultrafast_firstpass",
       "coder=0 flags=-loop partitions=-parti8x8-parti4x4-partp8x8-partb8x8 me_method=dia "
       "subq=0 sc_threshold=0 b_strategy=0 bf=0 refs=1 trellis=0 "
       "flags2=-bpyramid-mixed_refs-wpred-dct8x8+fastpskip-mbtree wpredp=0",
       ""},
      {"libx264-veryfast",
       "subq=2 refs=1 trellis=0 flags2=+bpyramid-mixed_refs+wpred+dct8x8+fastpskip-mbtree "
       "wpredp=0",
       ""},
      {"libx264-veryfast_firstpass",
       "partitions=-parti8x8-parti4x4-partp8x8-partb8x8 me_method=dia subq=2 refs=1 trellis=0 "
       "flags2=+bpyramid-mixed_refs+wpred-dct8x8+fastpskip-mbtree wpredp=0",
       ""},
      {"libx264-veryslow",
       "partitions=+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8 me_method=umh subq=10 "
       "me_range=24 b_strategy=2 bf=8 refs=16 directpred=3 trellis=2 "
       "flags2=+bpyramid+mixed_refs+wpred+dct8x8+fastpskip",
       ""},
      {"libx264-veryslow_firstpass",
       "partitions=-parti8x8-parti4x4-partp8x8-partb8x8 me_method=dia subq=2 me_range=24 "
       "b_strategy=2 bf=8 refs=1 directpred=3 trellis=0 "
       "flags2=+bpyramid-mixed_refs+wpred-dct8x8+fastpskip",
       ""},
  };
  return table;
}

// Splits on whitespace, then splits each token at its first '='. For example, "a=b=c" gives ("a",
// "b=c"). A token with no '=' gets an empty value. Duplicate keys are kept in order.
TLines SplitLines(const std::string& text) {
  TLines lines;
  std::istringstream in(text);
  std::string item;
  while (in >> item) {
    const auto eq = item.find('=');
    lines.emplace_back(item.substr(0, eq), eq == std::string::npos ? "" : item.substr(eq + 1));
  }
  return lines;
}

// Lines are joined with line feeds and no trailing one, so an empty list gives an empty string. A
// pair with an empty value is written as "key=".
std::string JoinLines(const TLines& lines) {
  std::string text;
  for (const auto& [key, value] : lines) {
    if (!text.empty()) text += '\n';
    text += key + "=" + value;
  }
  return text;
}

// For example, lossless_ultrafast: cqp=0 is set aside, and Without removes bf, refs, trellis and
// wpredp. No wpredp is left, so cqp=0 goes last. For lossless_fast, wpredp stays (changed to 0),
// so cqp=0 lands just before it.
std::string DerivedContent(const TDerivedPreset& d) {
  TLines lines = SplitLines(kDefault);
  std::string cqp;
  for (const auto& [key, value] : SplitLines(d.Changes)) {
    // kDefault has no cqp key, so the in-place replacement below would lose it. It is therefore
    // kept apart and inserted afterwards.
    if (key == "cqp") {
      cqp = value;
      continue;
    }
    // Every line carrying the key is overwritten, and a key missing from the default list is
    // silently ignored. When Changes repeats a key, its last value wins.
    for (auto& line : lines)
      if (line.first == key) line.second = value;
  }
  TLines kept;
  std::istringstream without(d.Without);
  // The istream_iterator pair reads Without word by word into the list of keys to drop.
  std::vector<std::string> dropped{std::istream_iterator<std::string>(without), {}};
  for (const auto& line : lines) {
    bool drop = false;
    for (const auto& w : dropped) drop = drop || line.first == w;
    if (!drop) kept.push_back(line);
  }
  // A cqp written with an empty value ("cqp=") is treated the same as no cqp at all.
  if (!cqp.empty()) {
    auto at = kept.end();
    // The last wpredp line found is used; when there is none, the insert point stays at end() and
    // cqp is appended.
    for (auto it = kept.begin(); it != kept.end(); ++it)
      if (it->first == "wpredp") at = it;
    kept.insert(at, {"cqp", cqp});
  }
  return JoinLines(kept);
}

// Full presets also go through SplitLines and JoinLines, which turns their spaces into line feeds.
// The sort compares bytes, so "libx264-fast_firstpass" comes before "libx264-faster", because '_'
// sorts below 'e'.
std::vector<TOptionsPreset> BuildTable() {
  std::vector<TOptionsPreset> table;
  for (const TDerivedPreset& d : Derived()) table.push_back({d.Name, DerivedContent(d)});
  for (const TFullPreset& f : kFull) table.push_back({f.Name, JoinLines(SplitLines(f.Lines))});
  std::sort(table.begin(), table.end(),
            [](const TOptionsPreset& a, const TOptionsPreset& b) { return a.Name < b.Name; });
  return table;
}

}  // namespace

const std::vector<TOptionsPreset>& BuiltinPresets() {
  // Function-local static initialisation happens once, even with several threads. The returned
  // reference and the pointers taken from it stay valid for the rest of the program.
  static const std::vector<TOptionsPreset> table = BuildTable();
  return table;
}

// A linear scan with an exact comparison against the lower-cased query. It returns a pointer into
// the static table, or nullptr when no name matches.
const TOptionsPreset* FindBuiltinPreset(const std::string& name) {
  const std::string wanted = LowerText(name);
  for (const TOptionsPreset& p : BuiltinPresets())
    if (p.Name == wanted) return &p;
  return nullptr;
}

}  // namespace qv
