/*
 * Converts option value texts into integers, reals, times and frame sizes, throwing
 * FFmpegException with a fixed message on bad text. Both integer readers share one parser that
 * takes the allowed bounds; times go through the library's av_parse_time, frame sizes through the
 * library's grammar and then a legacy one.
 */
#include "OptionValues.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/job/FFmpegException.h"
#include "runtime/LibraryEntries.h"
#include "runtime/StringFormat.h"

namespace qv {
namespace {

// Quotes the text as given, before trimming.
[[noreturn]] void NotInteger(const std::string& value) {
  throw FFmpegException(Format("'%s' is not a valid integer value", value.c_str()));
}

// Accepts an optional sign, then decimal digits or hexadecimal after "$" or "0x"; no spaces are
// allowed inside.
std::int64_t ParseInteger(const std::string& value, std::int64_t lo, std::int64_t hi) {
  const std::string t = TrimText(value);
  const char* p = t.data();
  const char* end = t.data() + t.size();
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  int base = 10;
  if (p < end && *p == '$') {
    base = 16;
    ++p;
  } else if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  // Rejects an empty digit part and a second sign such as "-+5".
  if (p == end || *p == '+' || *p == '-') NotInteger(value);
  std::uint64_t magnitude = 0;
  auto [next, ec] = std::from_chars(p, end, magnitude, base);
  if (ec != std::errc() || next != end) NotInteger(value);
  const std::uint64_t limit =
      negative ? static_cast<std::uint64_t>(-(lo + 1)) + 1 : static_cast<std::uint64_t>(hi);
  if (magnitude > limit) NotInteger(value);
  // Negating via magnitude - 1 lets a magnitude of 2^63 reach the 64-bit minimum without signed
  // overflow; "-0" gives 0.
  if (negative) return magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1) - 1;
  return static_cast<std::int64_t>(magnitude);
}

std::int64_t TimeValue(const std::string& option, const std::string& value, bool duration) {
  std::int64_t us = std::numeric_limits<std::int64_t>::min();
  const std::string t = TrimText(value);
  // us starts at the 64-bit minimum, so a parse that leaves it there also counts as failure.
  if (lib::av_parse_time(&us, t.c_str(), duration ? 1 : 0) < 0 ||
      us == std::numeric_limits<std::int64_t>::min())
    throw FFmpegException(Format("Invalid %s specification for %s: %s",
                                 duration ? "duration" : "date", option.c_str(), value.c_str()));
  return us;
}

}  // namespace

std::string TrimText(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

std::string LowerText(std::string text) {
  // Only ASCII letters change.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool SameTextNoCase(const std::string& a, const std::string& b) {
  return LowerText(a) == LowerText(b);
}

// Even "" and " 0" are true.
bool FlagValue(const std::string& value) { return value != "0"; }

int IntegerValue(const std::string& value) {
  return static_cast<int>(
      ParseInteger(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::int64_t Int64Value(const std::string& value) {
  return ParseInteger(value, std::numeric_limits<std::int64_t>::min(),
                      std::numeric_limits<std::int64_t>::max());
}

double RealValue(const std::string& value) {
  std::string t = TrimText(value);
  // std::from_chars takes no leading '+', so it is removed first; it parses with '.' whatever the
  // locale.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  double result = 0;
  auto [next, ec] = std::from_chars(t.data(), t.data() + t.size(), result);
  // The finiteness test rejects "inf" and "nan", which from_chars accepts.
  if (t.empty() || ec != std::errc() || next != t.data() + t.size() || !std::isfinite(result))
    throw FFmpegException(Format("'%s' is not a valid floating point value", value.c_str()));
  return result;
}

std::int64_t DurationValue(const std::string& option, const std::string& value) {
  return TimeValue(option, value, true);
}

std::int64_t DateValue(const std::string& option, const std::string& value) {
  return TimeValue(option, value, false);
}

long CStyleInteger(const char** p) {
  char* end = nullptr;
  // Base 0 picks decimal, 0x hexadecimal or leading-0 octal; with no digits end equals *p, so the
  // pointer stays put.
  const long v = std::strtol(*p, &end, 0);
  *p = end;
  return v;
}

bool ParseFrameSize(const std::string& text, int* width, int* height) {
  int w = 0, h = 0;
  // The library result counts only when both sizes are above 0; otherwise the legacy grammar gets
  // a chance.
  if (lib::av_parse_video_size(&w, &h, text.c_str()) >= 0 && w > 0 && h > 0) {
    *width = w;
    *height = h;
    return true;
  }
  // Legacy grammar, so that texts like "480*272  (note)" keep working.
  const char* p = text.c_str();
  char* end = nullptr;
  // errno is cleared once, so an overflow in either strtol call shows as ERANGE below.
  errno = 0;
  const long lw = std::strtol(p, &end, 10);
  // A width with nothing after it, such as "480", fails.
  if (end == p || *end == '\0') return false;
  // Skips exactly one separator character, whatever it is; "480*272  (note)" gives 480 and 272 and
  // ignores the rest.
  p = end + 1;
  const long lh = std::strtol(p, &end, 10);
  if (end == p || errno == ERANGE || lw <= 0 || lh <= 0 || lw > INT_MAX || lh > INT_MAX)
    return false;
  *width = static_cast<int>(lw);
  *height = static_cast<int>(lh);
  return true;
}

}  // namespace qv
