// The conversion preview window: on its own, and shown by real conversions of the encoder
// component on worker threads.
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <atomic>
#include <filesystem>

#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "app/windows/ConversionPreview.h"
#include "component/Encorix.h"

namespace qv::app {
namespace {

// Builds a picture of 3 bytes per pixel: blue, then 0x20, then the column x truncated to 8 bits.
// The form reads the bytes in reverse order, so pixel (5,5) of Filled(…, 0x80) comes back as
// QColor(5, 0x20, 0x80).
TBitmap Filled(int width, int height, std::uint8_t blue) {
  TBitmap bitmap;
  bitmap.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = bitmap.ScanLine(y) + x * 3;
      p[0] = blue, p[1] = 0x20, p[2] = static_cast<std::uint8_t>(x);
    }
  return bitmap;
}

using ConversionPreviewTest = test::WindowTest;

TEST_F(ConversionPreviewTest, TheFirstPictureFixesTheSizeAndClosingEndsIt) {
  TPreviewForm form;
  // The timestamp is in microseconds: 62500000 µs is 62.5 s, which the caption shows as
  // 00:01:02.500.
  ASSERT_TRUE(form.PaintFrame(Filled(320, 240, 0x80), 62500000));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.size(), QSize(320, 240));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("00:01:02.500"));
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(form.windowFlags() & Qt::Tool);
  EXPECT_EQ(form.parentWidget(), nullptr);
  EXPECT_EQ(form.Picture().pixelColor(5, 5), QColor(5, 0x20, 0x80));

  // A smaller second frame does not resize the window. The first frame's size stays.
  ASSERT_TRUE(form.PaintFrame(Filled(160, 120, 0x10), 62600000));
  EXPECT_EQ(form.size(), QSize(320, 240));  // drawn into the same window
  EXPECT_EQ(form.windowTitle(), QStringLiteral("00:01:02.600"));

  // Dragged by a point of the picture.
  const QPoint before = form.pos();
  // The press at (100,100) and the move to (140,130) drag the frameless window by the difference,
  // (40,30). The move is sent as a raw QMouseEvent with the left button held.
  QTest::mousePress(&form, Qt::LeftButton, {}, QPoint(100, 100));
  QMouseEvent move(QEvent::MouseMove, QPointF(140, 130), form.mapToGlobal(QPointF(140, 130)),
                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &move);
  QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(140, 130));
  EXPECT_EQ(form.pos(), before + QPoint(40, 30));

  form.close();
  // Once the window is closed, PaintFrame reports false and draws nothing.
  EXPECT_FALSE(form.PaintFrame(Filled(320, 240, 0), 0));
}

// Generates a 12-second 320x240 clip with the ffmpeg command line. It gives the component the Qt
// preview window factory and records termination. A negative TaskIndex marks the end of the whole
// run, and the error messages of the single tasks are concatenated into errors_.
class PreviewedConversion : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    test::LoadEncoderLibraries();
    // Long enough that the conversion is still running while the test looks at its window.
    input_ = folder_ + "/long.avi";
    int code = 0;
    test::RunCommand(
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=12 "
        "-c:v mpeg4 -q:v 5 '" +
            input_ + "'",
        &code);
    ASSERT_EQ(code, 0);
    encorix_.SetPreviewWindowFactory(QtPreviewWindowFactory());
    encorix_.OnTerminate = [this](TCustomEncorix*, const TTerminateInfo& info) {
      if (info.TaskIndex < 0)
        done_ = true;
      else if (info.ErrorOccurred)
        errors_ += info.ErrorMessage;
    };
  }
  void AddTask(const std::string& output) {
    const int task = encorix_.AddTask(input_);
    ASSERT_GE(task, 0) << encorix_.LastError();
    ASSERT_TRUE(encorix_.SetOutputFile(task, output)) << encorix_.LastError();
  }
  // Only visible preview forms count, so a window that has been closed drops out of the count
  // before it is deleted.
  static std::vector<TPreviewForm*> Forms() {
    std::vector<TPreviewForm*> forms;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TPreviewForm*>(w); form && form->isVisible())
        forms.push_back(form);
    return forms;
  }
  void WaitForTheEnd() {
    QTRY_VERIFY_WITH_TIMEOUT(done_, 120000);
    // Forms released with deleteLater are destroyed here, so their QPointers are null before the
    // test checks them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(errors_, "");
  }
  double Seconds(const std::string& file) {
    return std::stod(test::ProbeEntry(file, "format=duration"));
  }

  TEncorix encorix_;
  std::string input_;
  bool done_ = false;
  std::string errors_;
};

TEST_F(PreviewedConversion, ACaptionThatAdvancesAndAClosedWindowKeepsTheConversionGoing) {
  encorix_.SetPreview(true);
  const std::string output = folder_ + "/out.mkv";
  AddTask(output);
  encorix_.StartTask(1);
  QTRY_COMPARE_WITH_TIMEOUT(Forms().size(), std::size_t{1}, 60000);
  // A QPointer, because the task may delete its window at any time. The wait below also stops if
  // the pointer becomes null.
  QPointer<TPreviewForm> form = Forms()[0];
  EXPECT_EQ(form->size(), QSize(320, 240));
  const QString first = form->windowTitle();
  QTRY_VERIFY_WITH_TIMEOUT(!form || form->windowTitle() != first, 60000);
  ASSERT_TRUE(form);
  // Comparing the captions as strings orders them by time, because the format has fixed width and
  // is zero-padded.
  EXPECT_GT(form->windowTitle(), first);  // "00:00:01.240" after "00:00:00.000"
  form->close();
  WaitForTheEnd();
  // Closing the window did not stop the task. The task dropped its window, and the output still
  // reaches the full 12 s.
  EXPECT_TRUE(form.isNull());               // the task let go of its window
  EXPECT_NEAR(Seconds(output), 12.0, 0.2);  // converted to the end
}

TEST_F(PreviewedConversion, TurningPreviewOffClosesEveryWindow) {
  encorix_.SetPreview(true);
  AddTask(folder_ + "/a.mkv");
  AddTask(folder_ + "/b.mkv");
  encorix_.StartTask(2);
  QTRY_COMPARE_WITH_TIMEOUT(Forms().size(), std::size_t{2}, 60000);
  std::vector<QPointer<TPreviewForm>> forms;
  for (TPreviewForm* f : Forms()) forms.emplace_back(f);
  // Switching preview off during the run closes both windows within 30 s, while both conversions
  // still run to their full length.
  encorix_.SetPreview(false);
  QTRY_VERIFY_WITH_TIMEOUT(forms[0].isNull() && forms[1].isNull(), 30000);
  WaitForTheEnd();
  EXPECT_NEAR(Seconds(folder_ + "/a.mkv"), 12.0, 0.2);
  EXPECT_NEAR(Seconds(folder_ + "/b.mkv"), 12.0, 0.2);
}

}  // namespace
}  // namespace qv::app
