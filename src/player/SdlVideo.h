// What the play threads of several players share: SDL's video calls are made one at a time
// (the X11 connection is not shared safely between threads), and SDL's one event queue is
// handed out to the player whose window each event belongs to.
#pragma once

#include <cstdint>
#include <mutex>

#include "runtime/MediaHeaders.h"

namespace qv {

class TCustomPlayer;

// Held around every SDL video call.
std::recursive_mutex& SdlVideoLock();

void RegisterPlayerWindow(std::uint32_t windowId, TCustomPlayer* player);
void UnregisterPlayerWindow(std::uint32_t windowId);
// Reads SDL's queue and hands each window's events to its player (the play thread calls it).
void DistributeSdlEvents();

}  // namespace qv
