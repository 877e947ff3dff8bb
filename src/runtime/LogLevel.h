// Log levels and their conversion to and from the media library's numeric levels.
#pragma once

#include <string>

namespace qv {

enum TLogLevel { llQuiet, llPanic, llFatal, llError, llWarning, llInfo, llVerbose, llDebug };

// (ordinal - 1) * 8: llQuiet -8 ... llDebug 48.
int ToLibraryLevel(TLogLevel level);
// N div 8 + 1 (truncating toward zero), clamped to llQuiet..llDebug.
TLogLevel FromLibraryLevel(int numericLevel);
// "quiet", "panic", ... "debug" (any case) or a decimal number, as a library level.
// Throws std::invalid_argument for anything else.
int LibraryLevelFromName(const std::string& name);

}  // namespace qv
