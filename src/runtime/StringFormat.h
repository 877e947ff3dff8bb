// printf-style formatting into a std::string, for our own messages.
#pragma once

#include <cstdarg>
#include <string>

namespace qv {

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace qv
