// The main-thread dispatcher of the Qt program: the plain queue of the runtime, woken through
// Qt's event loop, so that RunInMainThread from any thread runs inside the Qt loop (modal
// dialogs included) and a wait on the main thread keeps serving the queue.
#pragma once

#include <memory>

#include "runtime/MainThread.h"

class QObject;

namespace qv::app {

// Installs the dispatcher for its lifetime; create it on the main thread after the
// QApplication. It must outlive every worker that may still call RunInMainThread.
class TQtMainThread {
 public:
  TQtMainThread();
  ~TQtMainThread();
  TQtMainThread(const TQtMainThread&) = delete;
  TQtMainThread& operator=(const TQtMainThread&) = delete;

 private:
  std::shared_ptr<TMainThreadQueue> queue_;
  std::unique_ptr<QObject> receiver_;  // lives on the main thread; posted calls run there
};

}  // namespace qv::app
