// Encoders libavcodec lacks that the engine provides itself behind TEncoder. Each adapter is
// one file defining its row; EncoderAdapter.cpp lists the rows.
#pragma once

#include <memory>
#include <string>

#include "runtime/LibraryEntries.h"

namespace qv {

class TEncoder;

struct TEncoderAdapter {
  const char* Name;  // the encoder name it answers
  AVMediaType Type;
  AVCodecID Id;
  const char* Library;  // what it loads, for messages
  // Audio: the one sample format and rate it takes (0: any rate).
  AVSampleFormat SampleFormat;
  int SampleRate;
  // Loads its library when not loaded yet; false with the loader's reason logged and in
  // *Why (when given).
  bool (*Load)(std::string* why);
  std::unique_ptr<TEncoder> (*Make)();
};

// The adapter answering encoder Name for Type when libavcodec has no encoder of that name;
// null otherwise. Loads nothing.
const TEncoderAdapter* EncoderAdapterFor(const std::string& name, AVMediaType type);

}  // namespace qv
