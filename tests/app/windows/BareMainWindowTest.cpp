// The bare main window's add flow: a file goes through the picker and the options dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "WindowTestSupport.h"
#include "app/windows/BareMainWindow.h"
#include "app/windows/FormatPicker.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/SkinManager.h"

namespace {

using BareMainWindow = qv::test::WindowTest;

// AddFile blocks inside the picker's and the options dialog's modal loops, so the handlers that
// answer them are armed before each call. The first add goes through both dialogs; the second
// cancels in the picker.
TEST_F(BareMainWindow, AddGoesThroughBothDialogs) {
  qv::app::TBareMainWindow window(*skins_, iniPath_, folder_);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorvex"));
  window.show();
  const QString clip = QString::fromLatin1(QV_TEST_MEDIA_DIR) + QStringLiteral("/clip.mkv");

  // The Form8 handler is armed inside the picker's handler, before the picker's kelButton1 click,
  // so it is already waiting when that click opens the options dialog.
  qv::test::WhenModal(QStringLiteral("Form7"), [&window](QWidget* picker) {
    picker->findChild<QTabWidget*>(QStringLiteral("kelPageControl1"))->setCurrentIndex(3);  // MP3
    qv::test::WhenModal(QStringLiteral("Form8"), [](QWidget* options) {
      options->findChild<QPushButton*>(QStringLiteral("kelButton1"))->click();
    });
    picker->findChild<QPushButton*>(QStringLiteral("kelButton1"))->click();
    (void)window;
  });
  window.AddFile(clip);
  EXPECT_EQ(window.Picker().PickResult(), QStringLiteral("1"));
  EXPECT_EQ(window.Settings().OutputTypeIndex, 200);
  EXPECT_EQ(window.Settings().SourceFile, clip.toStdString());
  EXPECT_EQ(window.Settings().AudioCodec, "libmp3lame");
  const QString report =
      window.findChild<QPlainTextEdit*>(QStringLiteral("LogMemo"))->toPlainText();
  EXPECT_TRUE(report.contains(QStringLiteral("clip.mp3"))) << report.toStdString();
  // The dialog's duration probe read the file (3 seconds).
  EXPECT_EQ(window.Options().State().SourceDurationSeconds, 3);

  // Only the picker is answered here: kelButton2 ends the add before the options dialog, and the
  // log records 已取消.
  qv::test::WhenModal(QStringLiteral("Form7"), [](QWidget* picker) {
    picker->findChild<QPushButton*>(QStringLiteral("kelButton2"))->click();
  });
  window.AddFile(clip);
  EXPECT_EQ(window.Picker().PickResult(), QStringLiteral("2"));
  EXPECT_TRUE(window.findChild<QPlainTextEdit*>(QStringLiteral("LogMemo"))
                  ->toPlainText()
                  .contains(QStringLiteral("已取消")));
}

}  // namespace
