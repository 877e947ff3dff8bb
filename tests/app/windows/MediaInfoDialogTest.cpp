// The media-information dialog on real files through the real probe.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/windows/MediaInfoDialog.h"
#include "probe/AVProbe.h"

namespace qv::app {
namespace {

// Encoder libraries are loaded because the dialog reads files through a real TAVProbe.
class MediaInfoDialogTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    test::LoadEncoderLibraries();
  }

  // Opens the dialog on `file`, reads every value label and the detailed report, closes it.
  std::map<QString, QString> Show(const std::string& file, QString* report = nullptr) {
    // Values are keyed by label object name; only labels whose names end with "Value" are
    // collected.
    std::map<QString, QString> values;
    TForm9 dialog(*skins_);
    // The handlers are installed before ShowMediaInformation, since the modal dialog only appears
    // from inside that call.
    test::WhenModal(QStringLiteral("Form9"), [&](QWidget* w) {
      for (QLabel* label : w->findChildren<QLabel*>())
        if (label->objectName().endsWith(QStringLiteral("Value")))
          values[label->objectName()] = label->text();
      if (report) {
        // The report box is a second modal opened by btnDetails, so its handler is registered
        // before that click. It copies the report and dismisses the box before btnOk closes the
        // main dialog.
        test::WhenModal(QStringLiteral("ReportBox"), [&](QWidget* box) {
          *report = box->findChild<QPlainTextEdit*>(QStringLiteral("ReportText"))->toPlainText();
          QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("btnReportOk")),
                            Qt::LeftButton);
        });
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnDetails")), Qt::LeftButton);
      }
      QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    // True means the dialog was shown; for a missing file it is false, as the last test checks.
    EXPECT_TRUE(ShowMediaInformation(dialog, probe_, file));
    return values;
  }

  TAVProbe probe_;
};

TEST_F(MediaInfoDialogTest, VideoWithSound) {
  QString report;
  auto v = Show(test::MediaPath("clip.avi"), &report);
  EXPECT_EQ(v["FileNameValue"], QStringLiteral("clip.avi"));
  EXPECT_EQ(v["ExtensionValue"], QStringLiteral(".avi"));
  EXPECT_EQ(v["FormatNameValue"], QStringLiteral("avi"));
  EXPECT_EQ(v["DurationValue"], QStringLiteral("00:00:03"));
  EXPECT_EQ(v["ResolutionValue"], QStringLiteral("320*240"));
  EXPECT_EQ(v["FrameRateValue"], QStringLiteral("25.00"));
  EXPECT_TRUE(v["VideoLineValue"].startsWith(QStringLiteral("Video: mpeg4")))
      << v["VideoLineValue"].toStdString();
  EXPECT_FALSE(v["VideoLineValue"].contains(QStringLiteral("StartTime")));
  EXPECT_TRUE(v["AudioLineValue"].startsWith(QStringLiteral("Audio: mp3")))
      << v["AudioLineValue"].toStdString();
  EXPECT_EQ(v["SampleRateValue"], QStringLiteral("44100"));
  EXPECT_EQ(v["ChannelsValue"], QStringLiteral("单声道"));
  EXPECT_TRUE(v["AudioBitRateValue"].endsWith(QStringLiteral("  kbps")));
  // The detailed report is the text the labels were cut from.
  EXPECT_TRUE(report.startsWith(QStringLiteral("File Name: "))) << report.toStdString();
  EXPECT_TRUE(report.contains(v["VideoLineValue"]));
  EXPECT_TRUE(report.contains(v["AudioLineValue"]));
}

TEST_F(MediaInfoDialogTest, AudioOnlyAndVideoWithoutSound) {
  auto a = Show(test::MediaPath("tone.mp3"));
  EXPECT_EQ(a["VideoLineValue"], QStringLiteral("无"));
  // An audio-only file shows -1*-1 and 1.00 rather than empty values.
  EXPECT_EQ(a["ResolutionValue"], QStringLiteral("-1*-1"));
  EXPECT_EQ(a["FrameRateValue"], QStringLiteral("1.00"));
  EXPECT_TRUE(a["AudioLineValue"].startsWith(QStringLiteral("Audio: mp3")));

  auto v = Show(test::MediaPath("video_only.mp4"));
  EXPECT_EQ(v["AudioLineValue"], QStringLiteral("无"));
  EXPECT_TRUE(v["VideoLineValue"].startsWith(QStringLiteral("Video: h264")));
}

TEST_F(MediaInfoDialogTest, UnreadableAndMissingFiles) {
  // Not media: the dialog still opens, with unknown values.
  auto r = Show(test::MediaPath("random.bin"));
  EXPECT_EQ(r["VideoLineValue"], QStringLiteral("无"));
  EXPECT_EQ(r["AudioLineValue"], QStringLiteral("无"));
  // No such file: nothing happens.
  TForm9 dialog(*skins_);
  // No modal handler is installed here because nothing is expected to open.
  EXPECT_FALSE(ShowMediaInformation(dialog, probe_, folder_ + "/missing.avi"));
}

}  // namespace
}  // namespace qv::app
