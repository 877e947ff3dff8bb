// The picture type moved to the runtime, which the player shares with the engine.
#pragma once

#include "runtime/Bitmap.h"
