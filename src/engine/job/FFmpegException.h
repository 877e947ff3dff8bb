// The exception the engine raises for every failure it reports by exception.
#pragma once

#include <stdexcept>
#include <string>

namespace qv {

class FFmpegException : public std::runtime_error {
 public:
  explicit FFmpegException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace qv
