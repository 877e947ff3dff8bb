// ApplyPreset: the built-in table, name resolution, preset files and their failure texts.
#include <fstream>

#include "EngineFixture.h"
#include "TestSupport.h"
#include "engine/options/BuiltinPresets.h"

namespace qv::test {
namespace {

// Binary mode keeps "\r" bytes as written, so the files can carry CR and CRLF line ends.
std::string WriteFile(const std::string& dir, const std::string& name, const std::string& text) {
  const std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string ValueOf(const TOptionsPreset& p, const std::string& key) {
  // Wrapping the content in newlines lets the first and last lines match the same "\nkey="
  // pattern. start skips that "\n" and the "=": for key "g" found at position at, the value starts
  // at at+3 and runs to the next newline.
  const std::string text = "\n" + p.Content + "\n";
  const auto at = text.find("\n" + key + "=");
  if (at == std::string::npos) return "<absent>";
  const auto start = at + key.size() + 2;
  return text.substr(start, text.find('\n', start) - start);
}

TEST(BuiltinPresets, TableOrderAndDerivation) {
  const auto& table = BuiltinPresets();
  // The table holds 36 presets in a fixed order, checked at both ends and at index 6.
  ASSERT_EQ(table.size(), 36u);
  EXPECT_EQ(table.front().Name, "libx264-baseline");
  EXPECT_EQ(table[6].Name, "libx264-fastfirstpass");
  EXPECT_EQ(table.back().Name, "libx264-veryslow_firstpass");
  EXPECT_EQ(
      FindBuiltinPreset("libx264-default")->Content,
      "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\n"
      "me_method=hex\nsubq=7\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\ni_qfactor=0.71\n"
      "b_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=3\ndirectpred=1\ntrellis=1\n"
      "flags2=+mixed_refs+wpred+dct8x8+fastpskip\nwpredp=2");
  // Lookup ignores case, and the main preset holds a single line.
  EXPECT_EQ(FindBuiltinPreset("LIBX264-Main")->Content, "flags2=-dct8x8");

  // The lossless_fast preset drops bf, refs and trellis, has its cqp line right before wpredp=0,
  // and keeps coder 0. lossless_ultrafast drops wpredp and ends with cqp=0.
  const TOptionsPreset& fast = *FindBuiltinPreset("libx264-lossless_fast");
  for (const char* gone : {"bf", "refs", "trellis"})
    EXPECT_EQ(ValueOf(fast, gone), "<absent>") << gone;
  EXPECT_NE(fast.Content.find("\ncqp=0\nwpredp=0"), std::string::npos) << fast.Content;
  EXPECT_EQ(ValueOf(fast, "coder"), "0");
  const TOptionsPreset& ultra = *FindBuiltinPreset("libx264-lossless_ultrafast");
  EXPECT_EQ(ValueOf(ultra, "wpredp"), "<absent>");
  EXPECT_EQ(ultra.Content.substr(ultra.Content.size() - 6), "\ncqp=0");
  EXPECT_EQ(ValueOf(*FindBuiltinPreset("libx264-faster"), "wpredp"), "1");
}

TEST_F(EngineTest, VpreDefaultWithLibx264PendingAppliesTheBuiltIn) {
  job->ParseOption("vcodec", "libx264");
  // With libx264 pending, "default" resolves to the libx264 built-in. g reaches the video holder,
  // while the legacy directpred comes back as libx264's private "direct-pred".
  job->ParseOption("vpre", "default");
  std::int64_t g = 0;
  lib::av_opt_get_int(job->Holders()->Codec(htVideo), "g", 0, &g);
  EXPECT_EQ(g, 250);
  const AVDictionary* kept = job->Holders()->PrivateOptions("libx264");
  ASSERT_NE(kept, nullptr);
  EXPECT_STREQ(lib::av_dict_get(kept, "direct-pred", nullptr, 0)->value, "1");
}

TEST_F(EngineTest, BuiltInPresetWorksWithoutAPendingCodec) {
  // A full built-in name works with no codec pending and still keeps libx264 private options.
  EXPECT_EQ(FailureOf([&] { job->ApplyPreset("vpre", "libx264-hq"); }), "");
  EXPECT_NE(job->Holders()->PrivateOptions("libx264"), nullptr);
}

TEST_F(EngineTest, MissingPresetIsNamed) {
  job->ParseOption("vcodec", "libx264");
  EXPECT_EQ(FailureOf([&] { job->ApplyPreset("vpre", "nonexistent"); }),
            "Preset \"nonexistent\" not found");
  // fpre never looks in the built-in table.
  EXPECT_EQ(FailureOf([&] { job->ApplyPreset("fpre", "libx264-default"); }),
            "Preset \"libx264-default\" not found");
  // An empty preset name does nothing and fails nothing.
  EXPECT_EQ(FailureOf([&] { job->ApplyPreset("vpre", ""); }), "");
}

TEST_F(EngineTest, PresetFiles) {
  const std::string dir = ScratchDir();
  // Leading spaces, CRLF, a blank line, a lone CR as line end and the mixed-case key "ACodec" are
  // all accepted.
  const std::string good = WriteFile(dir, "good.ffpreset", "  g=12\r\n\r\nACodec=mp2\rbf=2\n");
  job->ApplyPreset("fpre", good);
  std::int64_t g = 0, bf = 0;
  lib::av_opt_get_int(job->Holders()->Codec(htVideo), "g", 0, &g);
  lib::av_opt_get_int(job->Holders()->Codec(htVideo), "bf", 0, &bf);
  EXPECT_EQ(g, 12);
  EXPECT_EQ(bf, 2);
  EXPECT_EQ(job->Pending().AudioCodecName, "mp2");

  const std::string comment = WriteFile(dir, "comment.ffpreset", "# my preset\ng=12\n");
  // The failure text starts with the file path and quotes the offending line. "#" lines are not
  // treated as comments, and an empty value is refused.
  EXPECT_EQ(FailureOf([&] { job->ApplyPreset("fpre", comment); }),
            comment + ": Invalid syntax: \"# my preset\"");
  const std::string empty = WriteFile(dir, "empty.ffpreset", "g=\n");
  EXPECT_EQ(FailureOf([&] { job->ApplyPreset("vpre", empty); }),
            empty + ": Invalid syntax: \"g=\"");
  const std::string bad = WriteFile(dir, "bad.ffpreset", "g=12\nno_such = 3\n");
  EXPECT_EQ(FailureOf([&] { job->ApplyPreset("apre", bad); }),
            bad + ": Invalid option or argument: \"no_such = 3\", parsed as \"no_such \" = \" 3\"");
}

}  // namespace
}  // namespace qv::test
