// The legacy keys and values of the built-in presets translated for FFmpeg 5.1.
#include <gtest/gtest.h>

#include "engine/options/LegacyVocabulary.h"

namespace qv {
namespace {

// One row holds a legacy key and value, the encoder pending at the time (empty for none), and the
// exact pairs the translation must produce.
struct TCase {
  const char* Name;
  const char* Value;
  const char* Encoder;
  TOptionPairs Expected;
};

// With libx264 the legacy flag strings split into that encoder's private switches: "+wpred"
// becomes "weightb=1" and "-dct8x8" becomes "8x8dct=0". A flag with no new home, such as "+fast"
// with no encoder, stays in a shortened "flags2". "+loop" for libx264 yields no pair at all. Only
// enabled partitions are joined with commas, and none enabled gives "none".
TEST(LegacyVocabulary, Translations) {
  const TCase cases[] = {
      {"flags2",
       "+mixed_refs+wpred-dct8x8+fastpskip",
       "libx264",
       {{"mixed-refs", "1"}, {"weightb", "1"}, {"8x8dct", "0"}, {"fast-pskip", "1"}}},
      {"flags2", "+bpyramid-mbtree", "libx264", {{"b-pyramid", "normal"}, {"mbtree", "0"}}},
      {"flags2", "-bpyramid", "libx264", {{"b-pyramid", "none"}}},
      {"flags2", "+fast+dct8x8", "", {{"flags2", "+fast"}, {"8x8dct", "1"}}},
      {"flags", "+loop", "libx264", {}},
      {"flags", "-loop", "libx264", {{"deblock", "false"}}},
      {"flags", "+loop", "mpeg4", {{"flags", "+loop"}}},
      {"flags", "qscale", "mpeg4", {{"flags", "qscale"}}},
      {"flags", "+scan_offset", "mpeg2video", {{"scan_offset", "1"}}},
      {"partitions",
       "+parti8x8+parti4x4+partp8x8+partb8x8",
       "libx264",
       {{"partitions", "i8x8,i4x4,p8x8,b8x8"}}},
      {"partitions",
       "-parti8x8+parti4x4+partp8x8-partp4x4-partb8x8",
       "libx264",
       {{"partitions", "i4x4,p8x8"}}},
      {"partitions", "-parti8x8-parti4x4-partp8x8-partb8x8", "libx264", {{"partitions", "none"}}},
      {"partitions", "all", "libx264", {{"partitions", "all"}}},
      {"me_method", "epzs", "libx264", {{"me_method", "dia"}}},
      {"me_method", "full", "libx264", {{"me_method", "esa"}}},
      {"me_method", "umh", "libx264", {{"me_method", "umh"}}},
      {"directpred", "3", "libx264", {{"direct-pred", "3"}}},
      {"cqp", "0", "libx264", {{"qp", "0"}}},
      {"wpredp", "2", "libx264", {{"wpredp", "2"}}},
      {"g", "250", "libx264", {{"g", "250"}}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TranslateLegacyOption(c.Name, c.Value, c.Encoder), c.Expected)
        << c.Name << "=" << c.Value;
}

TEST(LegacyVocabulary, CodecNames) {
  // Only a renamed codec changes; other names pass through unchanged.
  EXPECT_EQ(CurrentCodecName("libfaac"), "aac");
  EXPECT_EQ(CurrentCodecName("libx264"), "libx264");
}

}  // namespace
}  // namespace qv
