// Binding of one library's entry points (private to the runtime).
#pragma once

#include <string>

#include "LibraryKinds.h"

namespace qv::detail {

// Binds every entry of the kind's list in list order, then makes the kind's registration
// call. Throws std::runtime_error with "Load function %s@%s error: %s" at the first missing
// symbol, after clearing every entry of the kind.
void BindEntries(TLibraryKind kind, void* handle, const std::string& fileName);
void UnbindEntries(TLibraryKind kind);
// How many entry points the kind binds.
int EntryCount(TLibraryKind kind);

}  // namespace qv::detail
