// The main window's start-up, adds (one file, several, dropped), failures, removals, moves,
// clearing and the task slots behind the rows.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "MainWindowFixture.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/windows/FileListModel.h"
#include "runtime/FFmpegLogger.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Adds helpers for copying fixtures, dropping files, selecting rows and searching the window's
// log.
class ListTest : public MainWindowTest {
 protected:
  std::string Copy(const std::string& fixture, const std::string& name) {
    const std::string to = ScratchFolder() + "/" + name;
    // Copies a media fixture into the scratch folder under a new name. The extension decides how
    // the window treats the file, and an existing copy is overwritten.
    fs::copy_file(MediaPath(fixture), to, fs::copy_options::overwrite_existing);
    return to;
  }
  // Sends a drag-enter event and then a drop event carrying file URLs to the centre of the list's
  // viewport. The enter must be accepted before the drop is sent. The mime data is owned here and
  // deleted after both events.
  void Drop(const QStringList& files) {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& file : files) urls << QUrl::fromLocalFile(file);
    mime->setUrls(urls);
    QWidget* list = Window().findChild<QTableView*>("ListView1")->viewport();
    const QPoint at = list->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &drop);
    delete mime;
  }
  void Select(int row) {
    auto* list = Window().findChild<QTableView*>("ListView1");
    // A negative row clears the selection. Otherwise the row's column 1 cell is clicked, as a user
    // would select it.
    if (row < 0) {
      list->clearSelection();
    } else {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                        list->visualRect(Window().FileList().index(row, 1)).center());
    }
  }
  std::string SlotFile(int i) { return Window().Slots()[i].InputOptions.FileName; }
  bool LogHasBlock(const QString& line) {
    const QStringList log = Window().LogLines();
    // Finds a line that stands alone between two empty lines. The index starts at 1 and stops
    // before the last line, so both neighbours exist.
    for (int i = 1; i + 1 < log.size(); ++i) {
      if (log[i] == line && log[i - 1].isEmpty() && log[i + 1].isEmpty()) return true;
    }
    return false;
  }
  bool LogHasPrefix(const QString& prefix) {
    for (const QString& line : Window().LogLines()) {
      if (line.startsWith(prefix)) return true;
    }
    return false;
  }
};

TEST_F(ListTest, StartUpLayoutSelectorsHintsAndNames) {
  EXPECT_EQ(Window().windowTitle(), "Quorvex");
  EXPECT_EQ(Window().size(), QSize(851, 588));
  // At start-up only add, move and settings are enabled.
  EXPECT_EQ(Now(), (Controls{true, false, false, false, true, false, false, false, true}));
  EXPECT_EQ(Window().findChild<QLineEdit*>("edtOutputFolder")->text().toStdString(), OutputDir());
  auto* afterAll = Window().findChild<QComboBox*>("cbAfterAll");
  EXPECT_EQ(afterAll->currentText(), "打开文件夹查看转换的文件");
  EXPECT_EQ(Window().findChild<QComboBox*>("cbExisting")->currentText(), "自动生成相应的新文件名");
  auto* cpu = Window().findChild<QComboBox*>("cbCpuUsage");
  auto* concurrency = Window().findChild<QComboBox*>("cbConcurrency");
  EXPECT_EQ(cpu->currentText(), "正常转换");
  EXPECT_FALSE(cpu->isVisible());
  EXPECT_EQ(concurrency->currentText(), "1个文件");
  EXPECT_EQ(concurrency->itemText(9), "10个文件");
  EXPECT_FALSE(concurrency->isVisible());
  auto* panel = Window().findChild<QWidget*>("Panel2");
  EXPECT_EQ(panel->size(), QSize(313, 190));

  const auto& model = Window().FileList();
  const char* captions[] = {"序号",     "视频源文件", "源格式", "目标格式",
                            "当前时间", "转换进度",   "状态"};
  const int widths[] = {40, 120, 60, 60, 80, 150, 64};
  auto* list = Window().findChild<QTableView*>("ListView1");
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), captions[c]);
    EXPECT_EQ(list->columnWidth(c), widths[c]);
  }

  const std::pair<const char*, const char*> hints[] = {
      {"btnAdd", "添加要转换的视频音频文件"}, {"btnRemove", "从列表中删除选中的文件"},
      {"btnClear", "清空转换列表"},           {"btnStart", "开始转换视频"},
      {"btnPause", "暂停视频转换"},           {"btnStop", "停止视频转换"},
      {"btnSkin", "更换软件外观皮肤"},        {"btnHelp", "软件帮助"}};
  for (const auto& [name, hint] : hints) {
    auto* button = Window().findChild<QAbstractButton*>(name);
    // An enter event on each button must show that button's hint in the status bar.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(Window().statusBar()->currentMessage(), hint) << name;
  }
  // Every control can be named by a screen reader and reached by Tab.
  for (QWidget* widget : Window().findChildren<QWidget*>()) {
    // Only buttons, combo boxes, line edits and tables are checked.
    if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QComboBox*>(widget) &&
        !qobject_cast<QLineEdit*>(widget) && !qobject_cast<QTableView*>(widget))
      continue;
    // Unnamed widgets and Qt's internal "qt_" children are skipped.
    if (widget->objectName().isEmpty() || widget->objectName().startsWith("qt_")) continue;
    EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
    EXPECT_NE(widget->focusPolicy() & Qt::TabFocus, 0) << widget->objectName().toStdString();
  }
}

TEST_F(ListTest, InfoButtonDoubleClickAndThePreviewSwitch) {
  AddThroughDialog({QString::fromStdString(MediaPath("clip.mp4"))}, false);
  ASSERT_EQ(Window().FileList().Count(), 1);
  auto* list = Window().findChild<QTableView*>("ListView1");
  list->selectRow(0);
  QStringList names;
  auto read = [&names](QWidget* w) {
    names << w->findChild<QLabel*>("FileNameValue")->text();
    static_cast<QDialog*>(w)->accept();
  };
  // Form9 opens modally twice, from btnInfo and from a double-click on the row, so a handler is
  // armed before each. The single click before the double-click selects the row.
  WhenModal("Form9", read);
  Click("btnInfo");
  WhenModal("Form9", read);
  const QRect cell = list->visualRect(Window().FileList().index(0, 1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(names, QStringList({"clip.mp4", "clip.mp4"}));

  // The preview check box sets the component's Preview flag directly, in both directions.
  auto* preview = Window().findChild<QCheckBox*>("cbPreview");
  EXPECT_FALSE(preview->isChecked());
  EXPECT_FALSE(Window().Encorix1().Preview());
  preview->click();
  EXPECT_TRUE(Window().Encorix1().Preview());
  preview->click();
  EXPECT_FALSE(Window().Encorix1().Preview());
}

TEST_F(ListTest, OneFileAndSeveralFilesThroughTheDialogs) {
  AddThroughDialog({QString::fromStdString(MediaPath("clip.mp4"))}, false);
  ASSERT_EQ(Window().FileList().Count(), 1);
  // With the fixture's default type, the target column reads AVI and the output becomes the output
  // folder plus the source name with .avi.
  const QString expected[] = {
      "1", QString::fromStdString(MediaPath("clip.mp4")), "MP4", "AVI", "0", "", "准备"};
  for (int c = 0; c < 7; ++c) EXPECT_EQ(Cell(0, c), expected[c]) << c;
  EXPECT_EQ(Window().Slots()[0].SlotState, "Full");
  EXPECT_EQ(Window().Slots()[0].OutputOptions.FileName, OutputDir() + "/clip.avi");
  EXPECT_EQ(Window().Encorix1().TaskCount(), 1);
  EXPECT_TRUE(LogHasBlock("装入成功."));
  EXPECT_EQ(Now(), (Controls{true, true, true, true, true, true, false, false, true}));
  // Every line of the logger: "#", the thread, ".", the level's ordinal, ": ", the text.
  GetLogger().Log(nullptr, llWarning, std::string("一行日志"));
  ASSERT_TRUE(WaitFor([&] { return Window().LogLines().last().endsWith("一行日志"); }, 5000));
  EXPECT_TRUE(
      QRegularExpression("^#[0-9]+\\.4: 一行日志$").match(Window().LogLines().last()).hasMatch())
      << Window().LogLines().last().toStdString();

  // Several files: taken from the last one in the dialog's list to the first.
  AddThroughDialog({QString::fromStdString(MediaPath("clip.avi")),
                    QString::fromStdString(MediaPath("tone.mp3"))},
                   true);
  // Files are taken from the last to the first, so tone.mp3 becomes row 2 and clip.avi row 3. The
  // new last row stays selected.
  ASSERT_EQ(Window().FileList().Count(), 3);
  EXPECT_EQ(Cell(1, 1).toStdString(), MediaPath("tone.mp3"));
  EXPECT_EQ(Cell(2, 1).toStdString(), MediaPath("clip.avi"));
  EXPECT_EQ(Cell(1, 0), "2");
  EXPECT_EQ(Cell(2, 0), "3");
  EXPECT_EQ(Cell(1, 2), "MP3");
  EXPECT_EQ(Window().Slots()[1].OutputOptions.FileName, OutputDir() + "/tone.avi");
  // The same candidate again: the first add's task has created clip.avi already (empty until
  // a run), and the rule looks at the disk.
  EXPECT_EQ(Window().Slots()[2].OutputOptions.FileName, OutputDir() + "/clip(New_1).avi");
  // Slot 3 is the first slot after the three in use, and it stays "kong".
  EXPECT_EQ(Window().Slots()[3].SlotState, "kong");
  EXPECT_EQ(
      Window().findChild<QTableView*>("ListView1")->selectionModel()->selectedRows().first().row(),
      2);
  EXPECT_EQ(Window().Encorix1().TaskCount(), 3);
}

TEST_F(ListTest, ProbeFailureRefusedInputAndABatchThatStops) {
  const std::string garbage = Copy("random.bin", "garbage.avi");
  // The unreadable file raises one information box, is logged as 文件打开失败 and adds no row.
  AddThroughDialog({QString::fromStdString(garbage)}, false, 1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].title, "提示");
  EXPECT_EQ(Boxes()[0].text.toStdString(), "无法识别的音频或视频文件！" + garbage);
  EXPECT_EQ(Boxes()[0].icon, QMessageBox::Information);
  EXPECT_TRUE(LogHasPrefix("***文件打开失败 "));
  EXPECT_EQ(Window().FileList().Count(), 0);

  // A ".dat" file is read as an MPEG program stream: the probe knows this one, the component
  // does not.
  const std::string refused = Copy("clip.mp4", "refused.dat");
  // The refused file raises no box. It only writes 打开文件失败 to the log and leaves no row and no
  // task.
  AddThroughDialog({QString::fromStdString(refused)}, false);
  EXPECT_TRUE(LogHasPrefix("***打开文件失败: "));
  EXPECT_EQ(Window().FileList().Count(), 0);
  EXPECT_EQ(Window().Encorix1().TaskCount(), 0);

  // From the last file: b is added, the garbage is reported and skipped, the refused file ends
  // the batch before a. (Named so that the dialog's order is the same whether it keeps the
  // typed order or the list's.)
  const std::string a = Copy("short.mp4", "1-a.mp4");
  const std::string refused2 = Copy("clip.mp4", "2-refused.dat");
  const std::string garbage2 = Copy("random.bin", "3-garbage.avi");
  const std::string b = Copy("short.mp4", "4-b.mp4");
  // Taken from the last: 4-b is added, the 3-garbage box is answered (the second box in this
  // test), 2-refused ends the batch, and 1-a is never reached.
  AddThroughDialog({QString::fromStdString(a), QString::fromStdString(refused2),
                    QString::fromStdString(garbage2), QString::fromStdString(b)},
                   true, 1);
  EXPECT_EQ(Boxes().size(), 2u) << Window().LogLines().join('\n').toStdString();
  ASSERT_EQ(Window().FileList().Count(), 1);
  EXPECT_EQ(Cell(0, 1).toStdString(), b);
  EXPECT_EQ(Cell(0, 0), "1");
  EXPECT_EQ(Window().Slots()[0].SlotState, "Full");
  EXPECT_EQ(Window().Slots()[1].SlotState, "kong");
}

TEST_F(ListTest, TwelveAddsFiveRemovalsMovesAndClear) {
  QStringList files;
  // prepend leaves the list as s12 … s1, so the drop's last-first order adds s1 first.
  for (int i = 1; i <= 12; ++i)
    files.prepend(QString::fromStdString(Copy("short.mp4", "s" + std::to_string(i) + ".mp4")));
  ExpectPicker();
  // One ExpectPicker serves the whole dropped batch of twelve.
  Drop(files);  // the last dropped file comes first, so s1 ... s12 land in order
  ASSERT_TRUE(WaitFor([&] { return Window().FileList().Count() == 12; }, 30000));
  EXPECT_EQ(Cell(0, 1).toStdString(), ScratchFolder() + "/s1.mp4");
  EXPECT_EQ(Cell(11, 0), "12");

  // Nothing selected: the box, and nothing else.
  Select(-1);
  // With no row selected, only the box appears and the list keeps its 12 rows.
  AnswerNextBox();
  Click("btnRemove");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "请先选择您需要删除的项目！");
  EXPECT_EQ(Boxes()[0].title, "提示");
  EXPECT_EQ(Window().FileList().Count(), 12);

  int n = 0;
  // Traced from s1…s12: row 0 removes s1, row 3 removes s5, row 3 again removes s6, row 8 removes
  // s12, and row 5 removes s9. That leaves the seven names in left[]. Odd n clicks btnRemove and
  // even n clicks btnListRemove.
  for (const int row : {0, 3, 3, 8, 5}) {
    Select(row);
    EXPECT_TRUE(Enabled("btnRemove"));
    Click(++n % 2 ? "btnRemove" : "btnListRemove");
    // After each removal nothing is selected, so remove is off while clear, list clear, move and
    // start stay on.
    EXPECT_EQ(Now(), (Controls{true, false, true, true, true, true, false, false, true}));
  }
  ASSERT_EQ(Window().FileList().Count(), 7);
  for (int i = 0; i < 501; ++i) {
    // Of the 501 slots, the first 7 are Full, 7…495 are "kong", and the five at 496…500 are
    // "DELETED", one per removal.
    EXPECT_EQ(Window().Slots()[i].SlotState, i < 7 ? "Full" : i < 496 ? "kong" : "DELETED") << i;
  }
  const char* left[] = {"s2", "s3", "s4", "s7", "s8", "s10", "s11"};
  for (int row = 0; row < 7; ++row) {
    EXPECT_EQ(Cell(row, 1).toStdString(), ScratchFolder() + "/" + left[row] + ".mp4");
    EXPECT_EQ(SlotFile(row), Cell(row, 1).toStdString()) << "slot i belongs to row i";
    EXPECT_EQ(Cell(row, 0), QString::number(row + 1));
  }
  EXPECT_EQ(Window().Encorix1().TaskCount(), 7) << "each removal took its add-time task along";

  // The first row up and the last row down change nothing; a middle row moves with its slot.
  Select(0);
  Click("Button10");
  Select(6);
  Click("Button11");
  EXPECT_EQ(Cell(0, 1).toStdString(), ScratchFolder() + "/s2.mp4");
  EXPECT_EQ(Cell(6, 1).toStdString(), ScratchFolder() + "/s11.mp4");
  // Row 3 (s7) moves up past s4. The slots swap along with the rows, and the selection follows to
  // row 2.
  Select(3);
  Click("Button10");
  EXPECT_EQ(Cell(2, 1).toStdString(), ScratchFolder() + "/s7.mp4");
  EXPECT_EQ(SlotFile(2), ScratchFolder() + "/s7.mp4");
  EXPECT_EQ(SlotFile(3), ScratchFolder() + "/s4.mp4");
  EXPECT_EQ(Cell(2, 0), "3");
  EXPECT_EQ(
      Window().findChild<QTableView*>("ListView1")->selectionModel()->selectedRows().first().row(),
      2);
  // Row 5 (s10) moves down past s11, giving s2 s3 s7 s4 s8 s11 s10.
  Select(5);
  Click("Button11");
  EXPECT_EQ(Cell(6, 1).toStdString(), ScratchFolder() + "/s10.mp4");
  EXPECT_FALSE(Window().ListBusy());

  Click("btnListClear");
  EXPECT_EQ(Window().FileList().Count(), 0);
  EXPECT_EQ(Window().Encorix1().TaskCount(), 0);
  // Clearing resets all 501 slots to "kong", the DELETED ones included, and removes every task.
  // Move is now off as well.
  for (int i = 0; i < 501; ++i) EXPECT_EQ(Window().Slots()[i].SlotState, "kong") << i;
  EXPECT_EQ(Now(), (Controls{true, false, false, false, false, false, false, false, true}));

  // Removing the last remaining row switches the list's buttons off.
  ExpectPicker();
  Drop({files.first()});
  ASSERT_TRUE(WaitFor([&] { return Window().FileList().Count() == 1; }, 30000));
  Select(0);
  Click("btnRemove");
  EXPECT_EQ(Now(), (Controls{true, false, false, false, false, false, false, false, true}));
}

TEST_F(ListTest, AnAddWithoutAFreeSlotIsRefused) {
  // One file 502 times: 501 rows fill every slot, the last add is refused with a box instead
  // of writing over a used slot, and the batch stops there.
  const QString file = QString::fromStdString(Copy("short_tone.wav", "tone.wav"));
  // The same path 502 times. The shown asserts fill 501 slots, one per add.
  QStringList files;
  for (int i = 0; i < 502; ++i) files << file;
  ExpectPicker();
  AnswerNextBox();
  // The files go to AddDroppedFiles directly, without drag events. The single picker step and the
  // one box step cover the whole batch.
  Window().AddDroppedFiles(files);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].title, "提示");
  EXPECT_EQ(Boxes()[0].text, "转换列表已满，请先清空列表后再添加文件！");
  EXPECT_EQ(Window().FileList().Count(), 501);
  EXPECT_EQ(Window().Encorix1().TaskCount(), 501);
  EXPECT_EQ(Cell(500, 0), "501");
  for (int i = 0; i < 501; ++i) ASSERT_EQ(Window().Slots()[i].SlotState, "Full") << i;
}

}  // namespace
}  // namespace qv::test
