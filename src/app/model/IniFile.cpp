/*
 * Reads and writes single keys of an ini file, loading the whole file on every call. Load opens it
 * without blocking, accepts only a regular file up to kMaxSize, and marks the result missing,
 * loaded or refused; Refuse logs the reason and keeps it in problem_. ReadString scans the loaded
 * lines. WriteString edits or inserts one line, then WriteLines saves all of them through a
 * temporary file and a rename.
 */
#include "app/model/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/FFmpegLogger.h"
#include "runtime/StringFormat.h"

namespace qv::app {

namespace {

namespace fs = std::filesystem;

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Compares ASCII case only, byte by byte; the four-iterator std::equal also demands equal lengths,
// so "Key" matches "KEY" but not "Keys".
bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// A final "\n" starts no extra line and an empty text gives none; a carriage return before each
// "\n" is dropped, so "a\r\n\r\nb" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  // A three-byte marker at the very start of the text is removed, so the first line's name
  // compares as written.
  if (!lines.empty() && lines.front().starts_with("\xEF\xBB\xBF")) lines.front().erase(0, 3);
  return lines;
}

std::string SystemText(int error) {
  char buffer[256] = {};
  return strerror_r(error, buffer, sizeof buffer);
}

// The file the name finally stands for: a symbolic link is followed (also when its target
// does not exist yet), so a write replaces the target and keeps the link.
fs::path FinalTarget(const fs::path& path) {
  fs::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
    const fs::path next = fs::read_symlink(current, ec);
    if (ec) return current;
    // A relative target counts from the link's own folder: "/c/s.ini" linking to "../d/s.ini"
    // gives "/c/../d/s.ini".
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return current;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return Trim(line.substr(1, line.size() - 2));
}

struct KeyLine {
  std::string_view Key;
  std::string_view Value;
};

std::optional<KeyLine> KeyOf(std::string_view line) {
  const auto trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return std::nullopt;
  const auto eq = trimmed.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  // The split is at the first "=", so the value may hold more: "a = b=c" gives key "a" and value
  // "b=c".
  return KeyLine{Trim(trimmed.substr(0, eq)), Trim(trimmed.substr(eq + 1))};
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write counts as failure, so the loop cannot spin; a short write continues from
    // where it stopped.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::error_code ec;
  const fs::path target = FinalTarget(path);
  // A folder that cannot be made is not reported here; mkstemp below then fails and the save
  // returns false.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::string text;
  for (const auto& line : lines) text += line + '\n';
  // Written beside under a name of its own (two programs saving at once never share one) and
  // renamed over once it is on disk, so a failure or a crash never leaves half a file.
  std::string temp = target.string() + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  struct stat old {};
  // mkstemp makes the temporary owner-only, so the old file's permission bits are copied to keep
  // the replaced file's access; a new file keeps the temporary's mode.
  if (::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
  // Closed on every path, and a failing close also counts as a failed save.
  ok = ::close(fd) == 0 && ok;
  if (ok) {
    fs::rename(temp, target, ec);
    ok = !ec;
  }
  if (!ok) fs::remove(temp, ec);
  return ok;
}

}  // namespace

struct IniFile::Contents {
  // Missing and Refused both leave Lines empty, so reads fall back alike; only WriteString tells
  // them apart.
  enum { Missing, Loaded, Refused } State = Missing;
  std::vector<std::string> Lines;
};

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

void IniFile::Refuse(std::string reason) const {
  // Logging only when the reason changes keeps repeated reads of the same bad file to one warning.
  if (reason != problem_)
    GetLogger().Log(nullptr, llWarning,
                    "%s: %s; the settings in it are not used and it is left as it is",
                    path_.c_str(), reason.c_str());
  problem_ = std::move(reason);
}

IniFile::Contents IniFile::Load() const {
  Contents contents;
  // open takes a C string, so a NUL would quietly open a shorter name.
  if (path_.find('\0') != std::string::npos) {
    Refuse("the name holds a NUL character");
    contents.State = Contents::Refused;
    return contents;
  }
  // Not blocking: a FIFO (or a device) of that name must not hold the program up.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A missing file, or a path through something that is not a folder, reads as empty: no problem
    // is kept and a write may create it.
    if (errno == ENOENT || errno == ENOTDIR) {
      problem_.clear();
      return contents;
    }
    Refuse(SystemText(errno));
    contents.State = Contents::Refused;
    return contents;
  }
  struct TClose {
    int fd;
    ~TClose() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    Refuse("not a regular file");
    contents.State = Contents::Refused;
    return contents;
  }
  // Read whole, but never more than a settings file can sensibly hold (it may be growing).
  std::string text;
  // One byte more than allowed is read, so a file of exactly kMaxSize bytes fits while a larger
  // one fills the buffer: kMaxSize + 5 bytes stop at kMaxSize + 1 and are refused.
  text.resize(kMaxSize + 1);
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Refuse(SystemText(errno));
      contents.State = Contents::Refused;
      return contents;
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  if (size > kMaxSize) {
    Refuse(Format("larger than %zu bytes", kMaxSize));
    contents.State = Contents::Refused;
    return contents;
  }
  text.resize(size);
  problem_.clear();
  contents.State = Contents::Loaded;
  contents.Lines = SplitLines(text);
  return contents;
}

bool IniFile::Exists() const {
  std::error_code ec;
  return fs::is_regular_file(path_, ec);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  const Contents contents = Load();
  bool inSection = false;
  for (const auto& line : contents.Lines) {
    if (const auto name = SectionOf(line)) {
      // Every section of that name counts, not only the first; lines before any header never
      // match, and the first matching key wins.
      inSection = SameName(*name, section);
    } else if (inSection) {
      const auto entry = KeyOf(line);
      if (!entry || !SameName(entry->Key, key)) continue;
      // A NUL would cut every name made from the value short of what it shows.
      if (entry->Value.find('\0') != std::string_view::npos) break;
      return std::string(entry->Value);
    }
  }
  return std::string(fallback);
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  // A "]" in the section would end its header early and an "=" in the key would move the split, so
  // neither could be read back as written.
  if (section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos) {
    return false;
  }
  if (value.find('\0') != std::string_view::npos || section.find('\0') != std::string_view::npos ||
      key.find('\0') != std::string_view::npos)
    return false;
  Contents contents = Load();
  // Never replace what could not be read: every other setting in it would be gone.
  if (contents.State == Contents::Refused) return false;
  auto& lines = contents.Lines;
  const std::string entry = std::string(key) + "=" + std::string(value);

  std::optional<std::size_t> sectionEnd;  // line after the section's last non-blank line
  bool inSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const auto name = SectionOf(lines[i])) {
      // Only the first section of that name is edited. If the key sits only in a later duplicate,
      // a new one goes into the first, where ReadString finds it first.
      if (inSection) break;
      inSection = SameName(*name, section);
      if (inSection) sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    const auto found = KeyOf(lines[i]);
    if (found && SameName(found->Key, key)) {
      lines[i] = entry;
      return WriteLines(path_, lines);
    }
    // Blank lines do not move the end, so a new key goes before the gap: "[a]", "x=1", "", "[b]"
    // with y=2 becomes "[a]", "x=1", "y=2", "", "[b]".
    if (!Trim(lines[i]).empty()) sectionEnd = i + 1;
  }
  if (sectionEnd) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*sectionEnd), entry);
  } else {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  }
  return WriteLines(path_, lines);
}

}  // namespace qv::app
