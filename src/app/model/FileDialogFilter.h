// The open dialogs' filter: the program's own text (pairs of caption and patterns separated by
// "|") and its entries as a file dialog shows them.
#pragma once

#include <string>
#include <vector>

namespace qv::app {

const std::string& OpenDialogFilterText();

struct FilterEntry {
  std::string Caption;
  std::vector<std::string> Patterns;
};
std::vector<FilterEntry> ParseFilterText(const std::string& text);
// "Caption (*.a *.b)"; a caption that already ends with its patterns in brackets stays as it is.
std::string DialogNameFilter(const FilterEntry& entry);

}  // namespace qv::app
