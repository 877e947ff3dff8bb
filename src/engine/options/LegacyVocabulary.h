// The legacy option vocabulary (the keys and values of the built-in presets and of old
// option texts) translated into what the current media libraries understand.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qv {

using TOptionPairs = std::vector<std::pair<std::string, std::string>>;

// The current options standing for a legacy Name=Value, given the encoder the option is
// meant for (may be empty). An empty result means the key is dropped on purpose: its
// legacy intent is the encoder's default today. A pair not in the tables comes back as is.
TOptionPairs TranslateLegacyOption(const std::string& name, const std::string& value,
                                   const std::string& videoEncoder);

// The media-type flags (AV_OPT_FLAG_VIDEO_PARAM, ...) a generic codec option name was
// limited to in the legacy libraries, where today's option covers more types; 0 when the
// option keeps its current scope.
int LegacyMediaScope(const std::string& name);

// The current codec name for a legacy one ("libfaac" -> "aac"); other names unchanged.
std::string CurrentCodecName(const std::string& name);

}  // namespace qv
