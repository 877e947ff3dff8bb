// The option table: each option name with its handler. Internal to the engine.
#pragma once

#include <string>
#include <vector>

#include "engine/job/CustomFFmpeg.h"

namespace qv {

using TOptionHandler = void (*)(TCustomFFmpeg& job, const std::string& name,
                                const std::string& value);

struct TOptionEntry {
  const char* Name;
  TOptionHandler Handler;
};

struct TOptionHandlers {
  // Do-nothing options, refusals and general options (OptionsGeneral.cpp).
  static std::vector<TOptionEntry> General();
  // Video options (OptionsVideo.cpp).
  static std::vector<TOptionEntry> Video();
  // Audio, subtitle and bitstream-filter options (OptionsAudio.cpp).
  static std::vector<TOptionEntry> AudioSubtitle();
  // The handler of a name (compared exactly), or null.
  static const TOptionEntry* Find(const std::string& name);
};

}  // namespace qv
