// qv_screenshots OUTDIR [MEDIA_FILE [RUN_FILE...]]: renders the windows to PNG files so that anyone
// can look at them without clicking through them (scripts/screenshots runs it). qv_screenshots
// --preview OUTDIR MEDIA_FILE: the main window with the file's first picture in its preview panel;
// it needs Qt's xcb platform on an X server, where the player draws.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>

#include "app/model/IniFile.h"
#include "app/model/SkinTable.h"
#include "app/model/SystemSettings.h"
#include "app/shell/AppEnvironment.h"
#include "app/shell/QtMainThread.h"
#include "app/windows/AboutDialog.h"
#include "app/windows/ConversionPreview.h"
#include "app/windows/FileListModel.h"
#include "app/windows/FormatPicker.h"
#include "app/windows/MainWindow.h"
#include "app/windows/MediaInfoDialog.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/PasswordDialog.h"
#include "app/windows/PreviewPanel.h"
#include "app/windows/SkinManager.h"
#include "app/windows/UpdateDialog.h"
#include "component/Encorix.h"
#include "runtime/RuntimeStartup.h"

namespace {

using qv::app::ConversionSettings;

bool SaveImage(const QImage& image, const QDir& dir, const QString& name) {
  const QString path = dir.filePath(name + QStringLiteral(".png"));
  const bool ok = image.save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

QImage Shot(QWidget& window) {
  window.show();
  QApplication::processEvents();
  return window.grab().toImage();
}

bool Save(QWidget& window, const QDir& dir, const QString& name) {
  return SaveImage(Shot(window), dir, name);
}

// Answers the picker and the options dialog of the next add: the type's item, "下一步", "确定".
void ClickThroughPicker(int typeIndex) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, typeIndex] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible()) continue;
      if (auto* picker = qobject_cast<qv::app::TForm7*>(top)) {
        for (int tab = 0; tab < 4; ++tab) {
          for (int row = 0; row < picker->List(tab)->count(); ++row) {
            if (picker->List(tab)->item(row)->data(Qt::UserRole).toInt() != typeIndex) continue;
            picker->findChild<QTabWidget*>(QStringLiteral("kelPageControl1"))->setCurrentIndex(tab);
            picker->List(tab)->setCurrentRow(row);
          }
        }
        QMetaObject::invokeMethod(picker->findChild<QPushButton*>(QStringLiteral("kelButton1")),
                                  "click", Qt::QueuedConnection);
      } else if (auto* options = qobject_cast<qv::app::TForm8*>(top)) {
        QMetaObject::invokeMethod(options->findChild<QPushButton*>(QStringLiteral("kelButton1")),
                                  "click", Qt::QueuedConnection);
        timer->deleteLater();
      }
    }
  });
  timer->start(50);
}

// The main window empty, with rows during a run, and after the run.
bool MainWindowShots(qv::app::TSkinManager& skins, const QDir& dir, const QStringList& media) {
  const QString program = QCoreApplication::applicationDirPath();
  const std::string ini = dir.filePath(QStringLiteral("main-window.ini")).toStdString();
  qv::app::IniFile(ini).WriteString(qv::app::kOutPathSection, qv::app::kOutPathKey,
                                    dir.filePath(QStringLiteral("out")).toStdString());
  qv::app::TForm1 window(skins, program.toStdString(), program.toStdString(), ini);
  bool ok = Save(window, dir, QStringLiteral("main-window-empty"));
  if (media.isEmpty()) return ok;
  // Nothing after the run: the default would open the output folder in the file manager.
  window.findChild<QComboBox*>(QStringLiteral("cbAfterAll"))->setCurrentIndex(0);
  ClickThroughPicker(513);
  window.AddDroppedFiles(media);
  window.findChild<QAbstractButton*>(QStringLiteral("btnStart"))->click();
  auto& rows = window.FileList();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 60000 && rows.Row(0).Progress.value_or(0) < 40)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  ok &= Save(window, dir, QStringLiteral("main-window-running"));
  while (clock.elapsed() < 120000 && window.Controller().Running())
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  ok &= Save(window, dir, QStringLiteral("main-window-done"));
  return ok;
}

// The main window with `media` added: the preview opens it paused on its first picture. The
// picture is SDL's, on the X server, so the shot is the server's (a widget grab has no SDL).
bool PreviewShots(const QDir& dir, const QString& media) {
  const QString program = QCoreApplication::applicationDirPath();
  const std::string ini = dir.filePath(QStringLiteral("preview.ini")).toStdString();
  QFile::remove(QString::fromStdString(ini));
  qv::app::IniFile(ini).WriteString(qv::app::kOutPathSection, qv::app::kOutPathKey,
                                    dir.filePath(QStringLiteral("out")).toStdString());
  qv::app::TSkinManager skins(ini, program);
  qv::app::TForm1 window(skins, program.toStdString(), program.toStdString(), ini);
  window.show();
  ClickThroughPicker(513);
  window.AddDroppedFiles({media});
  qv::TFFPlayer& player = window.PreviewPanel().FFPlayer2();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 15000 && player.State() != qv::psPause)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  // A moment for the picture to reach the server.
  while (clock.elapsed() < 16000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  if (player.State() != qv::psPause) {
    std::printf("FAILED the preview did not open: %s\n", player.LastError().c_str());
    return false;
  }
  QScreen* screen = window.screen();
  bool ok = SaveImage(screen->grabWindow(window.winId()).toImage(), dir,
                      QStringLiteral("main-window-preview"));
  QWidget* group = &window.PreviewPanel();
  const QRect area(group->mapTo(&window, QPoint(0, 0)), group->size());
  const QImage panel =
      screen->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height()).toImage();
  ok &= SaveImage(panel.scaled(panel.size() * 2), dir, QStringLiteral("preview-panel-2x"));
  window.close();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qv_screenshots OUTDIR [MEDIA_FILE]\n");
    return 2;
  }
  const bool previewOnly = std::string(argv[1]) == "--preview";
  if (previewOnly && argc < 4) {
    std::fprintf(stderr, "usage: qv_screenshots --preview OUTDIR MEDIA_FILE\n");
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qv::TRuntimeStartup startup;
  QApplication app(argc, argv);
  qv::app::PrepareApplication(app);
  qv::app::TQtMainThread mainThread;
  if (previewOnly) {
    QDir dir(QString::fromLocal8Bit(argv[2]));
    dir.mkpath(QStringLiteral("."));
    return PreviewShots(dir, QString::fromLocal8Bit(argv[3])) ? 0 : 1;
  }

  QDir dir(QString::fromLocal8Bit(argv[1]));
  dir.mkpath(QStringLiteral("."));
  const std::string media = argc > 2 ? argv[2] : "";
  const std::string iniPath = dir.filePath(QStringLiteral("system.ini")).toStdString();
  QFile::remove(QString::fromStdString(iniPath));
  qv::app::TSkinManager skins(iniPath, QCoreApplication::applicationDirPath());

  // With the media libraries loaded the picker greys out what they cannot make.
  qv::TEncorix encorix;
  encorix.LoadLibraries(
      (QCoreApplication::applicationDirPath() + QStringLiteral("/LibAV")).toStdString());

  ConversionSettings settings;
  settings.OutputFolder = dir.filePath(QStringLiteral("out")).toStdString();
  settings.SourceFile = media.empty() ? "/home/user/视频/clip.mkv" : media;
  qv::app::TForm8 options(settings, skins, "");
  options.SetLastChosenFile(media);
  options.SetCutOption(true, true);
  qv::app::TForm7 picker(settings, options, skins);

  bool ok = true;
  auto* pages = picker.findChild<QTabWidget*>(QStringLiteral("kelPageControl1"));
  for (int tab = 0; tab < 4; ++tab) {
    pages->setCurrentIndex(tab);
    ok &= Save(picker, dir, QStringLiteral("picker-page%1").arg(tab + 1));
  }
  picker.hide();
  pages->setCurrentIndex(0);

  const struct {
    int Index;
    const char* Name;
  } kOptions[] = {
      {500, "options-video-500"}, {4, "options-video-psp-4"}, {209, "options-audio-amr-209"}};
  for (const auto& shot : kOptions) {
    settings.OutputTypeIndex = shot.Index;
    options.hide();
    ok &= Save(options, dir, QString::fromLatin1(shot.Name));
  }
  options.hide();

  qv::app::TForm9 info(skins);
  info.SetTexts(qv::app::CutMediaInfo(qv::app::ProbeMedia(encorix.Probe(), media)));
  ok &= Save(info, dir, QStringLiteral("media-info"));
  info.hide();
  qv::app::TForm5 password(skins, dir.filePath(QStringLiteral("lock")).toStdString());
  ok &= Save(password, dir, QStringLiteral("password"));
  password.hide();
  qv::app::TForm4 about(skins);
  ok &= Save(about, dir, QStringLiteral("about"));
  about.hide();
  qv::app::TForm6 update(skins, iniPath);
  ok &= Save(update, dir, QStringLiteral("update"));
  update.hide();

  // A conversion preview window with a drawn picture (a real one needs a running conversion).
  qv::TBitmap picture;
  picture.SetSize(320, 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      std::uint8_t* p = picture.ScanLine(y) + x * 3;
      p[0] = static_cast<std::uint8_t>(y), p[1] = static_cast<std::uint8_t>(x * 255 / 319),
      p[2] = static_cast<std::uint8_t>((x / 40 + y / 40) % 2 ? 220 : 40);
    }
  qv::app::TPreviewForm preview;
  preview.PaintFrame(picture, 62500000);
  QApplication::processEvents();
  // The frame's caption is drawn by the window manager, so the shot shows the picture only.
  ok &= SaveImage(preview.grab().toImage(), dir, QStringLiteral("conversion-preview"));
  preview.hide();

  QStringList runMedia;
  for (int i = 3; i < argc; ++i) runMedia << QString::fromLocal8Bit(argv[i]);
  ok &= MainWindowShots(skins, dir, runMedia);

  // The picker in every skin, and all of them side by side at half size.
  const QSize thumb = picker.size() / 2;
  QImage overview(thumb.width() * 3, thumb.height() * 6, QImage::Format_RGB32);
  overview.fill(Qt::white);
  QPainter painter(&overview);
  int n = 0;
  for (const qv::app::Skin& skin : qv::app::Skins()) {
    skins.Choose(skin.Key);
    const QImage image = Shot(picker);
    ok &= SaveImage(image, dir,
                    QStringLiteral("skin-%1-picker").arg(QString::fromLatin1(skin.Key.data())));
    painter.drawImage(QRect(QPoint((n % 3) * thumb.width(), (n / 3) * thumb.height()), thumb),
                      image.scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter.setPen(Qt::red);
    painter.drawText((n % 3) * thumb.width() + 4, (n / 3) * thumb.height() + thumb.height() - 6,
                     QString::fromLatin1(skin.Key.data()));
    ++n;
  }
  painter.end();
  ok &= SaveImage(overview, dir, QStringLiteral("skins-overview"));
  skins.Choose("skin3");
  settings.OutputTypeIndex = 500;
  options.hide();
  ok &= Save(options, dir, QStringLiteral("skin-skin3-options"));
  return ok ? 0 : 1;
}
