// The options dialog as a window: what it shows for a type equals the model's presets, and
// "确定" leaves exactly the settings the model's mapping gives for the same choices.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "WindowTestSupport.h"
#include "app/model/OptionMapping.h"
#include "app/model/OptionsDialogModel.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/SkinManager.h"

namespace {

using qv::app::ComboState;
using qv::app::ConversionSettings;
using qv::app::DialogList;
using qv::app::OptionsDialogState;
using qv::app::TForm8;

// Object names of the dialog's combo boxes. The position of a name is the slot ListSlot gives for
// a DialogList, and the defaults test walks the slots from 0 to kDialogListCount.
constexpr const char* kComboNames[] = {
    "kelComboBox1", "kelComboBox2", "kelComboBox3", "kelComboBox4", "kelComboBox5",
    "kelComboBox6", "kelComboBox7", "kelComboBox8", "kelComboBox9", "kelComboBox10"};

std::string Media(const char* name) { return std::string(QV_TEST_MEDIA_DIR) + "/" + name; }

// Fields compared one by one so that a failure names the field.
void ExpectSameSettings(const ConversionSettings& a, const ConversionSettings& b) {
  // The confirm test compares these fields: the dialog's writes to settings_ against the model's
  // writes to its own copy.
  EXPECT_EQ(a.OutputFile, b.OutputFile);
  EXPECT_EQ(a.OutputExt, b.OutputExt);
  EXPECT_EQ(a.AudioChannels, b.AudioChannels);
  EXPECT_EQ(a.AudioSampleRate, b.AudioSampleRate);
  EXPECT_EQ(a.FrameSize, b.FrameSize);
  EXPECT_EQ(a.FrameRate, b.FrameRate);
  EXPECT_EQ(a.TvNorm, b.TvNorm);
  EXPECT_EQ(a.VideoFilters, b.VideoFilters);
  EXPECT_EQ(a.AudioVolume, b.AudioVolume);
  EXPECT_EQ(a.AspectRatio, b.AspectRatio);
  EXPECT_EQ(a.VideoCodec, b.VideoCodec);
  EXPECT_EQ(a.AudioCodec, b.AudioCodec);
  EXPECT_EQ(a.FormatName, b.FormatName);
  EXPECT_EQ(a.Target, b.Target);
  EXPECT_EQ(a.VideoTag, b.VideoTag);
  EXPECT_EQ(a.VideoBitrate, b.VideoBitrate);
  EXPECT_EQ(a.AudioBitrate, b.AudioBitrate);
  EXPECT_EQ(a.AudioOnly, b.AudioOnly);
  EXPECT_EQ(a.CutStart, b.CutStart);
  EXPECT_EQ(a.CutLength, b.CutLength);
  EXPECT_EQ(a.CutMode, b.CutMode);
}

class OptionsDialogTest : public qv::test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    settings_.OutputFolder = folder_;
    settings_.SourceFile = Media("clip.mp4");
    // One dialog per test, built on settings_. Confirming writes back into settings_, which the
    // tests then read.
    dialog_ = std::make_unique<TForm8>(settings_, *skins_, "");
    // The duration probe reads this file; clip.mp4 lasts 3 s, which the clip and duration tests
    // rely on.
    dialog_->SetLastChosenFile(settings_.SourceFile);
  }
  void TearDown() override {
    dialog_->hide();
    WindowTest::TearDown();
  }

  // Shows the dialog for a type (the show sequence runs) and returns what the model says the
  // same show gives.
  qv::app::ShownOptions Show(int index) {
    // The type index is set before both the model and the dialog run the show sequence, so both
    // start from the same settings.
    settings_.OutputTypeIndex = index;
    // Hiding first makes the following show() run the show sequence again even when the dialog is
    // already visible. The expected result is computed from the dialog's state before that show
    // changes it.
    dialog_->hide();
    const auto expected = qv::app::ShowSequence(dialog_->State(), settings_);
    dialog_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    return expected;
  }
  QComboBox* Combo(DialogList list) {
    return dialog_->findChild<QComboBox*>(
        QString::fromLatin1(kComboNames[qv::app::ListSlot(list)]));
  }
  template <typename T>
  T* Find(const QString& name) {
    T* widget = dialog_->findChild<T*>(name);
    // A missing widget is reported by name; the pointer returned is still null.
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
  }
  // Box i is kelEdit(i+2): boxes 0 to 2 hold the start and 3 to 5 the stop, with 2 and 5 holding
  // the seconds as the clip tests use them. kelEdit1 shows the source path.
  QLineEdit* ClipBox(int i) { return Find<QLineEdit>(QStringLiteral("kelEdit%1").arg(i + 2)); }
  QPushButton* Button(const char* name) { return Find<QPushButton>(QString::fromLatin1(name)); }
  // kelCheckBox1 enables clipping; 2, 3 and 4 are the horizontal flip, vertical flip and negate
  // boxes.
  QCheckBox* Check(int n) { return Find<QCheckBox>(QStringLiteral("kelCheckBox%1").arg(n)); }

  // Picks an entry by its text as a user does: opens the list and clicks the entry.
  void Pick(DialogList list, const char* text) {
    // The text must match an entry exactly; the ASSERT ends only this helper.
    QComboBox* combo = Combo(list);
    const int row = combo->findText(QString::fromUtf8(text));
    ASSERT_GE(row, 0) << text;
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const QModelIndex index = view->model()->index(row, 0);
    // Scrolling first keeps the entry's rectangle inside the viewport for long lists, so the click
    // lands on it.
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    // The popup takes the press and the release on its entry.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    // The click must both select the row and close the popup.
    ASSERT_EQ(combo->currentIndex(), row) << text;
    ASSERT_FALSE(view->isVisible());
  }
  // Space toggles the focused check box.
  void Toggle(QCheckBox* box) {
    // The key goes to the focused box, so focus is set first.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
  }
  void TypeClip(int box, const QString& text) {
    // Select-all plus backspace empties the box. The new text is then typed key by key so the
    // digit filter sees each character; an empty text leaves the box blank.
    ClipBox(box)->setFocus();
    ClipBox(box)->selectAll();
    QTest::keyClick(ClipBox(box), Qt::Key_Backspace);
    QTest::keyClicks(ClipBox(box), text);
  }

  ConversionSettings settings_;
  std::unique_ptr<TForm8> dialog_;
};

// A table of indexes from the four pages, the special ones included.
TEST_F(OptionsDialogTest, ListsAndDefaultsEqualThePresets) {
  for (const int index :
       {500, 509, 517, 524, 527, 100, 101, 106, 115, 1, 4, 13, 15, 19, 20, 21, 24, 200, 203, 209}) {
    SCOPED_TRACE(index);
    const auto expected = Show(index);
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("选项设置"));
    for (std::size_t i = 0; i < qv::app::kDialogListCount; ++i) {
      SCOPED_TRACE(kComboNames[i]);
      // Each list's entries, selection and enabled state must match the model's preset for this
      // type.
      const ComboState& want = expected.State.Lists[i];
      QComboBox* combo = dialog_->findChild<QComboBox*>(QString::fromLatin1(kComboNames[i]));
      ASSERT_EQ(combo->count(), static_cast<int>(want.Items.size()));
      for (int row = 0; row < combo->count(); ++row) {
        EXPECT_EQ(combo->itemText(row).toStdString(), want.Items[static_cast<std::size_t>(row)]);
      }
      EXPECT_EQ(combo->currentIndex(), want.Selected);
      EXPECT_EQ(combo->isEnabled(), want.Enabled);
    }
    // Boxes 2 to 4 follow the model's FiltersEnabled flag.
    for (int n = 2; n <= 4; ++n) EXPECT_EQ(Check(n)->isEnabled(), expected.State.FiltersEnabled);
    EXPECT_EQ(Find<QLineEdit>(QStringLiteral("kelEdit1"))->text().toStdString(),
              settings_.SourceFile);
    // The show itself rewrites the output name, extension and format in settings_, so these are
    // compared with the model's settings.
    EXPECT_EQ(settings_.OutputFile, expected.Settings.OutputFile);
    EXPECT_EQ(settings_.OutputExt, expected.Settings.OutputExt);
    EXPECT_EQ(settings_.FormatName, expected.Settings.FormatName);
    EXPECT_EQ(dialog_->State().AudioMode, expected.State.AudioMode);
    EXPECT_EQ(dialog_->State().PendingTarget, expected.State.PendingTarget);
  }
}

struct Choice {
  DialogList List;
  const char* Text;
};

// A type index, the picks in order, and which of the three filter boxes to tick.
struct ConfirmCase {
  int Index;
  std::vector<Choice> Choices;
  bool HFlip, VFlip, Negate;
};

TEST_F(OptionsDialogTest, ConfirmGivesTheModelsSettings) {
  const ConfirmCase cases[] = {
      // DVD with the MP3 encoder and a louder volume.
      {19,
       {{DialogList::VideoEncoder, "PAL_DVD视频压缩器"},
        {DialogList::AudioEncoder, "MP3音频编码器"},
        {DialogList::Volume, "音量增加50%"}},
       false,
       false,
       false},
      {19, {{DialogList::VideoEncoder, "NTSC_DVD视频压缩器"}}, false, false, false},
      {20, {{DialogList::VideoEncoder, "NTSC_SVCD视频压缩器"}}, false, false, false},
      {21, {{DialogList::VideoEncoder, "PAL_VCD视频压缩器"}}, true, false, false},
      // Audio only: AMR at 4.75 kbit/s.
      {209, {{DialogList::AudioBitrate, "4.75"}}, false, false, false},
      {200,
       {{DialogList::AudioBitrate, "320"}, {DialogList::SampleRate, "44100"}},
       false,
       false,
       false},
      // An encoder with a tag, filters, and the encoder change rule of indexes 1 to 3.
      {1,
       {{DialogList::VideoEncoder, "Mjpeg 视频压缩器"}, {DialogList::FrameRate, "29.97"}},
       true,
       true,
       true},
      {3, {{DialogList::VideoEncoder, "Divx 5 视频压缩器"}}, false, false, true},
      {100,
       {{DialogList::VideoEncoder, "Divx 视频压缩器"}, {DialogList::FrameSize, "352*288"}},
       false,
       true,
       false},
      {4, {{DialogList::FrameSize, "480*272  (PSP 3.03或更高固件版本适用)"}}, false, false, false},
      {524, {}, false, false, false},
  };
  for (const ConfirmCase& c : cases) {
    SCOPED_TRACE(c.Index);
    // Each pick is made in the window and mirrored in the model's state, then both are confirmed
    // and their settings compared.
    auto expected = Show(c.Index);
    OptionsDialogState& state = expected.State;
    for (const Choice& choice : c.Choices) {
      Pick(choice.List, choice.Text);
      const int row = Combo(choice.List)->currentIndex();
      // A new video encoder can swap other lists, as the next test shows, so the model's change
      // rule is applied rather than a plain selection.
      if (choice.List == DialogList::VideoEncoder) {
        qv::app::ChangeVideoEncoder(state, c.Index, row);
      } else {
        // The row is read back from the combo after the pick, so the model and the window use the
        // same index.
        state.List(choice.List).Selected = row;
      }
    }
    const bool wanted[] = {c.HFlip, c.VFlip, c.Negate};
    for (int n = 0; n < 3; ++n) {
      // Slot n maps to check box n + 2: 2 horizontal flip, 3 vertical flip, 4 negate.
      if (wanted[n]) Toggle(Check(n + 2));
    }
    state.HFlip = c.HFlip;
    state.VFlip = c.VFlip;
    state.Negate = c.Negate;
    // The model must accept the same choices, or the comparison would mean nothing.
    ASSERT_TRUE(qv::app::ConfirmOptionsDialog(state, expected.Settings).Accepted);

    // kelButton1 confirms: the dialog hides with Accepted and writes settings_.
    QTest::mouseClick(Button("kelButton1"), Qt::LeftButton);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    ExpectSameSettings(settings_, expected.Settings);
  }
  // Two of the design's own examples, spelled out.
  Show(19);
  // Type 19 with MP3 audio and the louder volume gives target dvd, PAL, no explicit video codec,
  // libmp3lame, volume "384", video bitrate -1000, no frame size, and clip_PAL.mpg.
  Pick(DialogList::AudioEncoder, "MP3音频编码器");
  Pick(DialogList::Volume, "音量增加50%");
  QTest::mouseClick(Button("kelButton1"), Qt::LeftButton);
  EXPECT_EQ(settings_.Target, "dvd");
  EXPECT_EQ(settings_.TvNorm, "PAL");
  EXPECT_EQ(settings_.VideoCodec, "");
  EXPECT_EQ(settings_.AudioCodec, "libmp3lame");
  EXPECT_EQ(settings_.AudioVolume, "384");
  EXPECT_EQ(settings_.VideoBitrate, -1000);
  EXPECT_EQ(settings_.FrameSize, "");
  EXPECT_EQ(settings_.OutputFile, folder_ + "/clip_PAL.mpg");
  Show(209);
  Pick(DialogList::AudioBitrate, "4.75");
  QTest::mouseClick(Button("kelButton1"), Qt::LeftButton);
  // The entry "4.75" is stored as 4750, mono, audio only.
  EXPECT_EQ(settings_.AudioBitrate, 4750);
  EXPECT_EQ(settings_.AudioChannels, "1");
  EXPECT_TRUE(settings_.AudioOnly);
}

TEST_F(OptionsDialogTest, EncoderChangeRuleSwapsListsUntilTheNextShow) {
  // On type 1, Mjpeg gives a 15-entry bitrate list at 3000 kbps; switching to H264 gives 8 entries
  // at 528 kbps.
  Show(1);
  Pick(DialogList::VideoEncoder, "Mjpeg 视频压缩器");
  QComboBox* bitrate = Combo(DialogList::VideoBitrate);
  EXPECT_EQ(bitrate->count(), 15);
  EXPECT_EQ(bitrate->currentText(), QStringLiteral("3000 kbps(高质量)"));
  Pick(DialogList::VideoEncoder, "H264/AVC高清视频压缩器");
  EXPECT_EQ(bitrate->count(), 8);
  EXPECT_EQ(bitrate->currentText(), QStringLiteral("528 kbps(中等质量)"));

  Show(100);
  Pick(DialogList::VideoEncoder, "Divx 视频压缩器");
  // On type 100, Divx gives a 4-entry size list at 176*144, and MPEG4 keeps 4 entries.
  QComboBox* sizes = Combo(DialogList::FrameSize);
  EXPECT_EQ(sizes->count(), 4);
  EXPECT_EQ(sizes->currentText(), QStringLiteral("176*144"));
  Pick(DialogList::VideoEncoder, "MPEG4 视频压缩器");
  EXPECT_EQ(sizes->count(), 4);
  // Showing again restores the preset.
  const auto expected = Show(100);
  // The same combo pointer is used across shows. Showing type 100 again refills it with the preset
  // list, whose size differs from 4.
  EXPECT_EQ(sizes->count(),
            static_cast<int>(expected.State.List(DialogList::FrameSize).Items.size()));
  EXPECT_NE(sizes->count(), 4);
}

TEST_F(OptionsDialogTest, DurationProbeFillsTheClipBoxes) {
  Show(24);
  // The 3 s fixture fills the stop seconds box with 03 and every other box with 00.
  const char* want[] = {"00", "00", "00", "00", "00", "03"};  // the fixture lasts 3 seconds
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ClipBox(i)->text(), QString::fromLatin1(want[i])) << i;
  EXPECT_EQ(dialog_->State().SourceDurationSeconds, 3);

  // A file the probe cannot open: empty stop boxes, no message, the duration kept.
  dialog_->SetLastChosenFile(Media("random.bin"));
  // For an unreadable file the start boxes read 00 and the stop boxes stay empty. The earlier 3 s
  // duration is kept, and no message box appears because the dialog is still the active modal.
  Show(24);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ClipBox(i)->text(), QStringLiteral("00"));
  for (int i = 3; i < 6; ++i) EXPECT_TRUE(ClipBox(i)->text().isEmpty()) << i;
  EXPECT_EQ(dialog_->State().SourceDurationSeconds, 3);
  EXPECT_EQ(QApplication::activeModalWidget(), dialog_.get());  // no message box
}

TEST_F(OptionsDialogTest, ClipRangeAcceptedAndRefused) {
  dialog_->SetCutOption(false, true);
  Show(510);
  // The clip boxes stay disabled until the clip box is ticked.
  QCheckBox* clip = Check(1);
  EXPECT_FALSE(ClipBox(0)->isEnabled());
  Toggle(clip);
  ASSERT_TRUE(clip->isChecked());
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(ClipBox(i)->isEnabled());

  // Stop beyond the 3-second source: the first message, the dialog stays open.
  TypeClip(5, QStringLiteral("04"));
  // The next hint box is answered and its text stored in message.
  QString message;
  qv::test::AnswerHint(&message);
  QTest::mouseClick(Button("kelButton1"), Qt::LeftButton);
  EXPECT_EQ(message, QString::fromUtf8(qv::app::kStopAfterDurationMessage.data()));
  EXPECT_TRUE(dialog_->isVisible());

  // Stop equal to start (and an empty box read as "00"): the second message.
  TypeClip(5, QStringLiteral("00"));
  // Stop 00 with an emptied start box: the empty box is rewritten to "00".
  TypeClip(2, QString());
  qv::test::AnswerHint(&message);
  QTest::mouseClick(Button("kelButton1"), Qt::LeftButton);
  EXPECT_EQ(message, QString::fromUtf8(qv::app::kStopNotAfterStartMessage.data()));
  EXPECT_EQ(ClipBox(2)->text(), QStringLiteral("00"));
  EXPECT_TRUE(dialog_->isVisible());

  // Start 1 s, stop 3 s (exactly the duration): accepted.
  TypeClip(2, QStringLiteral("01"));
  // Start 1 s and stop 3 s give CutStart 1000 ms and CutLength 3000 - 1000 = 2000 ms, in mode
  // "Select".
  TypeClip(5, QStringLiteral("03"));
  QTest::mouseClick(Button("kelButton1"), Qt::LeftButton);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(settings_.CutStart, 1000);
  EXPECT_EQ(settings_.CutLength, 2000);
  EXPECT_EQ(settings_.CutMode, "Select");

  EXPECT_EQ(settings_.OutputFile, folder_ + "/clip.mp4");

  // Unchecked: no cut.
  Show(510);
  // Showing again keeps the box ticked from before, so one toggle unticks it; the result is no
  // cut, CutStart 0 and "NoSelect".
  Toggle(clip);
  ASSERT_FALSE(clip->isChecked());
  EXPECT_FALSE(ClipBox(0)->isEnabled());
  QTest::mouseClick(Button("kelButton1"), Qt::LeftButton);
  EXPECT_EQ(settings_.CutStart, 0);
  EXPECT_EQ(settings_.CutMode, "NoSelect");
}

TEST_F(OptionsDialogTest, TimeBoxesTakeOnlyDigits) {
  dialog_->SetCutOption(true, true);
  Show(510);
  ClipBox(1)->setFocus();
  ClipBox(1)->setText(QStringLiteral("12"));
  // The cursor goes to the end without selecting, so the refused letter would have been appended.
  ClipBox(1)->end(false);
  QString message;
  qv::test::AnswerHint(&message);
  QTest::keyClick(ClipBox(1), Qt::Key_A, Qt::NoModifier);
  EXPECT_EQ(message, QStringLiteral("对不起，这里只能输入数字！"));
  EXPECT_EQ(ClipBox(1)->text(), QStringLiteral("12"));
  QTest::keyClick(ClipBox(1), Qt::Key_Backspace);
  // Backspace removes the 2, and the 5 gives "15".
  QTest::keyClick(ClipBox(1), Qt::Key_5);
  EXPECT_EQ(ClipBox(1)->text(), QStringLiteral("15"));
  // Pasted or composed text is held to digits too.
  ClipBox(1)->insert(QStringLiteral("x"));
  // Text inserted directly, not typed, is also refused.
  EXPECT_EQ(ClipBox(1)->text(), QStringLiteral("15"));
}

TEST_F(OptionsDialogTest, CutOptionFollowsTheAddCommands) {
  // Several files: the clip box is disabled, unticked, and its time boxes stay off.
  dialog_->SetCutOption(false, false);  // several files
  Show(510);
  EXPECT_FALSE(Check(1)->isEnabled());
  EXPECT_FALSE(Check(1)->isChecked());
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(ClipBox(i)->isEnabled());
  dialog_->SetCutOption(false, true);  // one file
  // One file: the clip box is enabled, but the time boxes wait until it is ticked.
  EXPECT_TRUE(Check(1)->isEnabled());
  EXPECT_FALSE(ClipBox(0)->isEnabled());
  // The show sequence keeps the check box as the add flow left it.
  Toggle(Check(1));
  // The show sequence keeps the ticked state left by the add flow, and the time boxes follow it.
  Show(1);
  EXPECT_TRUE(Check(1)->isChecked());
  EXPECT_TRUE(ClipBox(0)->isEnabled());
}

TEST_F(OptionsDialogTest, AudioOnlyTypesDisableTheVideoControls) {
  // Audio-only type 209 disables every video list and the filter boxes, and preselects mono, 8000
  // and 7.4.
  Show(209);
  for (const DialogList list : {DialogList::VideoEncoder, DialogList::VideoBitrate,
                                DialogList::FrameSize, DialogList::FrameRate, DialogList::Aspect}) {
    EXPECT_FALSE(Combo(list)->isEnabled());
  }
  for (int n = 2; n <= 4; ++n) EXPECT_FALSE(Check(n)->isEnabled());
  EXPECT_EQ(Combo(DialogList::VideoEncoder)->currentText(), QStringLiteral("该格式无视频"));
  EXPECT_EQ(Combo(DialogList::Channels)->currentText(), QStringLiteral("单声道"));
  EXPECT_EQ(Combo(DialogList::SampleRate)->currentText(), QStringLiteral("8000"));
  EXPECT_EQ(Combo(DialogList::AudioBitrate)->currentText(), QStringLiteral("7.4"));
  // Back to a video type: enabled again.
  Show(500);
  // A video type enables the video lists and the filter boxes again.
  EXPECT_TRUE(Combo(DialogList::VideoEncoder)->isEnabled());
  EXPECT_TRUE(Check(2)->isEnabled());
}

}  // namespace
