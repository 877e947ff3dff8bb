// Every built-in preset opens a real libx264 encoder with nothing refused, and x264's own
// settings string shows what the preset asks for.
#include <map>

#include "EngineFixture.h"
#include "engine/options/BuiltinPresets.h"

namespace qv::test {
namespace {

// Fixture parameterised by a preset name; the instantiation below runs the test once for each name
// that BuiltinPresets gives.
class X264PresetTest : public EngineTest, public ::testing::WithParamInterface<std::string> {};

// Settings each listed preset must show (space-separated x264 settings).
const std::map<std::string, std::vector<std::string>>& Expected() {
  // Function-local static, built on the first call. Presets missing from this table are only
  // checked for applying without a throw and for their levels.
  static const std::map<std::string, std::vector<std::string>> table = {
      {"libx264-default",
       {"cabac=1",    "ref=3",        "deblock=1:0:0", "analyse=0x3:0x113", "me=hex",
        "subme=7",    "mixed_ref=1",  "me_range=16",   "chroma_me=1",       "trellis=1",
        "8x8dct=1",   "fast_pskip=1", "bframes=3",     "b_adapt=1",         "direct=1",
        "weightb=1",  "weightp=2",    "keyint=250",    "keyint_min=25",     "scenecut=40",
        "qcomp=0.60", "qpmin=10",     "qpmax=51",      "qpstep=4",          "ip_ratio=1.41"}},
      {"libx264-baseline", {"cabac=0", "bframes=0", "8x8dct=0", "weightp=0", "ref=3", "me=hex"}},
      {"libx264-main", {"cabac=1", "8x8dct=0", "bframes=3", "weightp=2"}},
      {"libx264-ipod320",
       {"cabac=0", "bframes=0", "8x8dct=0", "weightp=0", "vbv_maxrate=768", "vbv_bufsize=3000"}},
      {"libx264-ipod640",
       {"cabac=0", "ref=1", "bframes=0", "8x8dct=0", "weightp=0", "vbv_maxrate=10000",
        "vbv_bufsize=10000"}},
      {"libx264-max",
       {"analyse=0x3:0x133", "me=tesa", "subme=10", "me_range=24", "ref=16", "trellis=2",
        "b_adapt=2", "direct=3", "fast_pskip=0", "mixed_ref=1", "weightb=1"}},
      {"libx264-ultrafast",
       {"cabac=0", "deblock=0:0:0", "me=dia", "subme=0", "ref=1", "trellis=0", "bframes=0",
        "mbtree=0", "8x8dct=0", "mixed_ref=0", "weightp=0", "scenecut=0"}},
      {"libx264-lossless_fast",
       {"rc=cqp", "qp=0", "cabac=0", "subme=3", "weightp=0", "analyse=0x1:0x11"}},
      {"libx264-veryslow",
       {"analyse=0x3:0x133", "me=umh", "subme=10", "me_range=24", "ref=16", "bframes=8",
        "b_pyramid=2", "trellis=2", "direct=3", "b_adapt=2"}},
  };
  return table;
}

TEST_P(X264PresetTest, OpensLibx264WithTheIntendedSettings) {
  job->SetVideoCodec("libx264");
  // ASSERT stops the case here if the preset is refused, so no settings are read from an encoder
  // that lacks it.
  ASSERT_NO_THROW(job->ApplyPreset("vpre", GetParam()));
  // Starts at -1 so that a level X264Settings never writes fails the ipod checks below.
  int level = -1;
  // The padding lets each expected entry be found as a whole space-separated token. For example, "
  // ref=1 " does not match inside " mixed_ref=1 ".
  const std::string settings = " " + X264Settings(*job, &level) + " ";
  if (GetParam() == "libx264-ipod320") {
    EXPECT_EQ(level, 13);
  }
  if (GetParam() == "libx264-ipod640") {
    EXPECT_EQ(level, 30);
  }
  const auto it = Expected().find(GetParam());
  // Names not listed in Expected end the test here, once the preset has applied and any level
  // check has run.
  if (it == Expected().end()) return;
  for (const std::string& s : it->second)
    EXPECT_NE(settings.find(" " + s + " "), std::string::npos) << s << " in" << settings;
}

std::vector<std::string> PresetNames() {
  std::vector<std::string> names;
  for (const TOptionsPreset& p : BuiltinPresets()) names.push_back(p.Name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, X264PresetTest, ::testing::ValuesIn(PresetNames()),
                         [](const auto& param) {
                           // Drops the first 8 characters, the length of "libx264-", so
                           // "libx264-lossless_fast" becomes "lossless_fast". Test names accept
                           // only letters, digits and underscores, hence the '-' replacement.
                           // Names must also stay distinct after this change.
                           std::string n = param.param.substr(8);
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
}  // namespace qv::test
