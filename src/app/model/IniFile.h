// A small ini file read and written key by key, the way the settings file has always been
// used: every read looks at the file as it is now, every write rewrites it at once.
// UTF-8 text; section and key names compare without regard to ASCII case; values are trimmed.
//
// A settings file is never lost: a file that is there but cannot be read (no permission, not
// a regular file, over kMaxSize) is left alone, its keys read as missing and every write
// refused, with the reason logged once. A write goes through a symbolic link to its target,
// through a uniquely named temporary file that is flushed to disk before it replaces the old.
#pragma once

#include <string>
#include <string_view>

namespace qv::app {

class IniFile {
 public:
  explicit IniFile(std::string path);

  static constexpr std::size_t kMaxSize = 1 << 20;

  const std::string& Path() const { return path_; }
  bool Exists() const;
  // Why the file was refused the last time it was looked at; empty when it was readable or
  // missing.
  const std::string& Problem() const { return problem_; }

  // The key's value, or `fallback` when the file, the section or the key is missing (or the
  // value holds a NUL).
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  // Sets one key, adding its section and key when missing. The first write creates the file
  // and its folder. False when the file cannot be written, or when a name or the value holds a
  // line break or a NUL (it would break the file apart), and when the file is there but
  // could not be read.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);

 private:
  struct Contents;
  // The file's lines; Refused when it is there but unusable (Problem() says why).
  Contents Load() const;
  void Refuse(std::string reason) const;

  std::string path_;
  mutable std::string problem_;
};

}  // namespace qv::app
