// Start-up and shutdown of the media runtime, in the order programs need: the loader exists
// and floating-point exceptions are masked before any media library runs.
#pragma once

namespace qv {

class TRuntimeStartup {
 public:
  TRuntimeStartup();
  ~TRuntimeStartup();
  TRuntimeStartup(const TRuntimeStartup&) = delete;
  TRuntimeStartup& operator=(const TRuntimeStartup&) = delete;

 private:
  unsigned savedFloatingPointMode_ = 0;
};

// True when every floating-point exception is masked (what the media libraries need).
bool FloatingPointExceptionsMasked();

}  // namespace qv
