// The two option records of a conversion task, filled field by field from the conversion
// settings. The application never builds an option text.
#pragma once

#include <string>

#include "app/model/ConversionSettings.h"
#include "engine/options/OptionRecords.h"

namespace qv::app {

// A cut range can only be chosen when one file is added.
enum class AddKind { SingleFile, MultiFile };

TInputOptions MakeInputOptions(const ConversionSettings& settings, AddKind kind);
TOutputOptions MakeOutputOptions(const ConversionSettings& settings, const std::string& outputName,
                                 AddKind kind);

}  // namespace qv::app
