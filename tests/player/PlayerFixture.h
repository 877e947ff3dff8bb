// A player on real SDL (windows on the tests' Xvfb, SDL's dummy sound driver) with its events
// recorded, and waits that keep the main thread's queue served.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "player/FFPlayer.h"
#include "runtime/FFmpegLoader.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/MainThread.h"

namespace qv::test {

// Collects the player's and logger's reports in order of arrival. The callbacks append only under
// PlayerFixture::mutex, and tests read copies through the fixture's accessors.
struct PlayerEvents {
  std::vector<TPlayState> states;
  std::vector<std::int64_t> positions;
  std::vector<std::string> log;
};

inline void LoadPlayerLibraries() {
  TFFmpegLoader& loader = LibraryLoader();
  loader.SetLibraryPath("");
  // ASSERT_TRUE inside a void helper returns only from this helper. SetUp carries on after a
  // failed load, but the failure is recorded and the test is marked failed.
  ASSERT_TRUE(loader.LoadKinds(PlayerLibraries)) << loader.LastError();
}

// Runs the main thread's queue until pred holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& pred,
                      std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
  // The predicate is checked before the deadline is, so a predicate that already holds returns
  // true even with a zero timeout. Tests pass a predicate that is always false to wait a fixed
  // time while the queue is still served.
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // Serving the queue in 5 ms slices lets work posted to the main thread run between checks of
    // pred.
    MainThreadDispatcher().ProcessPendingFor(std::chrono::milliseconds(5));
  }
  return true;
}

class PlayerFixture : public ::testing::Test {
 protected:
  // The sound driver and display are chosen before the libraries load and before any Open. Log
  // messages are copied into events under the same mutex that the state and position callbacks
  // use.
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    UseXvfbDisplay();
    LoadPlayerLibraries();
    logger.SetTriggerEventInMainThread(false);
    logger.SetLogLevel(llInfo);
    logger.SetOnLog([this](const void*, std::uint32_t, TLogLevel, const std::string& msg) {
      std::lock_guard lock(mutex);
      events.log.push_back(msg);
    });
    Watch(player);
  }
  // The player is closed while its log messages are still being collected. Then the callback,
  // which captures this fixture, is removed from the shared logger.
  void TearDown() override {
    player.Close(true);
    logger.SetOnLog(nullptr);
  }

  void Watch(TFFPlayer& p) {
    p.SetOnState([this](TCustomPlayer*, TPlayState s) {
      std::lock_guard lock(mutex);
      events.states.push_back(s);
    });
    p.SetOnPosition([this](TCustomPlayer*, std::int64_t pos) {
      std::lock_guard lock(mutex);
      events.positions.push_back(pos);
    });
  }

  // Each accessor returns a copy taken under the lock, so a test can walk it while callbacks keep
  // appending.
  std::vector<TPlayState> States() {
    std::lock_guard lock(mutex);
    return events.states;
  }
  std::vector<std::int64_t> Positions() {
    std::lock_guard lock(mutex);
    return events.positions;
  }
  bool Logged(const std::string& text) {
    std::lock_guard lock(mutex);
    for (const auto& l : events.log)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  bool SawState(TPlayState s) {
    std::lock_guard lock(mutex);
    for (TPlayState x : events.states)
      if (x == s) return true;
    return false;
  }
  // Returns true if s was reported at any time since SetUp, not only if it is the current state.
  bool WaitState(TPlayState s, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    return PumpUntil([&] { return SawState(s); }, timeout);
  }

  TFFLogger& logger = GetLogger();
  std::mutex mutex;
  PlayerEvents events;
  // Members are destroyed in reverse order, so the player goes before the mutex and events its
  // callbacks use.
  TFFPlayer player;
};

// Mean of the bitmap's B, G and R values, per channel.
struct MeanColour {
  double b = 0, g = 0, r = 0;
};
// Reads three bytes per pixel from each ScanLine. A bitmap with no pixels gives all zeros. For
// example, a 2x1 bitmap with green 10 and 30 has a mean g of 20.
inline MeanColour Mean(const TBitmap& bmp) {
  MeanColour m;
  const double n = static_cast<double>(bmp.Width()) * bmp.Height();
  if (n <= 0) return m;
  for (int y = 0; y < bmp.Height(); ++y) {
    const std::uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x) {
      m.b += row[3 * x];
      m.g += row[3 * x + 1];
      m.r += row[3 * x + 2];
    }
  }
  m.b /= n;
  m.g /= n;
  m.r /= n;
  return m;
}

}  // namespace qv::test
