// The process-wide codec lock: taken around opening and closing codecs and reading stream
// information, by the engine, the probe and the player.
#pragma once

#include <mutex>

namespace qv {

// Recursive, like the critical section it stands for.
std::recursive_mutex& CodecLock();

}  // namespace qv
