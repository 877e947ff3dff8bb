// Whether an output type can be converted with the media libraries installed, and why not:
// told before the user starts, so that an unavailable type never leaves an empty or broken
// file behind.
#pragma once

#include <string>
#include <vector>

#include "app/model/ConversionSettings.h"
#include "app/model/OutputCatalogue.h"
#include "engine/options/OptionRecords.h"

namespace qv::app {

struct TypeAvailability {
  int Index = 0;
  bool Available = false;
  std::string Reason;  // why not, for the user; empty when available
};

// The settings a type gets when its options dialog is shown and confirmed unchanged.
ConversionSettings DefaultSettingsOf(const OutputType& type, const std::string& sourceFile,
                                     const std::string& outputFolder);

// Why the media libraries cannot write these output records (the muxer, and the video and
// audio encoders they name or the muxer implies), empty when they can. Needs the encoder
// libraries loaded; says so when they are not.
std::string UnavailableReason(const TOutputOptions& output);

// A type with its default entries.
TypeAvailability CheckOutputType(const OutputType& type);
// All 82 types in catalogue order.
std::vector<TypeAvailability> OutputTypeAvailability();

}  // namespace qv::app
