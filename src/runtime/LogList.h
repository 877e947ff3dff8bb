// The unfinished library log line of every thread (private to the runtime).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv::detail {

class TLogList {
 public:
  // Appends a fragment to the thread's pending text (the prefix only when a line starts in an
  // empty item) and returns the lines it completes. Text after the last line feed waits.
  std::vector<std::string> Append(std::uint32_t threadId, const std::string& prefix,
                                  const std::string& piece);
  // Forgets a thread's pending text, so that a reused thread id starts clean.
  void Drop(std::uint32_t threadId);
  size_t ItemCount() const;

 private:
  mutable std::mutex mutex_;  // guards items_
  std::unordered_map<std::uint32_t, std::string> items_;
};

TLogList& LogList();

}  // namespace qv::detail
