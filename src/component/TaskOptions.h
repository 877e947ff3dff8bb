// How the encoder component hands its option records to a job, in the order the engine
// expects them.
#pragma once

#include "engine/options/ExtendedOptionText.h"
#include "engine/options/OptionRecords.h"

namespace qv {

class TCustomFFmpeg;

// Before OpenInputFile: the input's extended text, the forced format, the start time when
// set and the program id when 0 or more. Engine option errors throw.
void ApplyInputOptions(TCustomFFmpeg& job, const TInputOptions& options);

// Before OpenOutputFile: the default list of the extended text, the target, the codecs and
// presets from that list, the text's first pass, every record field in record order under
// its condition, then the frame size and video filters from the list. Returns the list for
// the second pass. Engine option errors throw; what was applied before stays applied.
TOptionList ApplyOutputOptions(TCustomFFmpeg& job, const TOutputOptions& options);

// After the output was created: the second pass adds the text's extra streams.
void ApplyOutputExtraStreams(TCustomFFmpeg& job, const TOutputOptions& options, TOptionList& list);

}  // namespace qv
