/*
 * Renders conversion progress as text. A small UTF-8 width model decodes code points and counts
 * their columns, so lines can be fitted to the terminal. TProgressView keeps each task's state in
 * a map keyed by task index. Started stamps a task's start time, and Update derives fps, speed and
 * ETA from each report, stores the formatted fields, and either prints a plain line or erases and
 * redraws the live block. Finish and Message erase the block, print their text above it, then
 * redraw it. Every report and end state can also go out as one JSON object per line on a separate
 * stream.
 */
#include "ProgressView.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/StringFormat.h"

namespace qv::cli {
namespace {

// One code point of UTF-8 at `i` (advanced); a stray byte is itself.
char32_t NextCodePoint(const std::string& text, std::size_t& i) {
  // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4; a
  // continuation byte or invalid lead counts as 1.
  const unsigned char c = static_cast<unsigned char>(text[i]);
  const int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  // A lone byte, or a sequence cut off by the end of the text, advances one byte and returns that
  // byte's value, so the caller's loop always moves forward.
  if (length == 1 || i + length > text.size()) {
    ++i;
    return c;
  }
  // Masks off the length prefix: for length 2, 0x7f >> 2 = 0x1f keeps five bits; for 3 it keeps
  // 0x0f, for 4 it keeps 0x07.
  char32_t cp = c & (0x7f >> length);
  for (int k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    // A byte that is not 10xxxxxx makes the lead byte stray; only the lead is consumed, so the
    // following byte is decoded on its own next time.
    if ((next & 0xc0) != 0x80) {
      ++i;
      return c;
    }
    // Worked example: "é" is C3 A9, so cp starts at 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (next & 0x3f);
  }
  i += length;
  return cp;
}

// Combining diacritics, zero-width spaces and marks, and variation selectors take no column; the
// listed CJK, Hangul, fullwidth and some emoji ranges take two; everything else takes one.
int CodePointWidth(char32_t cp) {
  if ((cp >= 0x300 && cp <= 0x36f) || (cp >= 0x200b && cp <= 0x200f) ||
      (cp >= 0xfe00 && cp <= 0xfe0f))
    return 0;
  const bool wide = (cp >= 0x1100 && cp <= 0x115f) || (cp >= 0x2e80 && cp <= 0x303e) ||
                    (cp >= 0x3041 && cp <= 0x33ff) || (cp >= 0x3400 && cp <= 0x4dbf) ||
                    (cp >= 0x4e00 && cp <= 0x9fff) || (cp >= 0xa000 && cp <= 0xa4cf) ||
                    (cp >= 0xac00 && cp <= 0xd7a3) || (cp >= 0xf900 && cp <= 0xfaff) ||
                    (cp >= 0xfe30 && cp <= 0xfe4f) || (cp >= 0xff00 && cp <= 0xff60) ||
                    (cp >= 0xffe0 && cp <= 0xffe6) || (cp >= 0x1f300 && cp <= 0x1f64f) ||
                    (cp >= 0x20000 && cp <= 0x3fffd);
  return wide ? 2 : 1;
}

// Floating seconds, so the fps and speed divisions keep their fractions.
double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

// Never returns Quiet. A file or pipe cannot take cursor movement, and a missing, empty or "dumb"
// TERM is treated as unable to take escape codes.
TProgressMode ModeOf(std::FILE* out) {
  const char* term = std::getenv("TERM");
  if (isatty(fileno(out)) == 0 || term == nullptr || *term == '\0' ||
      std::strcmp(term, "dumb") == 0)
    return TProgressMode::Lines;
  return TProgressMode::Terminal;
}

// Queried on each call, so a resized window is picked up; a failed query or a zero width falls
// back to 80.
int TerminalColumns(std::FILE* out) {
  winsize size{};
  if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// Sums per-code-point widths; for example "a日" is 1 + 2 = 3 columns.
int DisplayWidth(const std::string& text) {
  int width = 0;
  for (std::size_t i = 0; i < text.size();) width += CodePointWidth(NextCodePoint(text, i));
  return width;
}

std::string FitToColumns(const std::string& head, const std::string& name, int columns) {
  if (DisplayWidth(head) + DisplayWidth(name) <= columns) return head + name;
  // Room left for the tail of the name: a 10-column head on a 30-column line leaves 19.
  int room = columns - DisplayWidth(head) - 1;  // "…" takes one column
  // When the head cannot fit beside the ellipsis, head and name are cut as one text, so the line
  // still ends with the end of the file name.
  if (room < 0) return FitToColumns("", head + name, columns);
  // Byte offsets of each code point, so the name can be walked backward by whole characters.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < name.size();) {
    starts.push_back(i);
    NextCodePoint(name, i);
  }
  std::size_t keepFrom = name.size();
  // Keeps characters from the end while their width still fits. The first one that does not fit
  // stops the walk, so the kept part is a contiguous tail: "abcdef" with room 3 becomes head +
  // "…def".
  for (std::size_t k = starts.size(); k-- > 0;) {
    std::size_t at = starts[k];
    const int width = CodePointWidth(NextCodePoint(name, at));
    if (room < width) break;
    room -= width;
    keepFrom = starts[k];
  }
  return head + "\u2026" + name.substr(keepFrom);
}

std::vector<std::string> TProgressView::Fields(int number, const TProgressInfo& info, double fps,
                                               double speed, double etaSeconds) {
  // Four columns, the same width as "100%", so the fields after it do not shift once the total
  // becomes known.
  std::string percent = "   ?";
  if (info.TotalDuration > 0) {
    // Integer percent of microseconds, clamped to 100: 1500000 of 3000000 gives " 50%".
    const std::int64_t p = info.OutputTime * 100 / info.TotalDuration;
    percent = Format("%3lld%%", static_cast<long long>(p > 100 ? 100 : p));
  }
  std::vector<std::string> fields = {Format("[%d] ", number) + percent, TimeText(info.OutputTime)};
  if (fps >= 0) fields.push_back(Format("fps %3.0f", fps));
  if (speed > 0) fields.push_back(Format("speed %.2fx", speed));
  // ETA is truncated to whole seconds and passed as microseconds; substr(0, 8) drops the
  // hundredths, so 75.9 s shows "00:01:15".
  if (etaSeconds >= 0)
    fields.push_back("ETA " +
                     TimeText(static_cast<std::int64_t>(etaSeconds) * 1000000).substr(0, 8));
  return fields;
}

std::string TProgressView::FitLine(const std::vector<std::string>& fields, const std::string& name,
                                   int columns) {
  // Narrow terminals lose the last fields first (ETA, speed, fps, time), keeping room for
  // a readable part of the name.
  const int nameRoom = std::min(DisplayWidth(name), 16);
  std::size_t count = fields.size();
  std::string head;
  // Drops fields from the end until head and reserved name fit. It stops at the first field even
  // if that still does not fit, leaving the rest to FitToColumns.
  for (;; --count) {
    head.clear();
    for (std::size_t k = 0; k < count; ++k) head += fields[k] + "  ";
    if (count == 1 || DisplayWidth(head) + nameRoom <= columns) break;
  }
  return FitToColumns(head, name, columns);
}

// Works in hundredths of a second: 3723450000 us is 372345 hundredths, "01:02:03.45". Negative
// times show as zero, and hours are not wrapped.
std::string TimeText(std::int64_t us) {
  if (us < 0) us = 0;
  const std::int64_t hundredths = us / 10000;
  return Format("%02lld:%02lld:%02lld.%02lld", static_cast<long long>(hundredths / 360000),
                static_cast<long long>(hundredths / 6000 % 60),
                static_cast<long long>(hundredths / 100 % 60),
                static_cast<long long>(hundredths % 100));
}

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\')
      json += std::string("\\") + c;
    else if (u < 0x20)
      json += Format("\\u%04x", u);
    else
      json += c;
  }
  return json + "\"";
}

// The same fields joined by two spaces, never dropped or cut, for Lines mode.
std::string TProgressView::LineText(int number, const TProgressInfo& info, double fps, double speed,
                                    double etaSeconds, const std::string& name) {
  std::string text;
  for (const std::string& field : Fields(number, info, fps, speed, etaSeconds))
    text += field + "  ";
  return text + name;
}

// operator[] creates the entry, so a later Update for this index is accepted; Update ignores
// indices that have no entry.
void TProgressView::Started(int taskIndex, const std::string& input, const std::string& output) {
  TTask& task = tasks_[taskIndex];
  task.Input = input;
  task.Output = output;
  task.Start = std::chrono::steady_clock::now();
}

void TProgressView::Update(const TProgressInfo& info) {
  const auto found = tasks_.find(info.TaskIndex);
  if (found == tasks_.end()) return;
  TTask& task = found->second;
  const double wall = Seconds(std::chrono::steady_clock::now() - task.Start);
  task.OutputTime = info.OutputTime;
  // From the frames done and the time taken, so the last report has the run's real rate.
  const double fps = info.FrameNumber < 0 ? -1 : wall > 0 ? info.FrameNumber / wall : 0;
  const double speed = info.Speed;
  double eta = -1;
  // Remaining media seconds divided by speed: total 60 s, done 20 s at 2x gives 20 s. The result
  // is clamped at 0 once the output time passes the total.
  if (info.TotalDuration > 0 && info.OutputTime > 0 && speed > 0)
    eta = std::max<double>(0,
                           static_cast<double>(info.TotalDuration - info.OutputTime) / 1e6 / speed);
  // JSON is written before the quiet and no-progress checks, so scripts get every report
  // regardless.
  if (json_ != nullptr) Json(info.TaskIndex, task, &info, fps, speed, "running");
  if (mode_ == TProgressMode::Quiet || !progressLines_) return;
  // Stored so any later Draw, triggered by another task's Finish or Message, can redraw this line
  // without a new report. Numbers are index + 1.
  task.Fields = Fields(info.TaskIndex + 1, info, fps, speed, eta);
  task.Live = true;
  if (mode_ == TProgressMode::Lines) {
    std::fprintf(out_, "%s\n",
                 LineText(info.TaskIndex + 1, info, fps, speed, eta, task.Output).c_str());
    std::fflush(out_);
    return;
  }
  // Redraws all live tasks in index order, not just this one, because Erase clears the whole
  // block.
  Erase();
  Draw();
}

void TProgressView::Finish(int taskIndex, const std::string& state, const std::string& text) {
  TTask& task = tasks_[taskIndex];
  // A null info makes Json write the last stored OutputTime with the end state.
  if (json_ != nullptr) Json(taskIndex, task, nullptr, -1, 0, state);
  // Cleared before Erase and Draw, so the redrawn block leaves this task out and the printed text
  // stays above it.
  task.Live = false;
  if (mode_ == TProgressMode::Quiet) return;
  Erase();
  std::fprintf(out_, "%s\n", text.c_str());
  Draw();
}

void TProgressView::Skipped(const std::string& input, const std::string& output) {
  if (json_ != nullptr) {
    // A temporary record that is not stored; task index -1 becomes "task":null.
    TTask task;
    task.Input = input;
    task.Output = output;
    Json(-1, task, nullptr, -1, 0, "skipped");
  }
  // Goes through Message, so the note is printed even in quiet mode.
  Message("quorvex-convert: " + input + ": skipped, its output exists");
}

void TProgressView::Message(const std::string& text) {
  // In Lines and Quiet modes, Erase does nothing and Draw only flushes.
  Erase();
  std::fprintf(out_, "%s\n", text.c_str());
  Draw();
}

void TProgressView::Summary(int done, int failed, int skipped) {
  if (mode_ == TProgressMode::Quiet) return;
  // Wall time runs from the view's construction. Media time sums every task ever seen, finished
  // ones included, so 30 s of media in 12 s reports 2.50x.
  const double wall = Seconds(std::chrono::steady_clock::now() - runStart_);
  std::int64_t media = 0;
  for (const auto& [index, task] : tasks_) media += task.OutputTime;
  std::string text = Format("quorvex-convert: done %d, failed %d", done, failed);
  if (skipped > 0) text += Format(", skipped %d", skipped);
  text += " in " + TimeText(static_cast<std::int64_t>(wall * 1e6));
  if (wall > 0 && media > 0)
    text += Format(", speed %.2fx", static_cast<double>(media) / 1e6 / wall);
  Message(text);
}

void TProgressView::Erase() {
  if (mode_ != TProgressMode::Terminal) return;
  // Up over the block, clearing each line: lines never wrap, so this is all of it.
  for (int i = 0; i < drawn_; ++i) std::fputs("\x1b[1A\x1b[2K", out_);
  std::fputs("\r", out_);
  drawn_ = 0;
}

void TProgressView::Draw() {
  if (mode_ != TProgressMode::Terminal) {
    std::fflush(out_);
    return;
  }
  // One column spare: a line that fills the last column leaves some terminals a line down.
  const int columns = (columns_ > 0 ? columns_ : TerminalColumns(out_)) - 1;
  for (const auto& [index, task] : tasks_) {
    if (!task.Live) continue;
    std::fprintf(out_, "%s\n", FitLine(task.Fields, task.Output, columns).c_str());
    // Counts the printed lines, so the next Erase climbs exactly this many.
    ++drawn_;
  }
  std::fflush(out_);
}

void TProgressView::Json(int taskIndex, const TTask& task, const TProgressInfo* info, double fps,
                         double speed, const std::string& state) {
  std::string line =
      "{\"task\":" + (taskIndex >= 0 ? std::to_string(taskIndex + 1) : std::string("null")) +
      ",\"input\":" + JsonString(task.Input) + ",\"output\":" + JsonString(task.Output);
  if (info != nullptr) {
    // Unlike the display's integer percent, this is a float with one decimal, clamped to 100, and
    // null when the total is unknown.
    const double percent = info->TotalDuration > 0
                               ? std::min(100.0, 100.0 * static_cast<double>(info->OutputTime) /
                                                     static_cast<double>(info->TotalDuration))
                               : -1;
    line += percent >= 0 ? Format(",\"percent\":%.1f", percent) : std::string(",\"percent\":null");
    line += Format(",\"out_time_us\":%lld", static_cast<long long>(info->OutputTime));
    line += fps >= 0 ? Format(",\"fps\":%.1f", fps) : std::string(",\"fps\":null");
    line += Format(",\"speed\":%.3f", speed);
  } else {
    line += Format(",\"out_time_us\":%lld", static_cast<long long>(task.OutputTime));
  }
  line += ",\"state\":" + JsonString(state) + "}\n";
  std::fputs(line.c_str(), json_);
  // Flushed per line, so a script reading the stream sees each report as it happens.
  std::fflush(json_);
}

}  // namespace qv::cli
