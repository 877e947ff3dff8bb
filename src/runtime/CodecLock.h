// The process-wide codec lock: taken around opening and closing codecs and reading stream
// information, by the engine, the probe and the player.
//
// Lock order of the program (a lock may only be taken while holding locks listed above it):
//   1. the encoder component's run lock (pause state and starting workers, Encorix.h)
//   2. the encoder component's terminate lock (run bookkeeping, Encorix.h)
//   3. the codec lock (here)
//   4. a job's run mutex, then its worker thread's mutex (engine)
//   5. leaf locks held for a few assignments only: the preview lock, the event slots'
//      locks, the notice count, the logger's handler lock and line buffers, the dispatcher's
//      queue.
// The main thread takes 1, 2 and 3 (pausing, stopping, clearing, probing), so no thread waits
// for the main thread while it holds any of them: while the codec lock is held the library's
// log lines are queued for the main thread, not waited for (TNoMainThreadWait), and the main
// thread serves its queue while it waits for the codec lock (TCodecLockGuard).
#pragma once

#include <mutex>

#include "MainThread.h"

namespace qv {

// Recursive, like the critical section it stands for. Take it through TCodecLockGuard.
std::recursive_mutex& CodecLock();

class TCodecLockGuard {
 public:
  TCodecLockGuard() { LockServing(CodecLock()); }
  ~TCodecLockGuard() { CodecLock().unlock(); }
  TCodecLockGuard(const TCodecLockGuard&) = delete;
  TCodecLockGuard& operator=(const TCodecLockGuard&) = delete;

 private:
  TNoMainThreadWait noWait_;  // from before the lock is taken until after it is released
};

}  // namespace qv
