// Runs through the main window: concurrency, pause and resume, stop, a source of unknown
// duration, names looked at again at the start, the all-done actions and closing the window
// during a run. Every output is checked with ffprobe.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>

#include "MainWindowFixture.h"
#include "TestSupport.h"
#include "app/windows/FileListModel.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

class RunTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // For each row in the changed range, records a (row, state) pair only the first time that pair
    // appears. Repeated progress updates inside one state add nothing, so an index in events_
    // orders state changes across rows.
    QObject::connect(&Window().FileList(), &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex& from, const QModelIndex& to) {
                       for (int row = from.row(); row <= to.row(); ++row) {
                         const QString state = Window().FileList().Row(row).State;
                         // The check against the last entry avoids the linear search for the
                         // common case of a row reporting the state it already has. The find that
                         // follows keeps later repeats of an older pair out.
                         if (events_.empty() || events_.back() != std::make_pair(row, state)) {
                           if (std::find(events_.begin(), events_.end(),
                                         std::make_pair(row, state)) == events_.end())
                             events_.emplace_back(row, state);
                         }
                       }
                     });
  }
  // Gives each row its own source name in the scratch folder from one fixture, so the outputs
  // differ, for example a.mp4 gives a.avi. An existing copy is overwritten, so a test can run
  // again.
  std::string Copy(const std::string& fixture, const std::string& name) {
    const std::string to = ScratchFolder() + "/" + name;
    fs::copy_file(MediaPath(fixture), to, fs::copy_options::overwrite_existing);
    return to;
  }
  // The moment (index in events_) the row first showed the state; -1 never.
  int When(int row, const QString& state) {
    // Pairs are never stored twice, so the first match is the only one. Comparing two results
    // orders events: row 1 entering "转换中..." at index 4 after row 0 reached "完成" at index 3 means
    // they ran one after another.
    for (std::size_t i = 0; i < events_.size(); ++i) {
      if (events_[i] == std::make_pair(row, state)) return static_cast<int>(i);
    }
    return -1;
  }
  bool RowIs(int row, const char* state) {
    return Window().FileList().Row(row).State == QString::fromUtf8(state);
  }
  void ExpectConverted(const std::string& name, double seconds) {
    // The output is looked for in OutputDir, not beside the source. The ASSERT returns only from
    // this helper, so the calling test carries on to its next check.
    const std::string file = OutputDir() + "/" + name;
    ASSERT_TRUE(fs::exists(file)) << file;
    // A tolerance of 0.3 s allows for container rounding of the probed duration.
    EXPECT_NEAR(ProbedDuration(file), seconds, 0.3) << file;
    EXPECT_EQ(ProbeEntry(file, "stream=codec_name", "v:0"), "mpeg4") << file;
  }
  // Decodes the whole file: a stopped conversion still leaves a playable file.
  static bool Decodes(const std::string& file) {
    int status = -1;
    // ffmpeg decodes every frame into the null muxer, and -xerror makes it exit non-zero at the
    // first decode error. Only a zero exit counts as decodable; status starts at -1 so the result
    // is false unless a zero status is reported.
    RunCommand("ffmpeg -nostdin -v error -xerror -i '" + file + "' -f null - 2>&1", &status);
    return status == 0;
  }
  // The ordered first appearances of (row, state) pairs since SetUp or the last clear.
  std::vector<std::pair<int, QString>> events_;
};

TEST_F(RunTest, ThreeRowsOneAfterAnotherThenAllAtOnce) {
  QStringList files;
  for (const char* name : {"a", "b", "c"})
    files << QString::fromStdString(Copy("long.mp4", std::string(name) + ".mp4"));
  AddThroughDialog(files, true);
  ASSERT_EQ(Window().FileList().Count(), 3);
  Click("btnStart");
  // While running, cbExisting is locked, but cbAfterAll and Button20 stay usable.
  EXPECT_EQ(Now(), (Controls{false, false, false, false, false, false, true, true, false}));
  EXPECT_FALSE(Enabled("cbExisting"));
  EXPECT_TRUE(Enabled("cbAfterAll"));
  EXPECT_TRUE(Enabled("Button20"));
  ASSERT_TRUE(WaitRunEnd());
  for (int row = 0; row < 3; ++row) {
    EXPECT_TRUE(RowIs(row, "完成")) << row;
    EXPECT_EQ(Window().FileList().Row(row).Progress, 100);
    ASSERT_GE(When(row, "转换中..."), 0) << row;
    if (row > 0) {
      // With the default concurrency, row n starts converting only after row n-1 is done.
      EXPECT_GT(When(row, "转换中..."), When(row - 1, "完成")) << "one file at a time";
    }
  }
  EXPECT_TRUE(Cell(0, 4).endsWith("   (秒)"));
  for (const char* name : {"a.avi", "b.avi", "c.avi"}) ExpectConverted(name, 20.0);
  EXPECT_EQ(Now(), (Controls{true, true, true, true, true, true, false, false, true}));
  EXPECT_EQ(Window().Encorix1().TaskCount(), 0);
  // The after-all action opened the output folder exactly once.
  EXPECT_EQ(desktop_.opened, std::vector<std::string>{OutputDir()});

  // "10个文件": all three start before any is done. The stored names have no "(New_", so the
  // files of the first run are written again.
  SetCombo("cbConcurrency", 9);
  // Index 9 of cbConcurrency is the "10个文件" entry named above.
  Click("btnStart");
  // Clearing is needed because the first run's pairs, such as (0, "完成"), would otherwise be found
  // by When and hide the second run's events. Events emitted inside the click are dropped too.
  events_.clear();  // from "准备" on
  ASSERT_TRUE(WaitRunEnd());
  // The large sentinel lets std::min find the earliest done event. If any row never reports "完成",
  // When gives -1, firstDone becomes -1 and every EXPECT_LT below fails.
  int firstDone = 1 << 30;
  for (int row = 0; row < 3; ++row) firstDone = std::min(firstDone, When(row, "完成"));
  for (int row = 0; row < 3; ++row) {
    ASSERT_GE(When(row, "转换中..."), 0) << row;
    // For example, starts at indexes 1, 2 and 3 with the first done event at 4.
    EXPECT_LT(When(row, "转换中..."), firstDone) << "together";
  }
  for (const char* name : {"a.avi", "b.avi", "c.avi"}) ExpectConverted(name, 20.0);
}

TEST_F(RunTest, PauseHoldsTheRowsAndResumeFinishes) {
  AddThroughDialog({QString::fromStdString(MediaPath("long.mp4"))}, false);
  Click("btnStart");
  // Polling until the row is converting makes the pause hit a live task, not a queued one.
  ASSERT_TRUE(WaitFor([&] { return RowIs(0, "转换中..."); }));
  Click("btnPause");
  EXPECT_TRUE(RowIs(0, "暂停"));
  EXPECT_TRUE(Window().Controller().Paused());
  EXPECT_EQ(Now(), (Controls{false, false, false, false, false, true, false, true, false}));
  // The time cell is sampled so that 1.5 s later an unchanged text shows the task really stopped.
  const QString time = Cell(0, 4);
  QTest::qWait(1500);
  EXPECT_TRUE(RowIs(0, "暂停"));
  EXPECT_EQ(Cell(0, 4), time) << "no progress while paused";
  // While paused, btnStart acts as resume rather than starting a new run.
  Click("btnStart");  // resumes
  EXPECT_EQ(Now(), (Controls{false, false, false, false, false, false, true, true, false}));
  ASSERT_TRUE(WaitRunEnd());
  EXPECT_GT(When(0, "转换中..."), -1);
  EXPECT_TRUE(RowIs(0, "完成"));
  ExpectConverted("long.avi", 20.0);
}

TEST_F(RunTest, StopWithOneConvertingAndTwoWaiting) {
  QStringList files;
  for (const char* name : {"a", "b", "c"})
    files << QString::fromStdString(Copy("long.mp4", std::string(name) + ".mp4"));
  AddThroughDialog(files, true);
  Click("btnStart");
  ASSERT_TRUE(WaitFor([&] { return RowIs(0, "转换中..."); }));
  // The queued reply answers the confirmation box that btnStop opens. Cancel must leave the run
  // and the stop button as they were.
  AnswerNextBox(QMessageBox::Cancel);
  Click("btnStop");
  EXPECT_TRUE(Window().Controller().Running()) << "Cancel changes nothing";
  EXPECT_TRUE(Enabled("btnStop"));
  AnswerNextBox(QMessageBox::Ok);
  Click("btnStop");
  // One box per stop click: index 0 was cancelled, index 1 confirmed.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1].title, "提示信息");
  EXPECT_EQ(Boxes()[1].text, "您确实要终止目前的转换工作吗？");
  EXPECT_EQ(Boxes()[1].icon, QMessageBox::Information);
  ASSERT_TRUE(WaitRunEnd());
  // Only the converting row becomes "停止"; rows still waiting keep "准备" and never produce a file.
  EXPECT_TRUE(RowIs(0, "停止"));
  EXPECT_TRUE(RowIs(1, "准备"));
  EXPECT_TRUE(RowIs(2, "准备"));
  EXPECT_TRUE(Window().Controller().UserStopped());
  // The dialog's list comes in name order; the last file is added first.
  const std::string stopped = OutputDir() + "/c.avi";
  ASSERT_TRUE(fs::exists(stopped));
  // A partial output between 0 and 19 s of the 20 s source, which must still decode.
  EXPECT_GT(ProbedDuration(stopped), 0.0);
  EXPECT_LT(ProbedDuration(stopped), 19.0);
  EXPECT_TRUE(Decodes(stopped));
  EXPECT_FALSE(fs::exists(OutputDir() + "/b.avi"));
  EXPECT_FALSE(fs::exists(OutputDir() + "/a.avi"));
  // The after-all action runs after a stopped run too.
  EXPECT_EQ(desktop_.opened, std::vector<std::string>{OutputDir()});
  EXPECT_EQ(Now(), (Controls{true, true, true, true, true, true, false, false, true}));
}

TEST_F(RunTest, UnknownDurationCountsSecondsAndJumpsToTheEnd) {
  AddThroughDialog({QString::fromStdString(MediaPath("unknown.h264"))}, false);
  std::set<QString> times;
  bool barMoved = false;
  // A second handler, added after SetUp's, that watches only row 0 while it is converting.
  QObject::connect(&Window().FileList(), &QAbstractItemModel::dataChanged, [&] {
    if (!RowIs(0, "转换中...")) return;
    // Distinct texts in the time column; at least two shows the seconds counted up without a known
    // total.
    times.insert(Cell(0, 4));
    // 0 from the start of the run until the task's end sets 100.
    const qint64 percent = Window().FileList().Row(0).Progress.value_or(0);
    // Any value strictly between 0 and 100 would mean the bar moved without a duration.
    if (percent != 0 && percent != 100) barMoved = true;
  });
  Click("btnStart");
  ASSERT_TRUE(WaitRunEnd());
  EXPECT_GE(times.size(), 2u) << "increasing seconds";
  EXPECT_FALSE(barMoved);
  EXPECT_TRUE(RowIs(0, "完成"));
  EXPECT_EQ(Window().FileList().Row(0).Progress, 100);
  const std::string out = OutputDir() + "/unknown.avi";
  // The output still holds the whole 20 s stream, although the source gave no duration.
  EXPECT_NEAR(ProbedDuration(out), 20.0, 0.3);
}

TEST_F(RunTest, ANewNameBecomesThePlainNameOnceThatIsFree) {
  fs::create_directories(OutputDir());
  // A file already at the plain name makes the add step pick clip(New_1).avi.
  std::ofstream(OutputDir() + "/clip.avi") << "in the way";
  AddThroughDialog({QString::fromStdString(MediaPath("clip.mp4"))}, false);
  EXPECT_EQ(Window().Slots()[0].OutputOptions.FileName, OutputDir() + "/clip(New_1).avi");
  // With the blocker gone, the name is checked again at start, so the run writes clip.avi and
  // never the (New_1) name.
  fs::remove(OutputDir() + "/clip.avi");
  Click("btnStart");
  ASSERT_TRUE(WaitRunEnd());
  ExpectConverted("clip.avi", 3.0);
  EXPECT_FALSE(fs::exists(OutputDir() + "/clip(New_1).avi"));
}

TEST_F(RunTest, TwoRowsOfOneFileNeverShareAnOutput) {
  // Outputs are made only when the run starts: the second row must not be given the first
  // row's name because nothing is on disk yet, neither when added nor when the run starts.
  AddThroughDialog({QString::fromStdString(MediaPath("clip.mp4"))}, false);
  AddThroughDialog({QString::fromStdString(MediaPath("clip.mp4"))}, false);
  ASSERT_EQ(Window().FileList().Count(), 2);
  EXPECT_EQ(Window().Slots()[0].OutputOptions.FileName, OutputDir() + "/clip.avi");
  // The second row's name already avoids the first row's planned output, though neither file
  // exists yet.
  EXPECT_EQ(Window().Slots()[1].OutputOptions.FileName, OutputDir() + "/clip(New_1).avi");
  Click("btnStart");
  ASSERT_TRUE(WaitRunEnd());
  EXPECT_TRUE(RowIs(0, "完成"));
  EXPECT_TRUE(RowIs(1, "完成"));
  ExpectConverted("clip.avi", 3.0);
  ExpectConverted("clip(New_1).avi", 3.0);
}

TEST_F(RunTest, ShutdownGoesThroughTheReplacedInterfaceAndAMissingSourceFailsItsRow) {
  const std::string gone = Copy("short.mp4", "gone.mp4");
  const std::string kept = Copy("short.mp4", "short.mp4");
  // In name order gone.mp4 sorts before short.mp4 and is added last, so short is row 0 and gone is
  // row 1.
  AddThroughDialog({QString::fromStdString(gone), QString::fromStdString(kept)}, true);
  ASSERT_EQ(Window().FileList().Count(), 2);
  fs::remove(gone);  // row 1 cannot be made again
  // Index 1 of cbAfterAll leads to one power-off call on the test desktop and no folder being
  // opened.
  SetCombo("cbAfterAll", 1);
  Click("btnStart");
  ASSERT_TRUE(WaitRunEnd());
  EXPECT_EQ(desktop_.powerOffs, 1);
  EXPECT_TRUE(desktop_.opened.empty());
  EXPECT_TRUE(RowIs(1, "失败"));
  // A failed row carries a non-empty failure text.
  EXPECT_FALSE(Window().FileList().Row(1).Failure.isEmpty());
  EXPECT_TRUE(RowIs(0, "完成"));
  ExpectConverted("short.avi", 1.0);
}

TEST_F(RunTest, ClosingDuringARunStopsQuietly) {
  AddThroughDialog({QString::fromStdString(MediaPath("long.mp4"))}, false);
  Click("btnStart");
  ASSERT_TRUE(WaitFor([&] { return RowIs(0, "转换中..."); }));
  // After closing, the row and its time cell must stay frozen and no after-all action may run. The
  // partial output must still be readable.
  Window().close();
  const QString time = Cell(0, 4);
  QTest::qWait(300);
  EXPECT_TRUE(RowIs(0, "转换中...")) << "no row is updated";
  EXPECT_EQ(Cell(0, 4), time);
  EXPECT_TRUE(desktop_.opened.empty()) << "no after-all action";
  const std::string out = OutputDir() + "/long.avi";
  EXPECT_GT(ProbedDuration(out), 0.0);
  EXPECT_TRUE(Decodes(out));
}

}  // namespace
}  // namespace qv::test
