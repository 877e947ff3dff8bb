#include <algorithm>

#include "OptionHandlers.h"

namespace qv {
namespace {

std::vector<TOptionEntry> BuildTable() {
  std::vector<TOptionEntry> table = TOptionHandlers::General();
  for (auto part : {TOptionHandlers::Video(), TOptionHandlers::AudioSubtitle()})
    table.insert(table.end(), part.begin(), part.end());
  return table;
}

}  // namespace

const TOptionEntry* TOptionHandlers::Find(const std::string& name) {
  static const std::vector<TOptionEntry> table = BuildTable();
  const auto it = std::find_if(table.begin(), table.end(),
                               [&](const TOptionEntry& e) { return name == e.Name; });
  return it == table.end() ? nullptr : &*it;
}

void TCustomFFmpeg::ParseOption(const std::string& name, const std::string& value) {
  RequireLibraries();
  if (const TOptionEntry* entry = TOptionHandlers::Find(name))
    entry->Handler(*this, name, value);
  else if (!SetOptionDefault(name, value))
    refusedOptions_.push_back(lastRefusal_);
}

}  // namespace qv
