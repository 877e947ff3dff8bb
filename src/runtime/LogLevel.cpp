/*
 * Maps log levels to the library's numeric levels and parses level names or integers.
 */
#include "LogLevel.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace qv {

int ToLibraryLevel(TLogLevel level) { return (static_cast<int>(level) - 1) * 8; }

TLogLevel FromLibraryLevel(int numericLevel) {
  // Division truncates: 32 gives 5 (llInfo), -1 gives 1 (llPanic), -16 gives -1 and 56 gives 8,
  // both clamped to llQuiet and llDebug.
  const int ordinal =
      std::clamp(numericLevel / 8 + 1, static_cast<int>(llQuiet), static_cast<int>(llDebug));
  return static_cast<TLogLevel>(ordinal);
}

int LibraryLevelFromName(const std::string& name) {
  struct Named {
    const char* name;
    int level;
  };
  static constexpr Named kNames[] = {{"quiet", -8},   {"panic", 0}, {"fatal", 8},    {"error", 16},
                                     {"warning", 24}, {"info", 32}, {"verbose", 40}, {"debug", 48}};
  // Names match in any case, so "Info" gives 32.
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const Named& n : kNames)
    if (lower == n.name) return n.level;

  // A whole decimal integer, optionally signed, nothing else.
  const std::string text = name;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // strtol skips leading whitespace, so it is rejected by hand; trailing text, an empty string and
  // values beyond int fail too.
  if (text.empty() || end == text.c_str() || *end != '\0' || errno == ERANGE || value < INT_MIN ||
      value > INT_MAX || std::isspace(static_cast<unsigned char>(text[0])))
    throw std::invalid_argument("'" + name + "' is not a valid integer value");
  return static_cast<int>(value);
}

}  // namespace qv
