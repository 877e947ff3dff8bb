// A row of the option table: the option's name, the kind of value it takes and, for a plain
// setting, the pending option it writes and the range its value must lie in. The pending
// option's member initialiser is the row's default, so a default is written down once. A row
// whose option does more than store a value names the job's handler instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "PendingOptions.h"

namespace qv {

class TCustomFFmpeg;

// How the value text is read (OptionValues.h). Set: true whatever the value; any: unused.
enum TOptionKind { okAny, okSet, okFlag, okInteger, okInt64, okReal, okDuration, okDate, okText };

// The frame limit of one kind of stream (TPendingOptions::MaxFrames).
struct TFrameLimitField {
  TFrameKind Kind;
};

using TPendingField = std::variant<std::monostate, bool TPendingOptions::*, int TPendingOptions::*,
                                   float TPendingOptions::*, std::int64_t TPendingOptions::*,
                                   std::uint64_t TPendingOptions::*, std::string TPendingOptions::*,
                                   std::optional<std::string> TPendingOptions::*, TFrameLimitField>;

// What a number outside the range does: fail with Refusal, or take the nearest bound.
enum TRangeRule { rrNone, rrRefuse, rrClamp };

struct TOptionRange {
  TRangeRule Rule = rrNone;
  double Min = 0, Max = 0;
  bool AboveMin = false;          // Min itself lies outside
  const char* Refusal = nullptr;  // rrRefuse
};

using TOptionHandler = void (*)(TCustomFFmpeg& job, const std::string& name,
                                const std::string& value);

struct TOptionRow {
  const char* Name;
  TOptionKind Kind;
  TPendingField Field;  // the plain setting; monostate for a handler row
  TOptionRange Range;
  TOptionHandler Handler = nullptr;
};

// Row makers: a field's type decides which kinds may write it.
TOptionRow FlagRow(const char* name, bool TPendingOptions::*field);
TOptionRow SetRow(const char* name, bool TPendingOptions::*field);
TOptionRow IntegerRow(const char* name, int TPendingOptions::*field, TOptionRange range = {});
TOptionRow FrameLimitRow(const char* name, TFrameKind kind);
TOptionRow Int64Row(const char* name, std::uint64_t TPendingOptions::*field, TOptionRange range);
TOptionRow RealRow(const char* name, float TPendingOptions::*field, TOptionRange range = {});
TOptionRow DurationRow(const char* name, std::int64_t TPendingOptions::*field);
TOptionRow TextRow(const char* name, std::string TPendingOptions::*field);
TOptionRow TextRow(const char* name, std::optional<std::string> TPendingOptions::*field);
TOptionRow HandlerRow(const char* name, TOptionKind kind, TOptionHandler handler);

// A plain row: reads Value by the row's kind into its pending option. Throws FFmpegException
// with the kind's message for text of the wrong kind and the range's for a refused number.
void StoreOption(const TOptionRow& row, TPendingOptions& pending, const std::string& value);
// A plain row's pending option in Pending as option text that reads back to it; empty for a
// text option without a value and for a handler row. OptionDefault: in a new job.
std::string OptionText(const TOptionRow& row, const TPendingOptions& pending);
std::string OptionDefault(const TOptionRow& row);

}  // namespace qv
