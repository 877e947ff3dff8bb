// The encoder component: a list of conversion tasks (one engine job each), their option
// records, run control on worker threads, and the progress, hook, preview and termination
// events. Every operation is called from the main thread; the four Do* callbacks run on the
// thread that converts (EncorixRun.cpp says which threads the events reach).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "EncorixEvents.h"
#include "FFmpegList.h"
#include "engine/chain/Preview.h"
#include "engine/job/ThreadPriority.h"
#include "engine/options/OptionRecords.h"
#include "probe/AVProbe.h"
#include "runtime/FFBaseComponent.h"
#include "runtime/Threads.h"

namespace qv {

// The job and the task (engine/job/CustomFFmpeg.h, FFmpegTask.h): only callers that reach
// into a task include them.
class TCustomFFmpeg;
class TFFmpeg;

class TCustomEncorix : public TFFBaseComponent {
 public:
  // Events take the component as sender. Set them while no run is active.
  using TCustomHookEvent = std::function<void(TCustomEncorix* sender, PHookInfo info)>;
  using TPreviewBitmapEvent = std::function<void(TCustomEncorix* sender, const TPreviewInfo& info)>;
  using TProgressEvent = std::function<void(TCustomEncorix* sender, PProgressInfo info)>;
  using TTerminateEvent = std::function<void(TCustomEncorix* sender, const TTerminateInfo& info)>;

  static constexpr int kMaxFiles = 20;  // input and output slots of each task
  static constexpr int kTaskVerbose = 1;

  TCustomEncorix();
  // Stops and frees every task (each waits for its run), then waits for the termination
  // notices still being delivered.
  ~TCustomEncorix() override;

  // --- properties ---
  const std::string& About() const { return about_; }
  void SetAbout(std::string text) { about_ = std::move(text); }
  static std::string Version() { return "3.3"; }
  bool Preview() const { return preview_; }
  // Bit 0 of every existing task's preview flags, bit 1 kept.
  void SetPreview(bool on);
  bool PreviewBitmap() const { return previewBitmap_; }
  // Bit 1 of every existing task's preview flags, bit 0 kept.
  void SetPreviewBitmap(bool on);
  // What shows a task's pictures while bit 0 (Preview) is on: every task, existing or added
  // later, makes its window through it on its first picture. Empty: no window.
  void SetPreviewWindowFactory(TPreviewWindowFactory factory);
  int ProgressInterval() const { return progressInterval_; }
  // Milliseconds; 100 or less becomes 100.
  void SetProgressInterval(int ms) { progressInterval_ = ms <= 100 ? 100 : ms; }
  TThreadPriority ThreadPriority() const { return threadPriority_; }
  void SetThreadPriority(TThreadPriority priority) { threadPriority_ = priority; }
  bool TriggerEventInMainThread() const { return triggerInMainThread_; }
  void SetTriggerEventInMainThread(bool on) { triggerInMainThread_ = on; }

  TCustomHookEvent OnCustomHook;
  TPreviewBitmapEvent OnPreviewBitmap;
  TProgressEvent OnProgress;
  TTerminateEvent OnTerminate;

  // --- libraries ---
  bool LibrariesLoaded() const;
  // Loads the encoder libraries from Folder (then the system); False with LastError.
  bool LoadLibraries(const std::string& folder);

  // --- tasks ---
  // Creates a task for the file, hands it the record (when given; an empty FileName in it is
  // filled with FileName) and opens the input. The new index, or -1 with LastError; no engine
  // exception escapes.
  int AddTask(const std::string& fileName, TInputOptions* options = nullptr);
  // Hands the record to the task and creates the output. False with LastError; no engine
  // exception escapes, and options handed over before a failure stay with the task.
  bool SetOutputFile(int taskIndex, const std::string& fileName, TOutputOptions* options = nullptr);
  void RemoveTask(int taskIndex);
  // Refused with "Cannot ClearTasks while working." during a run whose all-done notice has
  // not come yet; otherwise frees every task, empties LastError and resets the run state.
  void ClearTasks();
  int TaskCount() const { return tasks_.Count(); }
  // The task at an index (std::out_of_range outside the list).
  TFFmpeg& Task(int taskIndex) const { return tasks_[taskIndex]; }
  // The demuxer context of an opened input slot of a task; null when the slot is not open.
  const AVFormatContext* InputContext(int taskIndex, int fileIndex) const;
  // That input's duration in microseconds; -1 when unknown or not open.
  std::int64_t InputDuration(int taskIndex, int fileIndex) const;

  // --- runs (EncorixRun.cpp) ---
  // ThreadCount > 0: at most that many tasks convert at once, each on its own worker thread,
  // and each ending task starts the next. ThreadCount <= 0: every task converts in the
  // calling thread and the call returns after the all-done notice. An empty list gives the
  // all-done notice at once.
  void StartTask(int threadCount);
  // A paused run holds every running task at its next pause point and starts no task until
  // ResumeTasks.
  void PauseTasks();
  void ResumeTasks();
  // No further task starts; running ones stop, waiting ones end without running.
  void StopTasks(bool wait);

  const std::string& LastError() const { return lastError_; }
  TAVProbe& Probe() { return *probe_; }

  // Run state (read on the main thread).
  bool Working() const { return working_; }
  bool AllDoneNotified() const;

  // --- callbacks every task calls (with the task as sender) ---
  virtual void DoCustomHook(TCustomFFmpeg* sender, TBitmap& bitmap, int frameNumber,
                            std::int64_t pts, bool& writeBack, bool& stopHook);
  virtual void DoPreviewBitmap(TCustomFFmpeg* sender, const TBitmap& bitmap, int frameNumber,
                               std::int64_t pts);
  virtual void DoProgress(TCustomFFmpeg* sender, const TProgressInfo& info);
  virtual void DoTerminate(TCustomFFmpeg* sender);

 protected:
  // Throws std::runtime_error "Cannot <Name> while working." during and after a run.
  void CheckNotWorking(const char* name) const;

 private:
  void StartNext();
  // Thread mode, under the terminate lock: launches the notice on a short-lived thread of
  // its own, at normal priority, and returns at once.
  void LaunchNotice(const TTerminateInfo& info);
  // Synchronous mode, with no lock held: the handler in the calling thread.
  void CallNotice(const TTerminateInfo& info, std::exception_ptr& failure);
  void StopAllRuns();
  void TerminateNoticeThread(TTerminateEvent handler, TTerminateInfo info);
  void SetPreviewBit(int bit, bool on);

  std::string about_;
  bool preview_ = false;
  bool previewBitmap_ = false;
  // Read by the worker that starts the next task.
  std::atomic<int> progressInterval_{500};
  std::atomic<TThreadPriority> threadPriority_{tpNormal};
  std::atomic<bool> triggerInMainThread_{true};

  std::string lastError_;
  std::unique_ptr<TAVProbe> probe_;

  // The locks outlive every task (declared before the list). Order (runtime/CodecLock.h has
  // the whole program's): runLock_, terminateLock_, the codec lock, a job's own locks; the
  // event locks and noticeMutex_ are leaves. The main thread takes runLock_ (pause, resume)
  // and terminateLock_ (start, stop, clear, AllDoneNotified), so no thread waits for the main
  // thread while holding either: notices go to threads of their own, and a task is started
  // (which may log its refusal through the main thread) with neither lock held. The event
  // locks are never taken by the main thread; holding one across RunInMainThread is safe.
  std::mutex hookLock_;
  std::mutex previewLock_;
  std::mutex progressLock_;
  mutable std::recursive_mutex terminateLock_;  // guards the run bookkeeping below
  std::mutex runLock_;  // guards paused_; held while a started task's worker is let go
  bool paused_ = false;

  TFFmpegList tasks_;

  // Guarded by terminateLock_, except working_ (main thread only).
  bool working_ = false;
  bool allDoneNotified_ = false;
  bool threadMode_ = false;
  bool labelLogs_ = false;  // several tasks run at once
  int codecThreads_ = 0;    // each task's codec threads; 0: the library's choice
  int finishedCount_ = 0;
  int nextIndex_ = -1;
  int remaining_ = 0;

  // Event slots, each guarded by its event's lock.
  THookInfo hookInfo_;
  TPreviewInfo previewInfo_;
  TPreviewWindowFactory previewWindowFactory_;
  TProgressInfo progressInfo_;
  TTerminateInfo terminateInfo_;

  // Termination notices on their own threads that have not returned yet.
  std::mutex noticeMutex_;
  std::condition_variable noticesDone_;
  int noticesRunning_ = 0;  // guarded by noticeMutex_
  // Made by the first threaded StartTask on the main thread, so notices never inherit a
  // worker's lowered priority. Guarded by terminateLock_ once made.
  std::unique_ptr<TThreadLauncher> noticeLauncher_;
};

// The component the application places: publishes everything above.
class TEncorix : public TCustomEncorix {
 public:
  using TCustomEncorix::TCustomEncorix;
};

}  // namespace qv
