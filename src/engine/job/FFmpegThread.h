// The worker thread that carries one threaded run of a job.
//
// Created suspended: no system thread exists until the first Resume, which starts it at its
// priority and under its name. Linux cannot suspend a thread from outside, so Suspend only
// asks: the run waits at its next pause point (TCustomFFmpeg::PausePoint) until it is resumed
// or stopped, holding no lock meanwhile. The thread keeps itself alive until its work is done
// and then signals the done event it was given; after that it touches nothing of the job.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ThreadPriority.h"
#include "runtime/ManualResetEvent.h"

namespace qv {

class TFFmpegThread : public std::enable_shared_from_this<TFFmpegThread> {
 public:
  // Done is reset here and set when Work has returned (or thrown).
  TFFmpegThread(std::function<void()> work, TThreadPriority priority,
                std::shared_ptr<TManualResetEvent> done);
  TFFmpegThread(const TFFmpegThread&) = delete;
  TFFmpegThread& operator=(const TFFmpegThread&) = delete;

  // The thread's name (cut to 15 bytes); takes effect when it starts.
  void SetName(std::string name);
  TThreadPriority Priority() const { return priority_; }

  // The first call starts the thread; later calls end a suspension.
  void Resume();
  // Takes effect at the run's next pause point; nothing for a thread not yet started.
  void Suspend();
  // Not yet started, or asked to suspend and not resumed since.
  bool Suspended() const;
  bool Started() const;
  // True on the thread itself.
  bool IsCurrentThread() const;

  // On the thread itself, at a safe point of the run: waits while suspended, unless Stop is
  // or becomes true (whoever sets it then calls Resume).
  void WaitWhileSuspended(const std::atomic<bool>& stop);

 private:
  void Run();

  std::function<void()> work_;
  const TThreadPriority priority_;
  std::shared_ptr<TManualResetEvent> done_;

  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable resumed_;
  std::string name_ = "qv-task";
  bool started_ = false;
  bool suspended_ = false;  // a started thread asked to wait
  std::thread::id id_;
};

// Gives the calling thread a priority the way the platform allows: tpIdle is SCHED_IDLE,
// tpLowest and tpLower nice 19 and 10, tpNormal nice 0, the higher ones nice -5, -10 and -20
// where the process may raise its priority and normal otherwise. Never fails.
void SetCurrentThreadPriority(TThreadPriority priority);

}  // namespace qv
