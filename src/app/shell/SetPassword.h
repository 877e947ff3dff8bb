// "quorvex --set-password": the administrator locks the program with a password, stored as a
// crypt(3) hash in the startup lock folder.
#pragma once

#include <iosfwd>
#include <string>

namespace qv::app {

// Reads the new password from `in`: twice, without echo, from a terminal; one line otherwise
// (for scripts). Writes its hash into `lockFolder`. Returns the process exit code.
int RunSetPassword(std::istream& in, bool terminal, std::ostream& out, std::ostream& err,
                   const std::string& lockFolder);

}  // namespace qv::app
