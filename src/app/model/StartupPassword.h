// The startup lock. A system-wide folder (the first of $XDG_CONFIG_DIRS, default /etc/xdg, then
// "quorvex/Check_PsP") locks the program while it exists; its file "ps" holds the password,
// either as a password hash of the system's crypt(3) format ("$y$...", "$6$...") or, for locks
// made before hashes were accepted, as the password with every byte XOR 0x4C. Nothing else opens
// the lock: an administrator who forgot the password removes the folder.
#pragma once

#include <string>

namespace qv::app {

// The lock folder as the environment names it now.
std::string PasswordLockFolder();
bool PasswordLockExists(const std::string& folder);
// The exact bytes of "ps" in the folder; empty when the file is missing or unreadable.
std::string ReadStoredPassword(const std::string& folder);

// True when `typed` opens a lock whose stored value is `stored`. A value that is a hash the
// system's crypt knows is checked only as a hash (its XOR reading would be a way in for anyone
// who can read the file); any other value as the XOR 0x4C form. Compared in constant time.
bool PasswordMatches(const std::string& typed, const std::string& stored);

// A fresh hash of `password` in the system's preferred method (yescrypt where available, else
// SHA-512). Empty on failure.
std::string HashPassword(const std::string& password);
// Creates the folder when missing and replaces "ps" with a hash of `password` (written to a
// temporary file first, so a failed write leaves the old lock as it was).
bool WritePasswordHash(const std::string& folder, const std::string& password, std::string* error);

}  // namespace qv::app
