/*
 * Turns option text into lower-cased name/value pairs and passes them to a job's ParseOption in
 * three situations: input options, output options before the output exists, and output stream
 * lines after it exists. The second output pass uses the list from BuildOutputDefaultList. Before
 * each newaudio, newvideo or newsubtitle line is parsed, that stream's codec, preset, size and
 * filter are resolved from the list and parsed first. The expected order is: build the list, run
 * the first pass, then run the second pass with that same list.
 */
#include "ExtendedOptionText.h"

#include <algorithm>
#include <initializer_list>

#include "OptionValues.h"
#include "engine/job/CustomFFmpeg.h"

namespace qv {
namespace {

bool OneOf(const std::string& name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

bool SkippedInInput(const std::string& name) {
  return OneOf(name,
               {"newvideo", "newaudio", "newsubtitle", "apre", "vpre", "spre", "vfilters", "vf"});
}

// The search resumes after the inserted text, so a replacement that contains From is never matched
// again.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

bool HasEntry(const TOptionList& list, const std::string& name) {
  return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.first == name; });
}

// Passes the first entry named Name to ParseOption and removes it; without one, the name's
// default. An empty value has nothing to apply (and an empty frame size would be refused).
void Resolve(TCustomFFmpeg& job, TOptionList& list, const std::string& name) {
  // Only the first matching entry is used and erased. For example, with def_vcodec=x and vcodec=y,
  // the first newvideo gets y. A second newvideo finds no vcodec entry and falls back to x.
  const auto it =
      std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == name; });
  std::string value;
  if (it != list.end()) {
    value = it->second;
    list.erase(it);
  } else {
    // "def_" entries are never erased here, so one default can serve every later stream of the
    // same kind.
    value = DefaultListValue(list, name);
  }
  if (!value.empty()) job.ParseOption(name, value);
}

}  // namespace

std::string NormaliseLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      // A CR followed by LF becomes a single line feed: "a\r\r\nb" gives "a\n\nb".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

TOptionList OptionTextLines(const std::string& text) {
  // Trimming first means leading and trailing blank lines produce no entries. A blank line inside
  // the text still produces an entry with an empty name and an empty value.
  std::string t = NormaliseLineBreaks(TrimText(text));
  ReplaceAll(t, "<CRLF>", "\n");
  TOptionList lines;
  std::size_t start = 0;
  while (start < t.size()) {
    std::size_t end = t.find('\n', start);
    if (end == std::string::npos) end = t.size();
    const std::string line = t.substr(start, end - start);
    const auto eq = line.find('=');
    // Split at the first '=': "s=640x480" gives ("s", "640x480"), and a line with no '=' gets an
    // empty value.
    lines.emplace_back(LowerText(line.substr(0, eq)),
                       eq == std::string::npos ? "" : line.substr(eq + 1));
    start = end + 1;
  }
  return lines;
}

void ApplyInputOptionText(TCustomFFmpeg& job, const std::string& text) {
  for (const auto& [name, value] : OptionTextLines(text))
    if (!SkippedInInput(name)) job.ParseOption(name, value);
}

TOptionList BuildOutputDefaultList(const TOutputOptions& options) {
  TOptionList list;
  // Record fields come first, in this order, and empty fields are skipped.
  const std::pair<const char*, const std::string*> fields[] = {
      {"def_acodec", &options.AudioCodec},    {"def_vcodec", &options.VideoCodec},
      {"def_scodec", &options.SubtitleCodec}, {"def_apre", &options.AudioPreset},
      {"def_vpre", &options.VideoPreset},     {"def_spre", &options.SubtitlePreset},
      {"def_s", &options.FrameSize},          {"def_vf", &options.VideoFilters}};
  for (const auto& [key, field] : fields)
    if (!field->empty()) list.emplace_back(key, *field);
  // Name is taken by value so that "vfilters" can be rewritten below.
  for (auto [name, value] : OptionTextLines(options.ExtOptions)) {
    if (value.empty() ||
        !OneOf(name, {"acodec", "vcodec", "scodec", "apre", "vpre", "spre", "s", "vfilters", "vf"}))
      continue;
    if (name == "vfilters") name = "vf";
    // A "def_" entry comes from the text only when neither the record nor an earlier line set one,
    // so the first value wins. The plain entry is always appended, so Resolve uses the text values
    // in the order they were written.
    if (!HasEntry(list, "def_" + name)) list.emplace_back("def_" + name, value);
    list.emplace_back(name, value);
  }
  return list;
}

std::string DefaultListValue(const TOptionList& list, const std::string& name) {
  const std::string key = "def_" + name;
  for (const auto& [k, v] : list)
    if (k == key) return v;
  return {};
}

void ApplyOutputOptionTextFirstPass(TCustomFFmpeg& job, const std::string& text) {
  for (const auto& [name, value] : OptionTextLines(text))
    if (!SkippedInInput(name) && !OneOf(name, {"acodec", "vcodec", "scodec", "s"}))
      job.ParseOption(name, value);
}

void ApplyOutputOptionTextSecondPass(TCustomFFmpeg& job, const std::string& text,
                                     TOptionList& list) {
  for (const auto& [name, value] : OptionTextLines(text)) {
    if (name == "newaudio") {
      for (const char* n : {"acodec", "apre"}) Resolve(job, list, n);
    } else if (name == "newvideo") {
      for (const char* n : {"vcodec", "vpre", "s", "vf"}) Resolve(job, list, n);
    } else if (name == "newsubtitle") {
      for (const char* n : {"scodec", "spre"}) Resolve(job, list, n);
    } else {
      // Every line other than the three stream-creating ones was already applied in the first
      // pass.
      continue;
    }
    // The stream line is parsed only after its codec, preset, size and filter have been parsed.
    job.ParseOption(name, value);
  }
}

}  // namespace qv
