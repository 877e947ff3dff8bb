// Metadata lines of the probe's report.
#pragma once

#include <string>

#include "runtime/MediaHeaders.h"

namespace qv {

// The readable name of a raw ID3 frame key ("TIT2" -> "title"); other keys unchanged.
std::string DisplayKey(const std::string& key);

// The "Metadata:" block of a container, program or stream, each line prefixed and ended by
// CR LF. Empty when there is no metadata or when "language" is its only entry; "language"
// itself is never listed (the stream line shows it).
std::string MetadataBlockText(const AVDictionary* metadata, const std::string& prefix);

// The value of a key (library matching: case-insensitive); empty when absent.
std::string MetadataValue(const AVDictionary* metadata, const char* key);

}  // namespace qv
