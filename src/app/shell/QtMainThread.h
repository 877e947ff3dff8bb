// The main-thread dispatcher of the Qt program: the plain queue of the runtime, woken through
// Qt's event loop, so that RunInMainThread from any thread runs inside the Qt loop (modal
// dialogs included) and a wait on the main thread keeps serving the queue.
#pragma once

#include <memory>

#include "runtime/MainThread.h"

class QSocketNotifier;

namespace qv::app {

// Installs the dispatcher for its lifetime; create it on the main thread after the
// QApplication. It must outlive every worker that may still call RunInMainThread.
//
// A worker wakes the main thread by writing a byte into a pipe that the Qt loop watches: the
// worker touches no Qt object, and the queued items themselves travel under the queue's own
// lock.
class TQtMainThread {
 public:
  TQtMainThread();
  ~TQtMainThread();
  TQtMainThread(const TQtMainThread&) = delete;
  TQtMainThread& operator=(const TQtMainThread&) = delete;

 private:
  void Woken();

  std::shared_ptr<TMainThreadQueue> queue_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;  // main thread only
};

}  // namespace qv::app
