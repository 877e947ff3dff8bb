// Output names and the existing-file policies, against real files in a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "TestSupport.h"
#include "app/model/OutputNames.h"

namespace qv::app {
namespace {

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

TEST(OutputNames, NewNamePolicyCountsUp) {
  const std::string dir = test::ScratchDir();
  const std::string clip = dir + "/clip.avi";
  EXPECT_EQ(ApplyExistingFilePolicy(clip, ExistingFilePolicy::NewName), clip);
  Touch(clip);
  EXPECT_EQ(ApplyExistingFilePolicy(clip, ExistingFilePolicy::NewName), dir + "/clip(New_1).avi");
  Touch(dir + "/clip(New_1).avi");
  EXPECT_EQ(ApplyExistingFilePolicy(clip, ExistingFilePolicy::NewName), dir + "/clip(New_2).avi");
  EXPECT_EQ(ApplyExistingFilePolicy(clip, ExistingFilePolicy::Overwrite), clip);

  Touch(dir + "/noext");
  EXPECT_EQ(ApplyExistingFilePolicy(dir + "/noext", ExistingFilePolicy::NewName),
            dir + "/noext(New_1)");
  Touch(dir + "/a.psp.mp4");
  EXPECT_EQ(ApplyExistingFilePolicy(dir + "/a.psp.mp4", ExistingFilePolicy::NewName),
            dir + "/a.psp(New_1).mp4");
}

TEST(OutputNames, CandidatesOfSingleAndMultiAdds) {
  ConversionSettings settings;
  settings.OutputFolder = "/out";
  settings.SourceFile = "/in/second.rmvb";
  settings.OutputFile = "/out/first_PAL.mpg";
  EXPECT_EQ(CandidateOutputName(settings, AddKind::SingleFile), "/out/first_PAL.mpg");
  EXPECT_EQ(CandidateOutputName(settings, AddKind::MultiFile), "/out/second.mpg");

  const std::string dir = test::ScratchDir();
  settings.OutputFolder = dir;
  settings.OutputFile = dir + "/x.mp4";
  Touch(dir + "/second.mp4");
  EXPECT_EQ(ChooseOutputName(settings, AddKind::MultiFile, ExistingFilePolicy::NewName),
            dir + "/second(New_1).mp4");
  EXPECT_EQ(ChooseOutputName(settings, AddKind::SingleFile, ExistingFilePolicy::NewName),
            dir + "/x.mp4");
}

TEST(OutputNames, RebuiltAtTheStartOfARun) {
  const std::string dir = test::ScratchDir();
  // clip.avi was deleted since the add: the plain name is free again.
  EXPECT_EQ(RebuildOutputName("/old/clip(New_1).avi", dir, ExistingFilePolicy::NewName),
            dir + "/clip.avi");
  Touch(dir + "/clip.avi");
  EXPECT_EQ(RebuildOutputName("/old/clip(New_3).avi", dir, ExistingFilePolicy::NewName),
            dir + "/clip(New_1).avi");
  EXPECT_EQ(RebuildOutputName("/old/clip(New_3).avi", dir, ExistingFilePolicy::Overwrite),
            dir + "/clip.avi");
  // A name without the marker is used as it is, even when the file exists.
  EXPECT_EQ(RebuildOutputName("/old/clip.avi", dir, ExistingFilePolicy::NewName),
            dir + "/clip.avi");
}

// An output never replaces an input, whatever the policy and however the name reaches it.
TEST(OutputNames, NeverOverAnInput) {
  namespace fs = std::filesystem;
  const std::string dir = test::ScratchDir();
  fs::create_directories(dir + "/in");
  fs::create_directories(dir + "/out");
  Touch(dir + "/in/clip.mp4");
  Touch(dir + "/in/x.avi");
  fs::create_symlink(dir + "/in/clip.mp4", dir + "/out/link.mp4");
  fs::create_hard_link(dir + "/in/clip.mp4", dir + "/out/hard.mp4");
  const OutputNameGuard guard({dir + "/in/clip.mp4", dir + "/in/x.avi"});
  const struct {
    const char* Name;
    std::string Candidate, Expected;
  } cases[] = {
      {"the same name", dir + "/in/clip.mp4", dir + "/in/clip(New_1).mp4"},
      {"through ../", dir + "/out/../in/clip.mp4", dir + "/out/../in/clip(New_1).mp4"},
      {"a symbolic link", dir + "/out/link.mp4", dir + "/out/link(New_1).mp4"},
      {"a hard link", dir + "/out/hard.mp4", dir + "/out/hard(New_1).mp4"},
      {"another input of the run", dir + "/in/x.avi", dir + "/in/x(New_1).avi"},
      {"no input", dir + "/out/other.mp4", dir + "/out/other.mp4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ApplyExistingFilePolicy(c.Candidate, ExistingFilePolicy::Overwrite, guard),
              c.Expected)
        << c.Name;
    EXPECT_EQ(ApplyExistingFilePolicy(c.Candidate, ExistingFilePolicy::NewName, guard), c.Expected)
        << c.Name;
  }
  // A stored name rebuilt at the start of a run, too.
  EXPECT_EQ(RebuildOutputName("/old/clip.mp4", dir + "/in", ExistingFilePolicy::Overwrite, guard),
            dir + "/in/clip(New_1).mp4");
  // Names given to earlier tasks of the run are taken.
  OutputNameGuard run({dir + "/in/clip.mp4"});
  run.Take(dir + "/out/a.mp4");
  EXPECT_EQ(ApplyExistingFilePolicy(dir + "/out/./a.mp4", ExistingFilePolicy::Overwrite, run),
            dir + "/out/./a(New_1).mp4");
}

TEST(OutputNames, ANulInTheNameIsRefusedAtOnce) {
  // Cut at the NUL, the name is the folder, which always exists: the search never ended.
  const std::string dir = test::ScratchDir();
  EXPECT_THROW(ApplyExistingFilePolicy(dir + std::string("/a\0b", 4) + "/clip.mp4",
                                       ExistingFilePolicy::NewName),
               std::invalid_argument);
}

}  // namespace
}  // namespace qv::app
