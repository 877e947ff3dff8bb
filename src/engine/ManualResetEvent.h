// The event moved to the runtime, which the player shares with the engine.
#pragma once

#include "runtime/ManualResetEvent.h"
