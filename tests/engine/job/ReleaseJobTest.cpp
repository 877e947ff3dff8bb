// ReleaseJob with real output files, as the run start leaves them.
#include <filesystem>
#include <fstream>

#include "EngineFixture.h"
#include "TestSupport.h"
#include "runtime/LibraryIO.h"

namespace qv::test {
namespace {

class JobWithOutputs : public TCustomFFmpeg {
 public:
  JobWithOutputs() : TCustomFFmpeg(4) {}

  // An output slot with a muxer context and its opened file, nothing written yet; or, not
  // opened, a slot of a task that never ran.
  void AddOutput(const std::string& file, bool opened = true) {
    AVFormatContext* raw = nullptr;
    ASSERT_GE(lib::avformat_alloc_output_context2(&raw, nullptr, "avi", file.c_str()), 0);
    FormatContextPtr ctx(raw);
    if (opened) {
      ASSERT_GE(LibraryOpenIO(&ctx->pb, file, AVIO_FLAG_WRITE, nullptr, nullptr), 0);
    }
    TOutputSlot& slot = outputFiles_[outputCount_++];
    slot.Context = ctx.get();
    slot.Owned = std::move(ctx);
    slot.FileName = file;
    slot.NeedsFile = true;
    slot.Opened = opened;
  }
  // Join mode: a further slot sharing the first slot's context.
  void AddJoinedSlot() {
    joinMode_ = true;
    outputFiles_[outputCount_].Context = outputFiles_[0].Context;
    outputFiles_[outputCount_].FileName = outputFiles_[0].FileName;
    ++outputCount_;
  }
};

TEST_F(EngineTest, ReleaseJobDeletesOnlyEmptyOutputs) {
  const std::string dir = ScratchDir();
  JobWithOutputs outputs;
  outputs.ResetOptions();
  outputs.AddOutput(dir + "/empty.avi");
  outputs.AddOutput(dir + "/written.avi");
  std::ofstream(dir + "/written.avi", std::ios::binary | std::ios::app) << "RIFF";
  // Someone's empty file that a task never got to write is theirs.
  std::ofstream(dir + "/never.avi");
  outputs.AddOutput(dir + "/never.avi", false);
  ASSERT_EQ(outputs.OutputCount(), 3);
  outputs.ReleaseJob();
  EXPECT_EQ(outputs.OutputCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir + "/empty.avi"));
  EXPECT_EQ(std::filesystem::file_size(dir + "/written.avi"), 4u);
  EXPECT_TRUE(std::filesystem::exists(dir + "/never.avi"));
}

TEST_F(EngineTest, JoinedSlotsAreFreedOnce) {
  const std::string dir = ScratchDir();
  JobWithOutputs outputs;
  outputs.ResetOptions();
  outputs.AddOutput(dir + "/joined.avi");
  outputs.AddJoinedSlot();
  outputs.AddJoinedSlot();
  outputs.ReleaseJob();  // a double free would stop the sanitizer build here
  EXPECT_EQ(outputs.OutputCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir + "/joined.avi"));
}

TEST_F(EngineTest, StartWithAnOutputButNoInput) {
  const std::string dir = ScratchDir();
  JobWithOutputs outputs;
  outputs.ResetOptions();
  outputs.AddOutput(dir + "/out.avi");
  bool terminated = false;
  outputs.DoTerminate = [&](TCustomFFmpeg*) { terminated = true; };
  EXPECT_EQ(outputs.Start(false), nullptr);
  EXPECT_EQ(outputs.ErrorMessage(), "At least one input file must be specified");
  EXPECT_TRUE(terminated);
  EXPECT_EQ(outputs.OutputCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir + "/out.avi"));
}

}  // namespace
}  // namespace qv::test
