/*
 * Builds the job's option table and sends each option either to its row or, failing that, to the
 * generic default path.
 */
#include <algorithm>

#include "engine/job/CustomFFmpeg.h"

namespace qv {

const std::vector<TOptionRow>& TCustomFFmpeg::OptionTable() {
  // Built on the first call from the general, video, then audio and subtitle parts; FindOption
  // returns the first match, so this order decides which row wins when two share a name.
  static const std::vector<TOptionRow> table = [] {
    std::vector<TOptionRow> rows = GeneralOptions();
    for (auto part : {VideoOptions(), AudioSubtitleOptions()})
      rows.insert(rows.end(), part.begin(), part.end());
    return rows;
  }();
  return table;
}

const TOptionRow* TCustomFFmpeg::FindOption(const std::string& name) {
  const std::vector<TOptionRow>& table = OptionTable();
  // Linear search with exact, case-sensitive names.
  const auto it = std::find_if(table.begin(), table.end(),
                               [&](const TOptionRow& row) { return name == row.Name; });
  return it == table.end() ? nullptr : &*it;
}

void TCustomFFmpeg::ParseOption(const std::string& name, const std::string& value) {
  RequireLibraries();
  if (const TOptionRow* row = FindOption(name)) {
    if (row->Handler != nullptr)
      row->Handler(*this, name, value);
    else
      StoreOption(*row, pending_, value);
  } else if (!SetOptionDefault(name, value)) {
    refusedOptions_.push_back(lastRefusal_);
  }
}

}  // namespace qv
