/*
 * Reads, checks and writes the startup lock's password file. PasswordLockFolder derives the folder
 * from the environment, and ReadStoredPassword returns the file's raw bytes. PasswordMatches
 * checks those bytes as a crypt hash when the library accepts them as one, and otherwise in the
 * XOR form. HashPassword and WritePasswordHash make and store a new crypt hash, replacing the file
 * by renaming a temporary beside it.
 */
#include "app/model/StartupPassword.h"

#include <crypt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace qv::app {
namespace {

namespace fs = std::filesystem;

bool ConstantTimeEqual(const std::string& a, const std::string& b) {
  // The length is not secret (the XOR form keeps it anyway); the contents are.
  if (a.size() != b.size()) return false;
  // OR-ing every byte difference reads the whole string whatever the first mismatch, so the time
  // depends only on the length.
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// crypt_checksalt rejects settings the library does not support, so such values are compared in
// the XOR form.
bool IsCryptHash(const std::string& stored) {
  return !stored.empty() && stored[0] == '$' && crypt_checksalt(stored.c_str()) == CRYPT_SALT_OK;
}

}  // namespace

std::string PasswordLockFolder() {
  std::string dirs;
  if (const char* env = std::getenv("XDG_CONFIG_DIRS")) dirs = env;
  // "/opt/etc:/etc/xdg" gives "/opt/etc". An unset or empty variable, or one starting with ':',
  // leaves first empty and selects /etc/xdg.
  std::string first = dirs.substr(0, dirs.find(':'));
  if (first.empty()) first = "/etc/xdg";
  return first + "/quorvex/Check_PsP";
}

bool PasswordLockExists(const std::string& folder) {
  std::error_code ec;
  return fs::is_directory(fs::path(folder), ec);
}

std::string ReadStoredPassword(const std::string& folder) {
  std::ifstream in(fs::path(folder) / "ps", std::ios::binary);
  // Reads to the end of the file without trimming, so a trailing newline becomes part of the
  // stored value.
  return {std::istreambuf_iterator<char>(in), {}};
}

bool PasswordMatches(const std::string& typed, const std::string& stored) {
  if (IsCryptHash(stored)) {
    // crypt_data is large, so it goes on the heap, and zeroing it hands crypt_rn a freshly
    // initialised buffer.
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char* hash = crypt_rn(typed.c_str(), stored.c_str(), data.get(), sizeof(crypt_data));
    // crypt_rn's result repeats the setting followed by the hash, so it is compared with the whole
    // stored value. A result starting with '*' marks failure.
    return hash != nullptr && hash[0] != '*' && ConstantTimeEqual(hash, stored);
  }
  std::string legacy = typed;
  // XOR is its own inverse, so encoding the typed text can be compared with the stored bytes
  // directly: typed 'A' (0x41) becomes 0x0D.
  for (char& c : legacy) c = static_cast<char>(c ^ 0x4C);
  return ConstantTimeEqual(legacy, stored);
}

std::string HashPassword(const std::string& password) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // A null prefix asks for the library's preferred method (yescrypt on Debian 12).
  if (crypt_gensalt_rn(nullptr, 0, nullptr, 0, setting, sizeof setting) == nullptr &&
      crypt_gensalt_rn("$6$", 0, nullptr, 0, setting, sizeof setting) == nullptr)
    return {};
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  // The setting carries the method and a random salt, so two hashes of the same password differ.
  const char* hash = crypt_rn(password.c_str(), setting, data.get(), sizeof(crypt_data));
  if (hash == nullptr || hash[0] == '*') return {};
  return hash;
}

bool WritePasswordHash(const std::string& folder, const std::string& password, std::string* error) {
  auto fail = [error](const std::string& text) {
    if (error) *error = text;
    return false;
  };
  const std::string hash = HashPassword(password);
  // HashPassword reports failure only as an empty result, so errno here is whatever the crypt
  // calls left.
  if (hash.empty()) return fail("cannot hash the password: " + std::string(std::strerror(errno)));
  std::error_code ec;
  fs::create_directories(fs::path(folder), ec);
  if (ec) return fail("cannot create \"" + folder + "\": " + ec.message());
  const fs::path target = fs::path(folder) / "ps";
  // The hash goes to a temporary file first and is renamed over "ps" only after a good write. A
  // failed write therefore leaves the old "ps" whole, and the rename replaces it in one step
  // within the same folder.
  const fs::path temporary = fs::path(folder) / ".ps.new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << hash;
    out.close();
    if (!out) {
      fs::remove(temporary, ec);
      return fail("cannot write \"" + temporary.string() + "\"");
    }
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return fail("cannot replace \"" + target.string() + "\": " + ec.message());
  }
  return true;
}

}  // namespace qv::app
