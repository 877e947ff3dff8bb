// The main window's preview on a real X server: the player (real SDL, dummy sound) drawing
// into the panel's native window, its buttons, the seek bar and snapshots of real files.
#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "MainWindowFixture.h"
#include "TestSupport.h"
#include "app/model/IniFile.h"
#include "app/model/Snapshot.h"
#include "app/windows/CameraSound.h"
#include "app/windows/FileListModel.h"
#include "app/windows/ImageButton.h"
#include "app/windows/PreviewPanel.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

class PreviewTest : public MainWindowTest {
 protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (const char* home = std::getenv("HOME")) savedHome_ = home;
    MainWindowTest::SetUp();
    // The default snapshot folder lies under the home folder: a scratch one, read by a new
    // window.
    home_ = ScratchFolder() + "/home";
    fs::create_directories(home_);
    ::setenv("HOME", home_.c_str(), 1);
    MakeWindow();
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    ::setenv("HOME", savedHome_.c_str(), 1);
  }

  app::TPreviewPanel& Panel() { return Window().PreviewPanel(); }
  TFFPlayer& Player() { return Panel().FFPlayer2(); }
  app::IniFile Ini() { return app::IniFile(ScratchFolder() + "/system.ini"); }
  std::string Fixture(const std::string& name) {
    const std::string to = ScratchFolder() + "/" + name;
    fs::copy_file(MediaPath(name), to, fs::copy_options::overwrite_existing);
    return to;
  }
  // Adds the file; the new row is selected, which opens the preview (paused on the first
  // picture, when there are pictures).
  void AddAndWaitPaused(const std::string& file, TPlayState state = psPause) {
    AddThroughDialog({QString::fromStdString(file)}, false);
    ASSERT_EQ(Player().FileName(), file);
    ASSERT_TRUE(WaitFor([this, state] { return Player().State() == state; }, 15000))
        << Player().State();
  }
  void Press(const char* button) {
    auto* b = Window().findChild<QAbstractButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  std::int64_t FramePosition() {
    std::int64_t position = -1;
    Player().CurrentFrame(position);
    return position;
  }
  // The mean brightness of what the X server shows in the panel.
  double PanelBrightness() {
    QWidget* panel = Window().findChild<QWidget*>("Panel2");
    const QImage shot =
        panel->screen()->grabWindow(panel->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) sum += qGray(shot.pixel(x, y));
    return shot.isNull() ? 0.0 : sum / (shot.width() * shot.height());
  }
  QString Status() { return Window().statusBar()->currentMessage(); }

  std::string home_;
  std::string savedHome_;
};

TEST_F(PreviewTest, SelectingARowShowsItsFirstPicturePausedAndTheButtonsDriveThePlayer) {
  const std::pair<const char*, const char*> hints[] = {
      {"Image3", "播放"},       {"Image4", "暂停"},      {"Image5", "停止"},
      {"Image14", "声音/静音"}, {"Image24", "捕捉快照"}, {"Image26", "快照设置"}};
  for (const auto& [name, hint] : hints) {
    auto* button = Window().findChild<app::TImageButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->accessibleName(), QString::fromUtf8(hint));
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(hint));
    const QImage normal = button->Shown().toImage();
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(Status(), QString::fromUtf8(hint)) << name;
    EXPECT_NE(button->Pictures().Hover.toImage(), normal) << name;
  }
  EXPECT_LT(PanelBrightness(), 1.0);  // black before any file

  AddAndWaitPaused(Fixture("clip.mp4"));
  EXPECT_EQ(Panel().PreviewDuration(), 3000000);
  EXPECT_LT(FramePosition(), 200000);
  EXPECT_EQ(Player().CurrentFrame().Width(), 320);
  // The picture reached the X server inside the panel.
  EXPECT_TRUE(WaitFor([this] { return PanelBrightness() > 30.0; }, 5000)) << PanelBrightness();

  Press("Image3");
  EXPECT_TRUE(
      WaitFor([this] { return Player().State() == psResume && FramePosition() > 300000; }, 10000));
  // The window's focus (the window itself may not be active: other tests share the server).
  EXPECT_EQ(Window().focusWidget(), Window().findChild<QTableView*>("ListView1"));
  Press("Image4");
  EXPECT_EQ(Player().State(), psPause);
  const std::int64_t pausedAt = FramePosition();
  QTest::qWait(500);
  // Paused: the head of the picture queue moves by a few pictures at most, not half a second.
  EXPECT_LT(FramePosition() - pausedAt, 200000);

  // "停止": closed and opened again, paused on the first picture.
  Press("Image5");
  ASSERT_TRUE(WaitFor([this] { return Player().State() == psPause; }, 15000));
  EXPECT_LT(FramePosition(), 200000);

  auto* sound = Window().findChild<app::TImageButton*>("Image14");
  const QImage soundOn = sound->Pictures().Normal.toImage();
  Press("Image14");
  EXPECT_TRUE(Player().Mute());
  EXPECT_NE(sound->Pictures().Normal.toImage(), soundOn);
  Press("Image14");
  EXPECT_FALSE(Player().Mute());
  EXPECT_EQ(sound->Pictures().Normal.toImage(), soundOn);

  // Moving rows does not reopen the preview: it keeps playing.
  AddThroughDialog({QString::fromStdString(Fixture("long.mp4"))}, false);
  ASSERT_TRUE(WaitFor([this] { return Player().State() == psPause; }, 15000));
  Press("Image3");
  ASSERT_TRUE(WaitFor([this] { return Player().State() == psResume; }, 5000));
  Click("Button10");
  EXPECT_EQ(Player().State(), psResume);
  EXPECT_EQ(Panel().PreviewFile(), ScratchFolder() + "/long.mp4");

  // Removing the selected row closes the player; the panel is black again.
  Click("btnRemove");
  EXPECT_EQ(Player().State(), psStop);
  EXPECT_TRUE(WaitFor([this] { return PanelBrightness() < 1.0; }, 5000));
}

TEST_F(PreviewTest, DraggingTheSeekBarToItsMiddleSeeksToHalfTheFileAndPlays) {
  AddAndWaitPaused(MediaPath("minute.mp4"));
  ASSERT_EQ(Panel().PreviewDuration(), 60000000);
  auto* bar = Window().findChild<QSlider*>("kelTrackBar1");
  ASSERT_EQ(bar->width(), 313);
  EXPECT_EQ(bar->maximum(), 312);
  EXPECT_EQ(bar->value(), 0);

  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(20, bar->height() / 2));
  EXPECT_EQ(Player().State(), psResume);  // mouse down toggles the pause
  QTest::mouseMove(bar, QPoint(100, bar->height() / 2));
  QTest::mouseMove(bar, QPoint(156, bar->height() / 2));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(156, bar->height() / 2));
  EXPECT_EQ(bar->value(), 156);
  EXPECT_EQ(Panel().LastSeekTarget(), 30000000);
  EXPECT_EQ(Player().State(), psResume);
  EXPECT_TRUE(
      WaitFor([this] { return FramePosition() >= 29000000 && FramePosition() < 33000000; }, 10000))
      << FramePosition();

  // From playing, too: a click near the start plays on from there.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(52, bar->height() / 2));
  EXPECT_EQ(Panel().LastSeekTarget(), 10000000);
  EXPECT_EQ(Player().State(), psResume);
  EXPECT_TRUE(
      WaitFor([this] { return FramePosition() >= 9000000 && FramePosition() < 13000000; }, 10000))
      << FramePosition();

  // From the keyboard: a key that moves the bar seeks as a drag does.
  bar->setFocus();
  QTest::keyClick(bar, Qt::Key_Home);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(Panel().LastSeekTarget(), 0);
  EXPECT_EQ(Player().State(), psResume);
}

TEST_F(PreviewTest, PngSnapshotsTakeTheSmallestFreeNumber) {
  const std::string shots = ScratchFolder() + "/shots";
  ASSERT_TRUE(Ini().WriteString("SnapShot", "Dir", shots));
  ASSERT_TRUE(Ini().WriteString("SnapShot", "Picture", "PNG"));
  // Pictures without sound: SDL's dummy driver has one sound device only, which the click
  // takes here (a desktop's sound server gives each player one of its own).
  const std::string clip = ScratchFolder() + "/clip.mp4";
  fs::copy_file(MediaPath("video_only.mp4"), clip);
  AddAndWaitPaused(clip);
  Press("Image24");
  Press("Image24");
  EXPECT_EQ(ProbeEntry(shots + "/clip_1.png", "stream=codec_name,width"), "png\n320");
  EXPECT_GT(fs::file_size(shots + "/clip_1.png"), 1000u);
  EXPECT_TRUE(fs::exists(shots + "/clip_2.png"));
  EXPECT_EQ(Status(), QString::fromUtf8(app::kSnapshotSavedText));
  // The click sounds through a player of its own.
  EXPECT_EQ(Panel().CameraSound().Player().FileName(), Panel().CameraSound().File())
      << Panel().CameraSound().Player().LastError();
  EXPECT_TRUE(fs::exists(Panel().CameraSound().File()));
  fs::remove(shots + "/clip_1.png");
  Press("Image24");
  EXPECT_TRUE(fs::exists(shots + "/clip_1.png"));
  EXPECT_FALSE(fs::exists(shots + "/clip_3.png"));
}

TEST_F(PreviewTest, DefaultsUnknownTypeAndTheSnapshotMenu) {
  // Start-up reads "Picture" once and writes the default.
  EXPECT_EQ(Ini().ReadString("SnapShot", "Picture", ""), "BMP");
  EXPECT_EQ(Ini().ReadString("SnapShot", "Dir", ""), "");
  AddAndWaitPaused(Fixture("clip.mp4"));
  Press("Image24");
  const std::string folder = home_ + "/Video_Directory/快照";
  EXPECT_EQ(Ini().ReadString("SnapShot", "Dir", ""), folder);
  EXPECT_EQ(ProbeEntry(folder + "/clip_1.bmp", "stream=codec_name"), "bmp");

  // An unknown type: BMP again, written back, and its item checked.
  ASSERT_TRUE(Ini().WriteString("SnapShot", "Picture", "TIFF"));
  Press("Image24");
  EXPECT_TRUE(fs::exists(folder + "/clip_2.bmp"));
  EXPECT_EQ(Ini().ReadString("SnapShot", "Picture", ""), "BMP");
  QMenu* menu = Panel().SnapshotMenu();
  EXPECT_TRUE(menu->findChild<QAction*>("PictureBMP")->isChecked());

  // "快照设置": the stored type's item checked, the menu at the mouse; an item writes its type.
  ASSERT_TRUE(Ini().WriteString("SnapShot", "Picture", "GIF"));
  auto* settings = Window().findChild<QAbstractButton*>("Image26");
  QTest::mousePress(settings, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([menu] { return menu->isVisible(); }, 5000));
  EXPECT_TRUE(menu->findChild<QAction*>("PictureGIF")->isChecked());
  menu->hide();
  // The keyboard's way: Space on the focused button, the menu under it.
  settings->setFocus();
  QTest::keyClick(settings, Qt::Key_Space);
  ASSERT_TRUE(WaitFor([menu] { return menu->isVisible(); }, 5000));
  EXPECT_EQ(menu->pos(), settings->mapToGlobal(QPoint(0, settings->height())));
  menu->hide();
  menu->findChild<QAction*>("PictureJPG")->trigger();
  EXPECT_EQ(Ini().ReadString("SnapShot", "Picture", ""), "JPG");
  Press("Image24");
  EXPECT_EQ(ProbeEntry(folder + "/clip_1.jpg", "stream=codec_name"), "mjpeg");
  menu->findChild<QAction*>("OpenSnapshotFolder")->trigger();
  ASSERT_FALSE(desktop_.opened.empty());
  EXPECT_EQ(desktop_.opened.back(), folder);
}

TEST_F(PreviewTest, AudioOnlySavesNothingAndAFolderThatCannotBeMadeIsReported) {
  const std::string shots = ScratchFolder() + "/shots";
  ASSERT_TRUE(Ini().WriteString("SnapShot", "Dir", shots));
  Press("Image24");  // nothing open yet
  AddAndWaitPaused(Fixture("tone.mp3"), psPlay);
  Press("Image24");
  EXPECT_TRUE(fs::is_empty(shots));
  EXPECT_EQ(Status(), "");
  EXPECT_TRUE(Panel().CameraSound().Player().FileName().empty());

  // A folder below a plain file cannot be made: the reason in the status bar and the log, the
  // preview untouched.
  std::ofstream(ScratchFolder() + "/plain") << "x";
  ASSERT_TRUE(Ini().WriteString("SnapShot", "Dir", ScratchFolder() + "/plain/shots"));
  AddAndWaitPaused(Fixture("clip.mp4"));
  Press("Image24");
  EXPECT_TRUE(Status().startsWith(QString::fromUtf8("快照保存失败："))) << Status().toStdString();
  EXPECT_TRUE(Status().contains("plain/shots")) << Status().toStdString();
  EXPECT_TRUE(Window().LogLines().contains(Status()));
  EXPECT_EQ(Player().State(), psPause);
  EXPECT_EQ(Window().FileList().Count(), 2);
}

}  // namespace
}  // namespace qv::test
