/*
 * Holds the single recursive codec mutex, created on first call.
 */
#include "CodecLock.h"

namespace qv {

std::recursive_mutex& CodecLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace qv
