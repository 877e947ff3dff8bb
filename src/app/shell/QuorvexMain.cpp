// quorvex: the desktop converter. "quorvex --libraries [folder]" prints which media libraries
// were loaded from where instead; "quorvex --set-password" locks the program with a password.
#include <QApplication>
#include <QCoreApplication>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <unistd.h>
#include <string>

#include "app/model/StartupPassword.h"
#include "app/model/SystemSettings.h"
#include "app/shell/AppEnvironment.h"
#include "app/shell/LibraryReport.h"
#include "app/shell/QtMainThread.h"
#include "app/shell/SetPassword.h"
#include "app/windows/BareMainWindow.h"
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
  qv::app::TSkinManager skins(iniPath, QString::fromStdString(folder));
  skins.ApplyStored();
  // The startup lock is checked before the main window shows anything; a wrong password,
  // "退出" or closing the dialog ends the program.
  qv::app::TForm5 password(skins, qv::app::PasswordLockFolder());
  if (!qv::app::CheckStartupPassword(password)) return 1;
  qv::app::TBareMainWindow window(skins, iniPath, folder);
  window.show();
  return QApplication::exec();
}
