// quorvex: the desktop converter. "quorvex FILE..." adds the files at start-up (the format
// picker asks for their output type); "quorvex --libraries [folder]" prints which media
// libraries were loaded from where instead; "quorvex --set-password" locks the program with a
// startup password.
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/model/StartupPassword.h"
#include "app/model/SystemSettings.h"
#include "app/shell/AppEnvironment.h"
#include "app/shell/DataFolder.h"
#include "app/shell/LibraryReport.h"
#include "app/shell/QtMainThread.h"
#include "app/shell/SetPassword.h"
#include "app/windows/MainWindow.h"
#include "app/windows/PasswordDialog.h"
#include "app/windows/SkinManager.h"
#include "runtime/RuntimeStartup.h"

namespace {

std::string ProgramFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path().string() : exe.parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
  // The C library's codeset decides which file names need the Unicode file protocol.
  std::setlocale(LC_ALL, "");
  qv::TRuntimeStartup startup;
  const std::string folder = ProgramFolder();
  if (argc > 1 && std::strcmp(argv[1], "--libraries") == 0) {
    return qv::app::PrintLibraryReport(argc > 2 ? argv[2] : folder + "/LibAV");
  }
  if (argc > 1 && std::strcmp(argv[1], "--set-password") == 0) {
    return qv::app::RunSetPassword(std::cin, isatty(STDIN_FILENO) == 1, std::cout, std::cerr,
                                   qv::app::PasswordLockFolder());
  }

  qv::app::ChoosePlatform();
  QApplication app(argc, argv);
  qv::app::PrepareApplication(app);
  qv::app::TQtMainThread mainThread;

  const std::string iniPath = qv::app::SettingsFilePath(qv::app::CurrentSettingsLocations(folder));
  const std::string data = qv::app::DataFolder(folder);
  qv::app::TSkinManager skins(iniPath, QString::fromStdString(data));
  skins.ApplyStored();
  // The startup lock is checked before the main window shows anything; a wrong password,
  // "退出" or closing the dialog ends the program.
  qv::app::TForm5 password(skins, qv::app::PasswordLockFolder());
  if (!qv::app::CheckStartupPassword(password)) return 1;
  qv::app::TForm1 window(skins, folder, data, iniPath);
  window.show();
  QStringList files;
  for (const QString& argument : QCoreApplication::arguments().mid(1)) {
    if (QFileInfo(argument).isFile()) files << QFileInfo(argument).absoluteFilePath();
  }
  // Once the event loop runs: the add shows modal dialogs.
  if (!files.isEmpty())
    QTimer::singleShot(0, &window, [&window, files] { window.AddDroppedFiles(files); });
  return QApplication::exec();
}
