// A small ini file read and written key by key, the way the settings file has always been
// used: every read looks at the file as it is now, every write rewrites it at once.
// UTF-8 text; section and key names compare without regard to ASCII case; values are trimmed.
#pragma once

#include <string>
#include <string_view>

namespace qv::app {

class IniFile {
 public:
  explicit IniFile(std::string path);

  const std::string& Path() const { return path_; }
  bool Exists() const;

  // The key's value, or `fallback` when the file, the section or the key is missing.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  // Sets one key, adding its section and key when missing. The first write creates the file
  // and its folder. False when the file cannot be written, or when a name or the value holds a
  // line break (it would break the file apart).
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);

 private:
  std::string path_;
};

}  // namespace qv::app
