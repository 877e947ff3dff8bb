// qv_bench_window TYPE OUTPUT_FOLDER FILE...: converts the files through the real main window,
// driven as a user would (drop the files, pick the type in the picker, "确定" in the options
// dialog, "转换"), and exits when the run has ended: 0 when every row is "完成".
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "app/model/IniFile.h"
#include "app/model/SystemSettings.h"
#include "app/shell/AppEnvironment.h"
#include "app/shell/QtMainThread.h"
#include "app/windows/FileListModel.h"
#include "app/windows/FormatPicker.h"
#include "app/windows/MainWindow.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/SkinManager.h"
#include "runtime/RuntimeStartup.h"

namespace {

// Answers the picker (the type's item, "下一步") and the options dialog ("确定").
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
  timer->start(5);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: qv_bench_window TYPE OUTPUT_FOLDER FILE...\n");
    return 2;
  }
  std::setlocale(LC_ALL, "");
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qv::TRuntimeStartup startup;
  QApplication app(argc, argv);
  qv::app::PrepareApplication(app);
  qv::app::TQtMainThread mainThread;

  const QString program = QCoreApplication::applicationDirPath();
  const std::string ini = std::string(argv[2]) + "/bench-window.ini";
  qv::app::IniFile(ini).WriteString(qv::app::kOutPathSection, qv::app::kOutPathKey, argv[2]);
  qv::app::TSkinManager skins(ini, program);
  qv::app::TForm1 window(skins, program.toStdString(), program.toStdString(), ini);
  window.findChild<QComboBox*>(QStringLiteral("cbAfterAll"))->setCurrentIndex(0);
  window.findChild<QComboBox*>(QStringLiteral("cbExisting"))->setCurrentIndex(1);  // overwrite
  window.show();

  QStringList files;
  for (int i = 3; i < argc; ++i) files << QString::fromLocal8Bit(argv[i]);
  int status = 1;
  QTimer::singleShot(0, &window, [&] {
    ClickThroughPicker(std::atoi(argv[1]));
    window.AddDroppedFiles(files);
    if (window.FileList().Count() != files.size()) {
      std::fprintf(stderr, "the files were not added\n");
      QApplication::exit(1);
      return;
    }
    window.findChild<QAbstractButton*>(QStringLiteral("btnStart"))->click();
  });
  // Polled: the run's end is the controller's state, not a signal of its own.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (window.Controller().Running() || window.FileList().Count() == 0) return;
    status = 0;
    for (int row = 0; row < window.FileList().Count(); ++row) {
      if (window.FileList().Row(row).State != QStringLiteral("完成")) status = 1;
    }
    QApplication::exit(status);
  });
  poll.start(5);
  const int result = QApplication::exec();
  return result != 0 ? result : status;
}
