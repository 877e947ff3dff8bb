// The value lists of the options dialog (VC1..VC22, VB1..VB17, FS1..FS15, FR1..FR6, AC1..AC17,
// AB1..AB5, AR1..AR9, AS1..AS2, VOL1, CH1..CH2). Entries are kept exactly as the user sees
// them, blanks and remarks included, because the option mapping matches them verbatim.
#pragma once

#include <span>
#include <string_view>

namespace qv::app {

struct NamedValueList {
  std::string_view Name;
  std::span<const std::string_view> Entries;
};

// The entries of a list by name ("VB3"); empty for an unknown name.
std::span<const std::string_view> ValueList(std::string_view name);
// Every list, video lists first.
std::span<const NamedValueList> VideoValueLists();
std::span<const NamedValueList> AudioValueLists();

}  // namespace qv::app
