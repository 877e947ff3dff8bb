/*
 * Sets the startup password from the command line: it reads the password with echo off on a
 * terminal, asks again to confirm only on a terminal, rejects an empty one and stores its hash in
 * the lock folder.
 */
#include "app/shell/SetPassword.h"

#include <termios.h>
#include <unistd.h>

#include <istream>
#include <ostream>

#include "app/model/StartupPassword.h"

namespace qv::app {
namespace {

// Turns the terminal's echo off for as long as it lives.
class NoEcho {
 public:
  explicit NoEcho(bool terminal) {
    if (terminal && tcgetattr(STDIN_FILENO, &saved_) == 0) {
      termios quiet = saved_;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      // TCSAFLUSH drops unread input; active_ is set only on success, so the destructor restores
      // only what it changed.
      active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
  }
  ~NoEcho() {
    if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

bool ReadLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  // Strips a trailing carriage return left by CRLF input.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

int RunSetPassword(std::istream& in, bool terminal, std::ostream& out, std::ostream& err,
                   const std::string& lockFolder) {
  std::string password, again;
  {
    NoEcho quiet(terminal);
    if (terminal) out << "新密码: " << std::flush;
    if (!ReadLine(in, password)) {
      err << "quorvex: no password given\n";
      return 2;
    }
    // Piped input gives one line and no confirmation.
    if (terminal) {
      out << "\n再次输入新密码: " << std::flush;
      // A missing second line compares as empty, so it fails unless the first was empty too, which
      // the check below then rejects.
      if (!ReadLine(in, again)) again.clear();
      out << "\n";
      if (again != password) {
        err << "quorvex: the two passwords differ; nothing was changed\n";
        return 1;
      }
    }
  }
  if (password.empty()) {
    err << "quorvex: an empty password locks nothing; nothing was changed\n";
    return 1;
  }
  std::string error;
  if (!WritePasswordHash(lockFolder, password, &error)) {
    err << "quorvex: " << error << "\n";
    return 1;
  }
  out << "quorvex: the program is locked; the password hash is in " << lockFolder << "/ps\n";
  return 0;
}

}  // namespace qv::app
