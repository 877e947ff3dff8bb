// quorvex-play: the preview player without the application's window.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ExecutableDir.h"
#include "PlayArgs.h"
#include "player/FFPlayer.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/MainThread.h"
#include "runtime/RuntimeStartup.h"

namespace qv::cli {
namespace {

using namespace std::chrono_literals;

// The handler only stores to this flag; the main loop polls it.
std::atomic<bool> gInterrupted{false};  // lock-free: set by the signal handler
void OnSignal(int) { gInterrupted = true; }

int Run(const TPlayArgs& args) {
  TFFLogger& logger = GetLogger();
  // Clears the logger's callback when Run returns, because the callback captures Run's locals by
  // reference.
  struct TLogDetach {
    ~TLogDetach() { GetLogger().SetOnLog(nullptr); }
  } logDetach;
  std::mutex outMutex;
  logger.SetTriggerEventInMainThread(false);
  logger.SetLogLevelByName(args.LogLevel);
  // Read back after setting by name, so the filter below uses the level the logger actually took.
  const TLogLevel shown = logger.LogLevel();
  logger.SetOnLog([&](const void*, std::uint32_t, TLogLevel level, const std::string& msg) {
    // Drops messages more verbose than that level. Trailing line ends are stripped because one
    // newline is added, and outMutex keeps these lines from mixing with the stats line.
    if (level > shown) return;
    std::string line = msg;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty()) return;
    std::lock_guard lock(outMutex);
    std::fprintf(stderr, "%s\n", line.c_str());
  });

  // Input arrives on the play thread; the main loop acts on it.
  std::mutex inputMutex;
  std::deque<TPlayerInput> inputs;
  // Atomics, because the state callback sets them and the main loop reads them.
  std::atomic<bool> ended{false}, stopped{false};
  TFFPlayer player;
  player.SetOnInput([&](TCustomPlayer*, const TPlayerInput& input) {
    std::lock_guard lock(inputMutex);
    inputs.push_back(input);
  });
  player.SetOnState([&](TCustomPlayer*, TPlayState state) {
    if (state == psEnd) ended = true;
    if (state == psStop) stopped = true;
  });
  player.SetOnPosition([](TCustomPlayer*, std::int64_t) {});
  player.SetDisableDisplay(args.NoDisplay);
  player.SetDisableAudio(args.NoAudio);
  player.SetDisableVideo(args.NoVideo);
  player.SetMute(args.Mute);
  player.SetAudioVolume(args.Volume);
  player.SetScreenWidth(args.Width);
  player.SetScreenHeight(args.Height);
  player.SetAspectRatio(args.Aspect);

  if (!player.LoadLibraries(ExecutableDir() + "/LibAV")) {
    std::fprintf(stderr, "quorvex-play: %s\n", player.LastError().c_str());
    return 1;
  }
  if (!player.Open(args.File, 0, args.Paused)) {
    // The logger has shown it already unless its level hides errors.
    if (shown < llError) std::fprintf(stderr, "quorvex-play: %s\n", player.LastError().c_str());
    return 1;
  }
  const AVFormatContext* ic = player.Probe().Context();
  // FFmpeg gives the duration in microseconds (AV_TIME_BASE); -1 means it is unknown, which turns
  // off clamping and click seeks.
  const std::int64_t duration = ic && ic->duration != AV_NOPTS_VALUE ? ic->duration : -1;
  // The default of -1 and an explicit 0 both start at the beginning, without a seek.
  if (args.SeekSeconds > 0)
    player.Seek(0, true, static_cast<std::int64_t>(args.SeekSeconds * 1000000.0));

  // On a terminal each stats line ends in "\r" and overwrites the last one; otherwise each gets
  // its own line.
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  auto nextStats = std::chrono::steady_clock::now() + 500ms;
  double largestAv = 0.0;
  std::int64_t dropped = 0;
  // Clamps the target position: at 5 s, a left key gives -5 s, which becomes 0. Past the end it is
  // held at the duration when that is known. Backward moves pass AVSEEK_FLAG_BACKWARD.
  auto seekBy = [&](std::int64_t delta) {
    std::int64_t pos = player.Statistics().Position;
    if (pos < 0) pos = 0;
    pos = std::max<std::int64_t>(0, pos + delta);
    if (duration > 0) pos = std::min(pos, duration);
    player.Seek(delta < 0 ? AVSEEK_FLAG_BACKWARD : 0, false, pos);
  };
  bool quit = false;
  while (!quit && !gInterrupted.load() && !stopped.load() && !(args.AutoExit && ended.load())) {
    // Runs queued main-thread work for up to 20 ms, which also sets the pace of the loop.
    MainThreadDispatcher().ProcessPendingFor(20ms);
    std::deque<TPlayerInput> pending;
    {
      std::lock_guard lock(inputMutex);
      // Takes the whole queue under the lock, so seeks and pauses below run without holding it.
      pending.swap(inputs);
    }
    for (const TPlayerInput& in : pending) {
      if (in.Kind == TPlayerInput::ikClick) {
        // The click's fraction of the width maps onto the duration: 0.25 of a 600 s file seeks to
        // 150 s.
        if (duration > 0) player.Seek(0, false, static_cast<std::int64_t>(in.XFraction * duration));
        continue;
      }
      switch (in.Key) {
        case SDLK_SPACE:
          player.TogglePause();
          break;
        case SDLK_LEFT:
          seekBy(-10000000);
          break;
        case SDLK_RIGHT:
          seekBy(10000000);
          break;
        case SDLK_m:
          player.SetMute(!player.Mute());
          break;
        case SDLK_q:
        case SDLK_ESCAPE:
          quit = true;
          break;
        default:
          break;
      }
    }
    const TPlayerStatistics s = player.Statistics();
    dropped = s.DroppedPictures;
    // Skips the first second (1,000,000 µs) so the start-up difference does not count toward the
    // largest value.
    if (s.HasAudioVideoDiff && s.Position > 1000000)
      largestAv = std::max(largestAv, std::fabs(s.AudioVideoDiff));
    if (args.Stats && std::chrono::steady_clock::now() >= nextStats) {
      // Advances from the schedule rather than from now, so lines stay about 500 ms apart.
      nextStats += 500ms;
      std::lock_guard lock(outMutex);
      std::fprintf(stderr, "%8.2f s  A-V %7.3f  dropped %lld  aq %6d KB  vq %6d KB  sq %3d%s",
                   s.Position < 0 ? 0.0 : static_cast<double>(s.Position) / 1000000.0,
                   s.HasAudioVideoDiff ? s.AudioVideoDiff : 0.0,
                   static_cast<long long>(s.DroppedPictures), s.AudioQueueBytes / 1024,
                   s.VideoQueueBytes / 1024, s.SubtitleQueuePackets, terminal ? "   \r" : "\n");
    }
  }
  player.Close(true);
  if (args.Stats) {
    std::lock_guard lock(outMutex);
    // On a terminal, the leading newline ends the line the "\r" stats left open.
    std::fprintf(stderr,
                 "%squorvex-play: pictures dropped %lld, largest A-V difference after the first "
                 "second %.3f s\n",
                 terminal ? "\n" : "", static_cast<long long>(dropped), largestAv);
  }
  // 130 after SIGINT or SIGTERM alike; otherwise 0.
  return gInterrupted.load() ? 130 : 0;
}

}  // namespace
}  // namespace qv::cli

int main(int argc, char** argv) {
  // The user's locale decides how file names are passed to the libraries (UTF-8 names plainly).
  std::setlocale(LC_ALL, "");
  qv::TRuntimeStartup startup;
  // A zeroed sigaction: no flags, an empty mask, and only the flag-setting handler.
  struct sigaction sa {};
  sa.sa_handler = qv::cli::OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  try {
    const qv::cli::TPlayArgs args =
        qv::cli::ParsePlayArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (args.Help) {
      std::fputs(qv::cli::PlayUsage().c_str(), stdout);
      return 0;
    }
    return qv::cli::Run(args);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "quorvex-play: %s\n(quorvex-play --help lists the options)\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvex-play: %s\n", e.what());
    return 1;
  }
}
