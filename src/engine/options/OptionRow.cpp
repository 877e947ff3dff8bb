/*
 * Reads option value texts into the pending options a row names, and writes them back as text.
 * Each row maker fixes the value kind that matches its field's type, and only HandlerRow sets a
 * handler. StoreOption visits the row's field pointer, parses the text with OptionValues and
 * applies the row's range; OptionText visits the same pointer to render that field of a given
 * TPendingOptions. OptionDefault renders it from a default-built TPendingOptions, so member
 * initialisers are the only source of defaults.
 */
#include "OptionRow.h"

#include <cinttypes>
#include <cmath>

#include "OptionValues.h"
#include "engine/job/FFmpegException.h"
#include "runtime/StringFormat.h"

namespace qv {
namespace {

// Merges the lambdas into one visitor so std::visit can take one overload per alternative of
// TPendingField.
template <class... Ts>
struct TOverload : Ts... {
  using Ts::operator()...;
};

// The range's rule for Value; the value to store.
double InRange(const TOptionRow& row, double value) {
  const TOptionRange& r = row.Range;
  if (r.Rule == rrNone) return value;
  // The negated comparisons also count a NaN as low, so clamping turns it into Min; with AboveMin
  // a value equal to Min is low too.
  const bool low = r.AboveMin ? !(value > r.Min) : !(value >= r.Min);
  const bool high = !(value <= r.Max);
  if (!low && !high) return value;
  if (r.Rule == rrRefuse) throw FFmpegException(r.Refusal);
  // Clamp example: Min 0, Max 100, value 150 gives 100, value -3 gives 0.
  return low ? r.Min : r.Max;
}

// Int64 rows parse over the full 64-bit range and every other integer kind over int's range, so
// "3000000000" fails for an int row.
std::int64_t IntegerOf(const TOptionRow& row, const std::string& value) {
  const std::int64_t v = row.Kind == okInt64 ? Int64Value(value) : IntegerValue(value);
  if (row.Range.Rule == rrNone) return v;
  const double bounded = InRange(row, static_cast<double>(v));
  // When the range kept the value, the original integer is returned rather than the double, so
  // numbers above 2^53 keep their exact digits.
  return bounded == static_cast<double>(v) ? v : static_cast<std::int64_t>(bounded);
}

}  // namespace

TOptionRow FlagRow(const char* name, bool TPendingOptions::*field) {
  return {name, okFlag, field, {}};
}
TOptionRow SetRow(const char* name, bool TPendingOptions::*field) {
  return {name, okSet, field, {}};
}
TOptionRow IntegerRow(const char* name, int TPendingOptions::*field, TOptionRange range) {
  return {name, okInteger, field, range};
}
TOptionRow FrameLimitRow(const char* name, TFrameKind kind) {
  return {name, okInteger, TFrameLimitField{kind}, {}};
}
TOptionRow Int64Row(const char* name, std::uint64_t TPendingOptions::*field, TOptionRange range) {
  return {name, okInt64, field, range};
}
TOptionRow RealRow(const char* name, float TPendingOptions::*field, TOptionRange range) {
  return {name, okReal, field, range};
}
TOptionRow DurationRow(const char* name, std::int64_t TPendingOptions::*field) {
  return {name, okDuration, field, {}};
}
TOptionRow TextRow(const char* name, std::string TPendingOptions::*field) {
  return {name, okText, field, {}};
}
TOptionRow TextRow(const char* name, std::optional<std::string> TPendingOptions::*field) {
  return {name, okText, field, {}};
}
// The field stays monostate, so StoreOption and OptionText do nothing for a handler row.
TOptionRow HandlerRow(const char* name, TOptionKind kind, TOptionHandler handler) {
  return {name, kind, std::monostate{}, {}, handler};
}

void StoreOption(const TOptionRow& row, TPendingOptions& pending, const std::string& value) {
  std::visit(
      TOverload{
          [](std::monostate) {},
          [&](bool TPendingOptions::*f) { pending.*f = row.Kind == okSet || FlagValue(value); },
          [&](int TPendingOptions::*f) { pending.*f = static_cast<int>(IntegerOf(row, value)); },
          [&](TFrameLimitField f) {
            pending.MaxFrames[f.Kind] = static_cast<int>(IntegerOf(row, value));
          },
          [&](std::uint64_t TPendingOptions::*f) {
            // The rows' ranges keep a 64-bit number at or above 0.
            pending.*f = static_cast<std::uint64_t>(IntegerOf(row, value));
          },
          [&](float TPendingOptions::*f) {
            // The range is checked on the double before narrowing to float.
            pending.*f = static_cast<float>(InRange(row, RealValue(value)));
          },
          [&](std::int64_t TPendingOptions::*f) { pending.*f = DurationValue(row.Name, value); },
          [&](std::string TPendingOptions::*f) { pending.*f = value; },
          [&](std::optional<std::string> TPendingOptions::*f) { pending.*f = value; },
      },
      row.Field);
}

std::string OptionDefault(const TOptionRow& row) {
  // Built once, on first use.
  static const TPendingOptions defaults;
  return OptionText(row, defaults);
}

std::string OptionText(const TOptionRow& row, const TPendingOptions& defaults) {
  return std::visit(
      TOverload{
          [](std::monostate) { return std::string(); },
          [&](bool TPendingOptions::*f) { return std::string(defaults.*f ? "1" : "0"); },
          [&](int TPendingOptions::*f) { return std::to_string(defaults.*f); },
          [&](TFrameLimitField f) { return std::to_string(defaults.MaxFrames[f.Kind]); },
          [&](std::uint64_t TPendingOptions::*f) { return std::to_string(defaults.*f); },
          [&](float TPendingOptions::*f) { return Format("%.9g", defaults.*f); },
          // Seconds with their fraction, as a duration text reads them.
          [&](std::int64_t TPendingOptions::*f) {
            // Integer division truncates towards zero, so -1500000 gives whole -1 and part
            // -500000, printed "-1.500000"; 2500000 prints "2.500000".
            const std::int64_t us = defaults.*f;
            const std::int64_t whole = us / 1000000, part = us % 1000000;
            // The sign is added by hand only when whole is 0, since -500000 gives whole 0 and
            // would otherwise print "0.500000" instead of "-0.500000".
            return Format("%s%" PRId64 ".%06" PRId64, us < 0 && whole == 0 ? "-" : "", whole,
                          part < 0 ? -part : part);
          },
          [&](std::string TPendingOptions::*f) { return defaults.*f; },
          [&](std::optional<std::string> TPendingOptions::*f) {
            // An unset optional renders as empty text.
            return (defaults.*f).value_or("");
          },
      },
      row.Field);
}

}  // namespace qv
