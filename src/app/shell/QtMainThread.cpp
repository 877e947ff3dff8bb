#include "app/shell/QtMainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

namespace qv::app {

TQtMainThread::TQtMainThread()
    : queue_(std::make_shared<TMainThreadQueue>()), receiver_(std::make_unique<QObject>()) {
  // The wake-up only posts; the queued items run later in the event loop of the main thread.
  QObject* receiver = receiver_.get();
  std::weak_ptr<TMainThreadQueue> weak = queue_;
  queue_->SetWakeup([receiver, weak] {
    QMetaObject::invokeMethod(
        receiver,
        [weak] {
          if (auto queue = weak.lock()) queue->ProcessPending();
        },
        Qt::QueuedConnection);
  });
  SetMainThreadDispatcher(queue_);
}

TQtMainThread::~TQtMainThread() {
  queue_->SetWakeup(nullptr);
  // Whatever is still queued runs now rather than being lost.
  queue_->ProcessPending();
  SetMainThreadDispatcher(nullptr);
}

}  // namespace qv::app
