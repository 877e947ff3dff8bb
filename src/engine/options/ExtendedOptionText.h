// The extended option text of the option records: "name=value" lines applied to a job.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "OptionRecords.h"

namespace qv {

class TCustomFFmpeg;

using TOptionList = std::vector<std::pair<std::string, std::string>>;

// Every CR LF pair and lone CR as a line feed.
std::string NormaliseLineBreaks(const std::string& text);
// The text trimmed, line breaks and every literal "<CRLF>" as line feeds, split into lines
// at the first "=" each: lower-cased name, value as written (neither trimmed).
TOptionList OptionTextLines(const std::string& text);

// Input text: every line through ParseOption except the stream-creating, preset and filter
// lines.
void ApplyInputOptionText(TCustomFFmpeg& job, const std::string& text);

// The default list of an output: "def_" entries from the record's fields, then the text's
// codec, preset, size and filter lines ("vfilters" as "vf"), each also giving its "def_"
// entry when the record left it empty.
TOptionList BuildOutputDefaultList(const TOutputOptions& options);
// The value of "def_" + Name, empty when none.
std::string DefaultListValue(const TOptionList& list, const std::string& name);

// Output text before the output is created: like the input text, codecs and size skipped.
void ApplyOutputOptionTextFirstPass(TCustomFFmpeg& job, const std::string& text);
// Output text after the output was created: the newaudio, newvideo and newsubtitle lines,
// each after resolving its codec, preset, size and filter from the list (entries used are
// removed).
void ApplyOutputOptionTextSecondPass(TCustomFFmpeg& job, const std::string& text,
                                     TOptionList& list);

}  // namespace qv
