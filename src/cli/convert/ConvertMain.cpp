// quorvex-convert: converts media files with the encoder component, for scripts, batch
// servers and benchmarks. See ConvertUsage() and the README.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConvertArgs.h"
#include "ExecutableDir.h"
#include "OutputNames.h"
#include "ProgressView.h"
#include "TypeTasks.h"
#include "component/Encorix.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/LogLevel.h"
#include "runtime/MainThread.h"
#include "runtime/RuntimeStartup.h"

namespace qv::cli {
namespace {

// Lock-free, so safe to change in a signal handler.
std::atomic<int> gInterrupts{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnInterrupt(int) {
  // The first asks for a clean stop (the main loop sees it); the second gives up at once.
  if (++gInterrupts >= 2) _exit(130);
}

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// The engine's texts often name the file already.
std::string WithName(const std::string& name, const std::string& text) {
  return text.rfind(name, 0) == 0 ? text : name + ": " + text;
}

struct TTask {
  std::string Input, Output;
};

int PrintInfo(TEncorix& encorix, const std::string& file) {
  TAVProbe& probe = encorix.Probe();
  if (!probe.LoadFile(file)) {
    std::fprintf(stderr, "quorvex-convert: %s: %s\n", file.c_str(), probe.LastError().c_str());
    return 1;
  }
  std::string text = probe.FileInfoText();
  std::string plain;
  for (char c : text)
    if (c != '\r') plain += c;
  std::fputs(plain.c_str(), stdout);
  return 0;
}

// --type: each input's records from the application's model. An input the model refuses
// (a caption the type lacks, a clip range, a type these libraries cannot write) adds no task.
void AddTypeTasks(TEncorix& encorix, const TConvertArgs& args, std::vector<TTask>& tasks,
                  std::vector<std::string>& errors) {
  const std::string folder = TypeOutputFolder(args);
  std::set<std::string> taken;
  for (const std::string& input : args.Inputs) {
    try {
      std::int64_t duration = -1;
      if (args.CutGiven) {
        // The clip checks need the duration, as the options dialog probes it.
        const int probe = encorix.AddTask(input);
        if (probe < 0) throw std::invalid_argument(encorix.LastError());
        duration = encorix.InputDuration(probe, 0);
        encorix.RemoveTask(probe);
      }
      TTypeTask records = MakeTypeTask(args, input, folder, duration, taken);
      const int index = encorix.AddTask(input, &records.Input);
      if (index < 0) throw std::invalid_argument(encorix.LastError());
      const std::string output = records.Output.FileName;
      if (!encorix.SetOutputFile(index, output, &records.Output)) {
        const std::string error = encorix.LastError();
        encorix.RemoveTask(index);
        throw std::invalid_argument(WithName(output, error));
      }
      taken.insert(output);
      tasks.push_back({input, output});
    } catch (const std::invalid_argument& e) {
      errors.push_back(WithName(input, e.what()));
    }
  }
}

int Run(const TConvertArgs& args) {
  std::mutex outMutex;  // guards the view: log lines come from any thread
  TProgressView view(stderr, isatty(fileno(stderr)) != 0);
  // Notices arrive on threads of their own; the main loop reports them.
  std::mutex noticeMutex;
  std::vector<TTerminateInfo> notices;
  // After what its events reach: its runs and notice threads end before those go.
  TEncorix encorix;

  TFFLogger& logger = GetLogger();
  // The handler below reaches the view; it goes before the view does, on every way out.
  struct TLogDetach {
    ~TLogDetach() { GetLogger().SetOnLog(nullptr); }
  } logDetach;
  logger.SetTriggerEventInMainThread(false);
  logger.SetLogLevelByName(args.LogLevel);
  const TLogLevel shown = logger.LogLevel();
  logger.SetOnLog([&](const void*, std::uint32_t, TLogLevel level, const std::string& msg) {
    if (level > shown) return;
    std::string line = msg;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty()) return;
    std::lock_guard lock(outMutex);
    view.Message(line);
  });

  if (!encorix.LoadLibraries(ExecutableDir() + "/LibAV")) {
    std::fprintf(stderr, "quorvex-convert: %s\n", encorix.LastError().c_str());
    return 1;
  }
  if (!args.InfoFile.empty()) return PrintInfo(encorix, args.InfoFile);

  if (args.ListTypes) {
    std::fputs(TypeListText().c_str(), stdout);
    return 0;
  }

  std::vector<TTask> tasks;
  std::vector<std::string> errors;
  if (args.Type != 0) {
    AddTypeTasks(encorix, args, tasks, errors);
  } else {
    std::vector<std::string> outputs = OutputNames(args);
    for (std::size_t i = 0; i < args.Inputs.size(); ++i) {
      const int index = encorix.AddTask(args.Inputs[i]);
      if (index < 0) {
        errors.push_back(WithName(args.Inputs[i], encorix.LastError()));
        continue;
      }
      TOutputOptions options = args.Options;
      if (!encorix.SetOutputFile(index, outputs[i], &options)) {
        errors.push_back(WithName(outputs[i], encorix.LastError()));
        encorix.RemoveTask(index);
        continue;
      }
      tasks.push_back({args.Inputs[i], outputs[i]});
    }
  }
  if (tasks.empty() && !errors.empty()) {
    for (const std::string& e : errors) std::fprintf(stderr, "quorvex-convert: %s\n", e.c_str());
    return 1;
  }

  encorix.OnTerminate = [&](TCustomEncorix*, const TTerminateInfo& info) {
    {
      std::lock_guard lock(noticeMutex);
      notices.push_back(info);
    }
    WakeMainThread();  // the loop below reports it now, not at its next poll
  };
  encorix.OnProgress = [&](TCustomEncorix*, PProgressInfo info) {
    if (info->TaskIndex < 0 || info->TaskIndex >= static_cast<int>(tasks.size())) return;
    std::lock_guard lock(outMutex);
    view.Update(*info, tasks[info->TaskIndex].Output);
  };
  encorix.SetThreadPriority(args.Priority);

  InstallInterruptHandler();
  // Tasks start in list order: the first Jobs at once, then one as each ends.
  std::size_t startedCount = std::min(tasks.size(), static_cast<std::size_t>(args.Jobs));
  for (std::size_t i = 0; i < startedCount; ++i) view.Started(static_cast<int>(i));
  encorix.StartTask(args.Jobs);

  std::size_t handled = 0, taskNotices = 0;
  bool allDone = false, stopping = false;
  std::vector<TTerminateInfo> results(tasks.size());
  while (!allDone || taskNotices < tasks.size()) {
    MainThreadDispatcher().ProcessPendingFor(std::chrono::milliseconds(100));
    if (gInterrupts > 0 && !stopping) {
      stopping = true;
      {
        std::lock_guard lock(outMutex);
        view.Message("quorvex-convert: stopping (Ctrl+C again aborts)");
      }
      encorix.StopTasks(false);
    }
    std::vector<TTerminateInfo> fresh;
    {
      std::lock_guard lock(noticeMutex);
      fresh.assign(notices.begin() + static_cast<std::ptrdiff_t>(handled), notices.end());
      handled = notices.size();
    }
    for (const TTerminateInfo& info : fresh) {
      if (info.TaskIndex < 0) {
        allDone = true;
        continue;
      }
      ++taskNotices;
      results[info.TaskIndex] = info;
      if (startedCount < tasks.size() && !stopping) view.Started(static_cast<int>(startedCount++));
      const TTask& task = tasks[info.TaskIndex];
      const std::string state = info.ErrorOccurred ? "failed: " + info.ErrorMessage
                                : info.Finished    ? "done"
                                                   : "stopped";
      std::lock_guard lock(outMutex);
      view.Finish(info.TaskIndex, "[" + std::to_string(info.TaskIndex) + "] " + task.Input + " -> " + task.Output +
                                      ": " + state);
    }
  }
  encorix.ClearTasks();

  for (std::size_t i = 0; i < tasks.size(); ++i) {
    const TTerminateInfo& r = results[i];
    if (r.ErrorOccurred)
      errors.push_back(WithName(tasks[i].Input, r.ErrorMessage));
    else if (!r.Finished)
      errors.push_back(tasks[i].Input + ": stopped before the end");
  }
  for (const std::string& e : errors) std::fprintf(stderr, "quorvex-convert: %s\n", e.c_str());
  if (errors.empty()) return 0;
  return stopping ? 130 : 1;
}

}  // namespace
}  // namespace qv::cli

int main(int argc, char** argv) {
  // The user's locale decides which file names reach the libraries unwrapped.
  std::setlocale(LC_ALL, "");
  qv::TRuntimeStartup startup;
  qv::cli::TConvertArgs args;
  try {
    args = qv::cli::ParseConvertArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (args.Help) {
      std::fputs(qv::cli::ConvertUsage().c_str(), stdout);
      return 0;
    }
    return qv::cli::Run(args);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "quorvex-convert: %s\n(quorvex-convert --help lists the options)\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvex-convert: %s\n", e.what());
    return 1;
  }
}
