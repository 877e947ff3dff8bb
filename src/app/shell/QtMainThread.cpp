/*
 * Runs queued main-thread work inside the Qt loop: workers write a byte to a pipe, the socket
 * notifier on its read end fires on the main thread, and Woken drains the pipe and processes the
 * queue.
 */
#include "app/shell/QtMainThread.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace qv::app {

TQtMainThread::TQtMainThread() : queue_(std::make_shared<TMainThreadQueue>()) {
  int fds[2];
  // Non-blocking ends mean a worker's write never stalls and the drain loop stops once the pipe is
  // empty.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error(std::string("cannot create the main thread's wake-up pipe: ") +
                             std::strerror(errno));
  }
  wakeRead_ = fds[0];
  wakeWrite_ = fds[1];
  notifier_ = std::make_unique<QSocketNotifier>(wakeRead_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { Woken(); });
  const int fd = wakeWrite_;
  queue_->SetWakeup([fd] {
    const char byte = 1;
    // A full pipe means a wake-up is pending already.
    [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
  });
  SetMainThreadDispatcher(queue_);
}

TQtMainThread::~TQtMainThread() {
  // The wake-up is cleared first so that no worker writes to a pipe about to be closed.
  queue_->SetWakeup(nullptr);
  // Whatever is still queued runs now rather than being lost.
  queue_->ProcessPending();
  SetMainThreadDispatcher(nullptr);
  notifier_.reset();
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void TQtMainThread::Woken() {
  char bytes[64];
  while (::read(wakeRead_, bytes, sizeof bytes) > 0) {
  }
  queue_->ProcessPending();
}

}  // namespace qv::app
