// Run control of a job: the worker thread, stopping, terminating without a run, pausing.
#include <thread>

#include "CustomFFmpeg.h"
#include "FFmpegThread.h"
#include "runtime/MainThread.h"
#include "runtime/Threads.h"

namespace qv {
namespace {

// The job whose run or termination step the calling thread carries, if any.
thread_local const TCustomFFmpeg* tlsCarriedJob = nullptr;

struct TCarrying {
  explicit TCarrying(const TCustomFFmpeg* job) { tlsCarriedJob = job; }
  ~TCarrying() { tlsCarriedJob = nullptr; }
  TCarrying(const TCarrying&) = delete;
  TCarrying& operator=(const TCarrying&) = delete;
};

// Waits for the event; on the main thread the wait runs what workers wait to have run there
// (at once, not after a time slice), so that a worker delivering an event through the main
// thread can finish. Whoever sets the event wakes the main thread.
void WaitServing(TManualResetEvent& event) {
  if (!IsMainThread()) {
    event.Wait();
    return;
  }
  WaitWhileServing([&event] { return event.IsSet(); }, std::chrono::milliseconds(20));
}

}  // namespace

std::shared_ptr<TFFmpegThread> TCustomFFmpeg::CreateWorkerThread(TThreadPriority priority) {
  return std::make_shared<TFFmpegThread>(
      [this] {
        TCarrying carrying(this);
        Execute();
      },
      priority, threadDone_);
}

void TCustomFFmpeg::Stop(bool wait) {
  stopRequested_ = true;
  std::shared_ptr<TFFmpegThread> worker;
  {
    std::lock_guard lock(runMutex_);
    worker = worker_;
  }
  if (!worker) return;
  if (worker->Suspended()) worker->Resume();
  if (wait && !worker->IsCurrentThread()) WaitServing(*threadDone_);
}

void TCustomFFmpeg::Terminate(bool wait) {
  {
    std::unique_lock lock(runMutex_);
    if (running_) {
      lock.unlock();
      Stop(wait);
      return;
    }
    if (terminated_ || terminating_) return;
    terminating_ = true;
    terminateDone_->Reset();
  }
  std::shared_ptr<TManualResetEvent> done = terminateDone_;
  std::thread([this, done] {
    SetCurrentThreadName("qv-terminate");
    TCarrying carrying(this);
    try {
      TerminationStep();
    } catch (...) {
      // The termination callback's own failure; the event is still signalled.
    }
    done->Set();
    WakeMainThread();
  }).detach();
  // On the main thread the wait serves the queue: the termination's notice or log may need it.
  if (wait) WaitServing(*done);
}

void TCustomFFmpeg::Pause() {
  std::lock_guard lock(runMutex_);
  if (worker_ && !worker_->Suspended()) {
    worker_->Suspend();
    pauseRequested_ = true;
  }
}

void TCustomFFmpeg::Resume() {
  std::lock_guard lock(runMutex_);
  pauseRequested_ = false;
  if (worker_ && worker_->Suspended()) worker_->Resume();
}

bool TCustomFFmpeg::PausePoint() {
  // Called for every packet: no lock unless a pause was asked for.
  if (!pauseRequested_) return stopRequested_;
  std::shared_ptr<TFFmpegThread> worker;
  {
    std::lock_guard lock(runMutex_);
    worker = worker_;
  }
  if (worker && worker->IsCurrentThread()) worker->WaitWhileSuspended(stopRequested_);
  return stopRequested_;
}

void TCustomFFmpeg::WaitForRunEnd() {
  Stop(true);
  // Its own thread cannot wait for itself (a job freed from its own termination callback).
  if (tlsCarriedJob == this) return;
  // The worker may still be on its way out after its termination step.
  WaitServing(*threadDone_);
  WaitServing(*terminateDone_);
}

}  // namespace qv
