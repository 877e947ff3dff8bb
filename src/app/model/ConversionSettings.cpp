/*
 * Builds a default-valued record, moves the four kept fields into it and assigns it back over the
 * caller's record.
 */
#include "app/model/ConversionSettings.h"

#include <utility>

namespace qv::app {

void ResetSettings(ConversionSettings& settings) {
  ConversionSettings fresh;
  fresh.SourceFile = std::move(settings.SourceFile);
  fresh.CutMode = std::move(settings.CutMode);
  fresh.OutputTypeIndex = settings.OutputTypeIndex;
  fresh.OutputFolder = std::move(settings.OutputFolder);
  settings = std::move(fresh);
}

}  // namespace qv::app
