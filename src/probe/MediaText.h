// Texts of durations and file sizes, shared by the probe's report, the preview window's
// caption and the application's dialogs.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// "hh:mm:ss.mmm" of a time in microseconds; "N/A" for the library's no-value timestamp
// (the smallest 64-bit integer).
std::string DurationText(std::int64_t microseconds);
// "1.50 GB", "2.00 MB", "3.25 KB" above each power of 1024; otherwise "%d Byte"
// (so -1 gives "-1 Byte").
std::string FormatFileSize(std::int64_t bytes);

}  // namespace qv
