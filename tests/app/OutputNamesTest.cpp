// Output names and the existing-file policies, against real files in a scratch folder.
#include <gtest/gtest.h>

#include <fstream>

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

}  // namespace
}  // namespace qv::app
