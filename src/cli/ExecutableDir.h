// The folder of the running executable (where "LibAV" and system.ini live).
#pragma once

#include <string>

namespace qv {

std::string ExecutableDir();

}  // namespace qv
