// Conversions of option value texts into the kinds the option table uses. Each conversion
// that can fail throws FFmpegException with the engine's message for it.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// Leading and trailing characters up to and including the space removed.
std::string TrimText(const std::string& text);
std::string LowerText(std::string text);
bool SameTextNoCase(const std::string& a, const std::string& b);

// True unless the value is exactly "0".
bool FlagValue(const std::string& value);
// "'%s' is not a valid integer value" on failure; decimal, or hexadecimal after "0x" or "$".
int IntegerValue(const std::string& value);
std::int64_t Int64Value(const std::string& value);
// "'%s' is not a valid floating point value" on failure.
double RealValue(const std::string& value);
// Microseconds. "Invalid duration specification for %s: %s" (or "date") on failure.
std::int64_t DurationValue(const std::string& option, const std::string& value);
std::int64_t DateValue(const std::string& option, const std::string& value);

// C-style integer (decimal, 0x hexadecimal, leading-0 octal) at *p, advancing *p past it;
// 0 when no digits are there.
long CStyleInteger(const char** p);

// Width and height of a frame-size text: the library's grammar first, then the legacy one
// (width, any one character, height, anything after it ignored). False when neither gives
// two sizes above 0.
bool ParseFrameSize(const std::string& text, int* width, int* height);

}  // namespace qv
