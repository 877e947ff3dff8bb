// quorvex-convert: converts media files with the encoder component, for scripts, batch
// servers and benchmarks. See ConvertUsage() and the README.
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
#include "component/FFmpegTask.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/LibraryEntries.h"
#include "runtime/LogLevel.h"
#include "runtime/MainThread.h"
#include "runtime/RuntimeStartup.h"

namespace qv::cli {
namespace {

// Lock-free, so safe to change in a signal handler.
std::atomic<int> gInterrupts{0};
std::atomic<int> gSignal{0};  // the first that asked for the stop: the exit status says which
static_assert(std::atomic<int>::is_always_lock_free);

// The outputs that did not exist before the run, for the abort: filled before the handler is
// installed and not changed afterwards.
std::vector<std::string> gFreshOutputs;
std::atomic<std::size_t> gFreshCount{0};

// Async-signal-safe: a file the run created and left empty (its task had not written
// anything yet) is not left behind to take the output's name in the next run.
void RemoveEmptyFreshOutputs() {
  const std::size_t count = gFreshCount.load();
  for (std::size_t i = 0; i < count; ++i) {
    struct stat info {};
    const char* name = gFreshOutputs[i].c_str();
    if (::lstat(name, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) ::unlink(name);
  }
}

void OnInterrupt(int signal) {
  // The first asks for a clean stop (the main loop sees it); the second gives up at once.
  int none = 0;
  gSignal.compare_exchange_strong(none, signal);
  if (++gInterrupts >= 2) {
    RemoveEmptyFreshOutputs();
    // The raw call: _exit's sanitizer hook (the leak check) would stop every thread from
    // inside this handler and can hang there.
    ::syscall(SYS_exit_group, 128 + gSignal.load());
  }
}

// Library lines start "[name @ address]"; a space after it keeps the text readable.
std::string SpacedLogLine(std::string line) {
  if (line.size() > 1 && line[0] == '[') {
    const std::size_t close = line.find(']');
    if (close != std::string::npos && line.find(" @ ") < close && close + 1 < line.size() &&
        line[close + 1] != ' ')
      line.insert(close + 1, " ");
  }
  return line;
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

// Each file in turn; one that cannot be read does not hide the others.
int PrintInfo(TEncorix& encorix, const std::vector<std::string>& files) {
  TAVProbe& probe = encorix.Probe();
  int status = 0;
  for (const std::string& file : files) {
    if (!probe.LoadFile(file)) {
      std::fprintf(stderr, "quorvex-convert: %s: %s\n", file.c_str(), probe.LastError().c_str());
      status = 1;
      continue;
    }
    std::string text = probe.FileInfoText();
    std::string plain;
    for (char c : text)
      if (c != '\r') plain += c;
    if (files.size() > 1) std::printf("%s:\n", file.c_str());
    std::fputs(plain.c_str(), stdout);
    std::fflush(stdout);
  }
  return status;
}

// The encoders the output's format would pick, made explicit when --set options are given:
// an encoder's private option (preset, crf) is then found without --vcodec, and a muxer's
// (movflags) without --format. The engine would choose the same ones.
void MakeDefaultsExplicit(TOutputOptions& o, const std::string& output) {
  const AVOutputFormat* format = lib::av_guess_format(
      o.FileFormat.empty() ? nullptr : o.FileFormat.c_str(), output.c_str(), nullptr);
  if (format == nullptr) return;
  if (o.FileFormat.empty()) o.FileFormat = format->name;
  const std::pair<std::string*, AVCodecID> codecs[] = {
      {&o.VideoCodec, o.DisableVideo ? AV_CODEC_ID_NONE : format->video_codec},
      {&o.AudioCodec, o.DisableAudio ? AV_CODEC_ID_NONE : format->audio_codec}};
  for (const auto& [name, id] : codecs) {
    if (!name->empty() || id == AV_CODEC_ID_NONE) continue;
    if (const AVCodec* encoder = lib::avcodec_find_encoder(id)) *name = encoder->name;
  }
}

// --type: each input's records from the application's model. An input the model refuses
// (a caption the type lacks, a clip range, a type these libraries cannot write) adds no task.
void AddTypeTasks(TEncorix& encorix, const TConvertArgs& args, std::vector<TTask>& tasks,
                  std::vector<std::string>& errors, TProgressView& view, std::size_t& skipped) {
  const std::string folder = TypeOutputFolder(args);
  app::OutputNameGuard guard(args.Inputs);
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
      TTypeTask records = MakeTypeTask(args, input, folder, duration, guard);
      if (records.Output.FileName.empty()) {
        view.Skipped(input, "");
        ++skipped;
        continue;
      }
      const int index = encorix.AddTask(input, &records.Input);
      if (index < 0) throw std::invalid_argument(encorix.LastError());
      const std::string output = records.Output.FileName;
      if (!encorix.SetOutputFile(index, output, &records.Output)) {
        const std::string error = encorix.LastError();
        encorix.RemoveTask(index);
        throw std::invalid_argument(WithName(output, error));
      }
      guard.Take(output);
      tasks.push_back({input, output});
    } catch (const std::invalid_argument& e) {
      errors.push_back(WithName(input, e.what()));
    }
  }
}

int Run(TConvertArgs& args) {
  std::size_t skipped = 0;
  std::mutex outMutex;  // guards the view: log lines come from any thread
  const bool quiet = args.LogLevel == "quiet" || LibraryLevelFromName(args.LogLevel) < 0;
  TProgressView view(stderr, quiet ? TProgressMode::Quiet : ModeOf(stderr),
                     args.ProgressJson ? stdout : nullptr);
  view.SetProgressLines(!args.NoProgress);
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
    std::string line = SpacedLogLine(msg);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty()) return;
    std::lock_guard lock(outMutex);
    view.Message(line);
  });

  if (!encorix.LoadLibraries(ExecutableDir() + "/LibAV")) {
    std::fprintf(stderr, "quorvex-convert: %s\n", encorix.LastError().c_str());
    return 1;
  }
  if (args.Info) return PrintInfo(encorix, args.Inputs);
  if (args.ListTypes || args.ListEncoders || args.ListFormats) {
    std::fputs((args.ListTypes      ? TypeListText(args.Json)
                : args.ListEncoders ? EncoderListText()
                                    : FormatListText())
                   .c_str(),
               stdout);
    return 0;
  }
  ResolveWithLibraries(args);

  std::vector<TTask> tasks;
  std::vector<std::string> errors;
  if (args.Type != 0) {
    CheckTypeEntries(args);  // a usage mistake: once, before any folder is made
    AddTypeTasks(encorix, args, tasks, errors, view, skipped);
  } else {
    std::vector<std::string> outputs = OutputNames(args);
    const std::vector<std::string> created = CreateOutputFolder(args);
    std::vector<std::string> refused;
    for (std::size_t i = 0; i < args.Inputs.size(); ++i) {
      if (outputs[i].empty()) {
        view.Skipped(args.Inputs[i], "");
        ++skipped;
        continue;
      }
      const int index = encorix.AddTask(args.Inputs[i]);
      if (index < 0) {
        errors.push_back(WithName(args.Inputs[i], encorix.LastError()));
        continue;
      }
      TOutputOptions options = args.Options;
      // Sound containers carry no picture unless one was asked for.
      if (options.VideoCodec.empty() && IsAudioOnlyExtension(outputs[i]))
        options.DisableVideo = true;
      if (!args.Sets.empty()) MakeDefaultsExplicit(options, outputs[i]);
      if (!encorix.SetOutputFile(index, outputs[i], &options)) {
        errors.push_back(WithName(outputs[i], encorix.LastError()));
        encorix.RemoveTask(index);
        continue;
      }
      for (const std::string& r : encorix.Task(index).RefusedOptions())
        if (std::find(refused.begin(), refused.end(), r) == refused.end()) refused.push_back(r);
      tasks.push_back({args.Inputs[i], outputs[i]});
    }
    // Like a wrong word on the command line: nothing is converted with an option left out.
    if (!refused.empty()) {
      for (const std::string& r : refused)
        std::fprintf(stderr, "quorvex-convert: --set: %s\n", r.c_str());
      RemoveCreatedFolders(created);  // a usage mistake leaves nothing behind
      return 2;
    }
  }
  if (tasks.empty() && errors.empty()) {  // every output existed (--skip-existing)
    view.Summary(0, 0, static_cast<int>(skipped));
    return 0;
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
    view.Update(*info);
  };
  encorix.SetThreadPriority(args.Priority);

  for (const TTask& task : tasks) {
    struct stat info {};
    if (::lstat(task.Output.c_str(), &info) != 0) gFreshOutputs.push_back(task.Output);
  }
  gFreshCount = gFreshOutputs.size();
  // A Ctrl+C may still come while the program exits, after the list is destroyed: the handler
  // must not look at it any more.
  struct TForgetFresh {
    ~TForgetFresh() { gFreshCount = 0; }
  } forgetFresh;
  InstallInterruptHandler();
  // Tasks start in list order: the first Jobs at once, then one as each ends.
  std::size_t startedCount = std::min(tasks.size(), static_cast<std::size_t>(args.Jobs));
  auto start = [&](std::size_t i) {
    view.Started(static_cast<int>(i), tasks[i].Input, tasks[i].Output);
  };
  for (std::size_t i = 0; i < startedCount; ++i) start(i);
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
      if (startedCount < tasks.size() && !stopping) start(startedCount++);
      const TTask& task = tasks[info.TaskIndex];
      const std::string state = info.ErrorOccurred ? "failed: " + info.ErrorMessage
                                : !info.Finished   ? "stopped"
                                : info.WarningMessage.empty()
                                    ? "done"
                                    : "done, with a warning: " + info.WarningMessage;
      std::lock_guard lock(outMutex);
      view.Finish(info.TaskIndex, state.substr(0, state.find(':')).substr(0, state.find(',')),
                  "[" + std::to_string(info.TaskIndex + 1) + "] " + task.Input + " -> " +
                      task.Output + ": " + state);
    }
  }
  encorix.ClearTasks();

  std::vector<std::string> warnings;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    const TTerminateInfo& r = results[i];
    if (r.ErrorOccurred)
      errors.push_back(WithName(tasks[i].Input, r.ErrorMessage));
    else if (!r.Finished)
      errors.push_back(tasks[i].Input + ": stopped before the end");
    else if (!r.WarningMessage.empty())
      warnings.push_back(WithName(tasks[i].Input, "warning: " + r.WarningMessage));
  }
  for (const std::string& w : warnings) std::fprintf(stderr, "quorvex-convert: %s\n", w.c_str());
  for (const std::string& e : errors) std::fprintf(stderr, "quorvex-convert: %s\n", e.c_str());
  {
    // Every input is done, failed (also before its task could start, or stopped) or skipped.
    std::lock_guard lock(outMutex);
    view.Summary(static_cast<int>(args.Inputs.size() - errors.size() - skipped),
                 static_cast<int>(errors.size()), static_cast<int>(skipped));
  }
  if (!errors.empty()) return stopping ? 128 + (gSignal.load() != 0 ? gSignal.load() : SIGINT) : 1;
  // Finished, but an output may lack what a damaged or truncated input did not hold.
  return warnings.empty() ? 0 : 3;
}

}  // namespace
}  // namespace qv::cli

int main(int argc, char** argv) {
  // The user's locale decides which file names reach the libraries unwrapped.
  std::setlocale(LC_ALL, "");
  qv::TRuntimeStartup startup;
  qv::cli::TConvertArgs args;
  try {
    if (argc < 2) {
      // A bare call: how to use it, as a usage mistake.
      std::fputs(qv::cli::ConvertUsage().c_str(), stderr);
      return 2;
    }
    args = qv::cli::ParseConvertArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (args.Help || args.Version) {
      std::fputs((args.Help ? qv::cli::ConvertUsage() : qv::cli::ConvertVersion()).c_str(), stdout);
      return 0;
    }
    return qv::cli::Run(args);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "quorvex-convert: %s\n(quorvex-convert --help lists the options)\n",
                 e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvex-convert: %s\n", e.what());
    return 1;
  }
}
