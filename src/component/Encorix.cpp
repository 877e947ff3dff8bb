/*
 * Runs the encoder component's task list. AddTask builds one engine job per input with kMaxFiles
 * slots, applies its input record, opens the file and wires the job's callbacks back to the
 * component. SetOutputFile adds output slots in order. The Do* callbacks copy each event into one
 * slot per event type under that event's lock, look up the sender's index, and call the handler
 * either directly or through the main thread. CheckNotWorking keeps the list from changing during
 * a run. ClearTasks resets the run bookkeeping under the locks the header orders.
 */
#include "Encorix.h"

#include <stdexcept>

#include "FFmpegTask.h"
#include "TaskOptions.h"
#include "runtime/FFmpegLoader.h"
#include "runtime/MainThread.h"
#include "runtime/MediaHeaders.h"
#include "runtime/StringFormat.h"

namespace qv {

TCustomEncorix::TCustomEncorix() : probe_(std::make_unique<TAVProbe>()) {}

// Runs are stopped before the list is freed, so no job is destroyed while converting. After that,
// this waits until noticesRunning_ falls to zero.
TCustomEncorix::~TCustomEncorix() {
  StopAllRuns();
  tasks_.Clear();
  // A notice thread still in its handler must not outlive the sender it reports.
  WaitWhileServing([this] {
    std::lock_guard lock(noticeMutex_);
    return noticesRunning_ == 0;
  });
}

void TCustomEncorix::SetPreviewBit(int bit, bool on) {
  // Bit 0 gives mask 1 and bit 1 gives mask 2. Clearing bit 1 on flags 3 leaves 1, and the other
  // bit keeps its value.
  const auto mask = static_cast<std::uint8_t>(1u << bit);
  for (const auto& task : tasks_) {
    const std::uint8_t flags = task->PreviewFlags();
    task->SetPreviewFlags(static_cast<std::uint8_t>(on ? (flags | mask) : (flags & ~mask)));
  }
}

void TCustomEncorix::SetPreview(bool on) {
  SetPreviewBit(0, on);
  // Stored so that tasks added later start with the same flags (see AddTask).
  preview_ = on;
}

void TCustomEncorix::SetPreviewWindowFactory(TPreviewWindowFactory factory) {
  previewWindowFactory_ = std::move(factory);
  // Each existing task gets its own copy; AddTask hands the same factory to new ones.
  for (const auto& task : tasks_) task->SetPreviewWindowFactory(previewWindowFactory_);
}

void TCustomEncorix::SetPreviewBitmap(bool on) {
  SetPreviewBit(1, on);
  previewBitmap_ = on;
}

bool TCustomEncorix::LibrariesLoaded() const {
  return LibraryLoader().KindsLoaded(EncoderLibraries);
}

bool TCustomEncorix::LoadLibraries(const std::string& folder) {
  TFFmpegLoader& loader = LibraryLoader();
  loader.SetLibraryPath(folder);
  if (loader.LoadKinds(EncoderLibraries)) return true;
  // lastError_ changes only on failure.
  lastError_ = loader.LastError();
  return false;
}

void TCustomEncorix::CheckNotWorking(const char* name) const {
  if (working_) throw std::runtime_error(Format("Cannot %s while working.", name));
}

int TCustomEncorix::AddTask(const std::string& fileName, TInputOptions* options) {
  CheckNotWorking("AddTask");
  try {
    auto task = std::make_unique<TFFmpeg>(kMaxFiles);
    task->ResetOptions();
    task->SetVerbose(kTaskVerbose);
    // Preview in bit 0 and the bitmap in bit 1, the same bits SetPreviewBit toggles.
    task->SetPreviewFlags(static_cast<std::uint8_t>((preview_ ? 1 : 0) | (previewBitmap_ ? 2 : 0)));
    task->SetPreviewWindowFactory(previewWindowFactory_);
    task->DoPreviewBitmap = [this](TCustomFFmpeg* sender, const TBitmap& bitmap, int frame,
                                   std::int64_t pts) {
      DoPreviewBitmap(sender, bitmap, frame, pts);
    };
    // The next free input slot, taken before opening, so the record lands in the slot
    // OpenInputFile fills; a new task gives 0.
    const int slot = task->InputCount();
    if (options != nullptr) {
      // Writes into the caller's record, which keeps the filled name after the call.
      if (options->FileName.empty()) options->FileName = fileName;
      task->SetInputOptions(slot, *options);
      ApplyInputOptions(*task, *options);
    }
    // On failure the task is destroyed unlisted, so no index is used up.
    if (!task->OpenInputFile(fileName)) {
      lastError_ = task->LastError();
      return -1;
    }
    task->InputProbe(slot).AttachContext(const_cast<AVFormatContext*>(task->InputFile(slot)));
    task->DoProgress = [this](TCustomFFmpeg* sender, const TProgressInfo& info) {
      DoProgress(sender, info);
    };
    task->DoTerminate = [this](TCustomFFmpeg* sender) { DoTerminate(sender); };
    // The list's index becomes the task's index for every later call and for the events'
    // TaskIndex.
    return tasks_.Add(std::move(task));
  } catch (const std::exception& e) {
    lastError_ = e.what();
  } catch (...) {
    lastError_ = "Unknown exception";
  }
  return -1;
}

bool TCustomEncorix::SetOutputFile(int taskIndex, const std::string& fileName,
                                   TOutputOptions* options) {
  CheckNotWorking("SetOutputFile");
  TFFmpeg& task = tasks_[taskIndex];
  // Outputs fill slots in order: with kMaxFiles at 20, the twenty-first output is refused.
  if (task.OutputCount() >= task.MaxFiles()) {
    lastError_ = Format("max output files %d reached", task.MaxFiles());
    return false;
  }
  const int slot = task.OutputCount();
  try {
    TOptionList defaults;
    bool join = false;
    if (options != nullptr) {
      if (options->FileName.empty()) options->FileName = fileName;
      task.SetOutputOptions(slot, *options);
      // The defaults returned here are needed again after the output opens, by
      // ApplyOutputExtraStreams.
      defaults = ApplyOutputOptions(task, *options);
      // The hook is wired only when the record asks for it.
      if (options->CustomHook)
        task.DoCustomHook = [this](TCustomFFmpeg* sender, TBitmap& bitmap, int frame,
                                   std::int64_t pts, bool& writeBack, bool& stopHook) {
          DoCustomHook(sender, bitmap, frame, pts, writeBack, stopHook);
        };
      join = options->Join;
    } else {
      task.ResetOutputOptions(slot);
    }
    if (task.OpenOutputFile(fileName, join) < 0) {
      lastError_ = task.LastError();
      // OutputCount has not grown, so the slot is reused by the next call; resetting it drops this
      // record.
      task.ResetOutputOptions(slot);
      return false;
    }
    if (options != nullptr) ApplyOutputExtraStreams(task, *options, defaults);
    return true;
  } catch (const std::exception& e) {
    lastError_ = e.what();
  } catch (...) {
    lastError_ = "Unknown exception";
  }
  return false;
}

void TCustomEncorix::RemoveTask(int taskIndex) {
  CheckNotWorking("RemoveTask");
  tasks_.Delete(taskIndex);
}

bool TCustomEncorix::AllDoneNotified() const {
  std::lock_guard lock(terminateLock_);
  return allDoneNotified_;
}

void TCustomEncorix::ClearTasks() {
  // Once the all-done notice has come, clearing is allowed even though working_ is still set.
  if (working_ && !AllDoneNotified()) throw std::runtime_error("Cannot ClearTasks while working.");
  tasks_.Clear();
  lastError_.clear();
  {
    std::lock_guard lock(runLock_);
    paused_ = false;
  }
  std::lock_guard lock(terminateLock_);
  finishedCount_ = 0;
  nextIndex_ = -1;
  remaining_ = 0;
  allDoneNotified_ = false;
  threadMode_ = false;
  working_ = false;
}

const AVFormatContext* TCustomEncorix::InputContext(int taskIndex, int fileIndex) const {
  const TFFmpeg& task = tasks_[taskIndex];
  if (fileIndex < 0 || fileIndex >= task.InputCount()) return nullptr;
  return task.InputFile(fileIndex);
}

std::int64_t TCustomEncorix::InputDuration(int taskIndex, int fileIndex) const {
  const AVFormatContext* ctx = InputContext(taskIndex, fileIndex);
  // A missing context, an unset duration or a negative one all give -1.
  if (ctx == nullptr || ctx->duration == AV_NOPTS_VALUE || ctx->duration < 0) return -1;
  return ctx->duration;
}

// --- event plumbing ---

void TCustomEncorix::DoProgress(TCustomFFmpeg* sender, const TProgressInfo& info) {
  // Returns before locking when no handler is set, so unobserved progress costs no lock.
  if (!OnProgress) return;
  // One shared slot for every task. The lock keeps concurrent tasks from overwriting it
  // mid-delivery, and TaskIndex is filled in from the sender's position in the list.
  std::lock_guard lock(progressLock_);
  progressInfo_ = info;
  progressInfo_.TaskIndex = tasks_.IndexOf(sender);
  if (triggerInMainThread_)
    RunInMainThread([this] { OnProgress(this, &progressInfo_); });
  else
    OnProgress(this, &progressInfo_);
}

void TCustomEncorix::DoPreviewBitmap(TCustomFFmpeg* sender, const TBitmap& bitmap, int frameNumber,
                                     std::int64_t pts) {
  if (!OnPreviewBitmap) return;
  std::lock_guard lock(previewLock_);
  previewInfo_ = TPreviewInfo{tasks_.IndexOf(sender), &bitmap, frameNumber, pts};
  if (triggerInMainThread_)
    RunInMainThread([this] { OnPreviewBitmap(this, previewInfo_); });
  else
    OnPreviewBitmap(this, previewInfo_);
}

void TCustomEncorix::DoCustomHook(TCustomFFmpeg* sender, TBitmap& bitmap, int frameNumber,
                                  std::int64_t pts, bool& writeBack, bool& stopHook) {
  if (!OnCustomHook) return;
  std::lock_guard lock(hookLock_);
  // The engine's two flags are copied in, the handler may change them in hookInfo_, and both are
  // copied back to the engine's references.
  hookInfo_ = THookInfo{tasks_.IndexOf(sender), &bitmap, frameNumber, pts, writeBack, stopHook};
  // Always on the converting thread. A handler's exception reaches the engine, which treats
  // the picture as not written back.
  OnCustomHook(this, &hookInfo_);
  writeBack = hookInfo_.WriteBack;
  stopHook = hookInfo_.StopHook;
}

}  // namespace qv
