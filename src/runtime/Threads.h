// Thread identity and names.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// The kernel's id of the calling thread (what a debugger and the log show).
std::uint32_t CurrentThreadId();
// Names the calling thread, e.g. "qv-task-0"; cut to the 15 bytes Linux keeps.
void SetCurrentThreadName(const std::string& name);

}  // namespace qv
