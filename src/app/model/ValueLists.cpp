/*
 * Finds a value list by name, searching the video lists before the audio lists.
 */
#include "app/model/ValueLists.h"

namespace qv::app {

std::span<const std::string_view> ValueList(std::string_view name) {
  for (const auto lists : {VideoValueLists(), AudioValueLists()}) {
    for (const auto& list : lists) {
      if (list.Name == name) return list.Entries;
    }
  }
  return {};
}

}  // namespace qv::app
