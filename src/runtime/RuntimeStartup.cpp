#include "RuntimeStartup.h"

#include <cfenv>

#include "CodecLock.h"
#include "FFmpegLoader.h"
#include "MainThread.h"

namespace qv {

// On x86-64 the SSE default already masks every exception; we only make sure of it, through
// the portable <cfenv> interface rather than the x87 control word.
TRuntimeStartup::TRuntimeStartup() {
  savedFloatingPointMode_ = static_cast<unsigned>(fegetexcept());
  fedisableexcept(FE_ALL_EXCEPT);
  (void)LibraryLoader();
  (void)CodecLock();
  (void)MainThreadDispatcher();
}

TRuntimeStartup::~TRuntimeStartup() {
  fedisableexcept(FE_ALL_EXCEPT);
  feenableexcept(static_cast<int>(savedFloatingPointMode_));
}

bool FloatingPointExceptionsMasked() { return fegetexcept() == 0; }

}  // namespace qv
