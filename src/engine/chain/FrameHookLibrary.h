// Frame-hook libraries (option "vhook"): shared libraries that change every decoded picture
// in place. The libraries are loaded once per process and stay loaded; each job keeps its
// own list of hooks with their contexts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FrameHookAbi.h"

namespace qv {

struct TFrameHookEntry {
  TFrameHookConfigure Configure = nullptr;
  TFrameHookProcess Process = nullptr;
  TFrameHookRelease Release = nullptr;
  void* Context = nullptr;
};

// The hooks of one job, in the order added. Destroying or clearing the list calls each
// hook's Release in that order.
class TFrameHookList {
 public:
  TFrameHookList() = default;
  ~TFrameHookList() { Clear(); }
  TFrameHookList(const TFrameHookList&) = delete;
  TFrameHookList& operator=(const TFrameHookList&) = delete;

  // Value: the library file name followed by its arguments, split at "|" when the value
  // holds one, else at blanks. Loads the library (or reuses it), finds its entry points and
  // configures it. Failures are logged through the media library's log at its error level
  // and raise FFmpegException "Failed to add video hook function: " + Value.
  void Add(const std::string& value);
  // Every hook's Process in order.
  void Process(TFrameHookPicture& picture, int pixFmt, int width, int height,
               std::int64_t pts) const;
  void Clear();
  bool Empty() const { return entries_.empty(); }
  std::size_t Size() const { return entries_.size(); }

 private:
  std::vector<TFrameHookEntry> entries_;
};

// Splits a "vhook" value into argv: at "|" when it holds one, else at blanks; runs of
// separators count as one.
std::vector<std::string> SplitFrameHookArguments(const std::string& value);

// At most this many tokens (library name included) are accepted.
inline constexpr int kMaxFrameHookArguments = 63;

}  // namespace qv
