// The product's name, version, makers and addresses, in one place.
#pragma once

namespace qv::app {

inline constexpr const char* kProductTitle = "Quorvex 12.8.0";
inline constexpr const char* kProductName = "Quorvex";
inline constexpr const char* kTeamName = "Quorvex 开发组";
inline constexpr const char* kWebAddress = "https://quorvex.example.org/";
inline constexpr const char* kMailAddress = "support@quorvex.example.org";
// The update list: an ini file with the section [version]; system.ini [update] url overrides it.
inline constexpr const char* kUpdateListAddress = "https://quorvex.example.org/update/update.ini";
// The version the update check compares with the list's "new" (plain text comparison).
inline constexpr const char* kUpdateVersion = "1.63";

}  // namespace qv::app
