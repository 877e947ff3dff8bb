// The player on real files: states, pause, seek, playing to the end, pictures, the hook,
// failures.
#include <algorithm>
#include <cstdlib>
#include <thread>

#include "PlayerFixture.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// Opening paused must report psPlay, then psPause, and show a non-black 320x240 first picture. Its
// position must lie in [0, 200000), in the same units as the file's duration.
TEST_F(PlayerFixture, OpenPausedShowsTheFirstPictureThenResumes) {
  ASSERT_TRUE(player.Open(MediaPath("clip.mp4"), 0, true)) << player.LastError();
  ASSERT_TRUE(WaitState(psPause));
  auto states = States();
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(states[0], psPlay);
  EXPECT_EQ(states[1], psPause);
  // pos starts at -2 because -1 is the value CurrentFrame reports when there is no picture.
  std::int64_t pos = -2;
  const TBitmap& frame = player.CurrentFrame(pos);
  EXPECT_EQ(frame.Width(), 320);
  EXPECT_EQ(frame.Height(), 240);
  EXPECT_GT(Mean(frame).g, 20.0) << "the first picture is not black";
  EXPECT_GE(pos, 0);
  EXPECT_LT(pos, 200000);

  // Pause while paused reports nothing; Resume reports psResume; Resume while playing nothing.
  player.Pause();
  // Of these three calls, only one changes anything. Apart from the psPause from opening, exactly
  // one psResume may appear.
  player.Resume();
  player.Resume();
  ASSERT_TRUE(WaitState(psResume));
  PumpUntil([] { return false; }, 200ms);
  states = States();
  EXPECT_EQ(std::count(states.begin(), states.end(), psPause), 1);
  EXPECT_EQ(std::count(states.begin(), states.end(), psResume), 1);
  // TogglePause is checked through State() without pumping, so the state must change at once.
  player.TogglePause();
  EXPECT_EQ(player.State(), psPause);
  player.TogglePause();
  EXPECT_EQ(player.State(), psResume);
}

struct EndCase {
  const char* file;
  bool video;
};
class PlayToEnd : public PlayerFixture, public ::testing::WithParamInterface<EndCase> {};

// The run must end at psEnd, and the last reported position must equal the file's duration. No
// position may ever exceed it.
TEST_P(PlayToEnd, EndsAtTheDurationNeverBeyond) {
  ASSERT_TRUE(player.Open(MediaPath(GetParam().file), 0, false)) << player.LastError();
  ASSERT_TRUE(WaitState(psEnd, 20s));
  const std::int64_t duration = player.Probe().Context() ? player.Probe().Context()->duration : -1;
  ASSERT_GT(duration, 0);
  // The end of the file is reported once the last packets are decoded; the position reaches
  // the duration when the last picture or sound has had its time.
  PumpUntil([&] { return !Positions().empty() && Positions().back() == duration; }, 2s);
  // The extra 100 ms lets late position reports arrive before the maximum is taken.
  PumpUntil([] { return false; }, 100ms);
  const auto positions = Positions();
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.back(), duration);
  EXPECT_LE(*std::max_element(positions.begin(), positions.end()), duration);
  std::int64_t pos = 0;
  const TBitmap& frame = player.CurrentFrame(pos);
  // For sound-only files, CurrentFrame returns an empty bitmap and sets pos to -1.
  if (!GetParam().video) {
    EXPECT_EQ(frame.Width(), 0);
    EXPECT_EQ(frame.Height(), 0);
    EXPECT_EQ(pos, -1);
  }
  if (GetParam().video) {
    EXPECT_TRUE(Logged("reach end of file: " + MediaPath(GetParam().file)));
  }
  player.Close(true);
  EXPECT_EQ(States().back(), psStop);
}

INSTANTIATE_TEST_SUITE_P(Files, PlayToEnd,
                         ::testing::Values(EndCase{"short.mp4", true},
                                           EndCase{"short_tone.wav", false},
                                           EndCase{"tone.mp3", false},
                                           EndCase{"subtitled.mkv", true}));

// The seek target is 2000000. The picture must come to rest between 1500000 and 2100000, without
// pumping in between counting as a resume.
TEST_F(PlayerFixture, SeekWhilePausedShowsTheNewPictureAndStaysPaused) {
  // A key picture every 12 (the seek lands on the one before the target, as it should).
  ASSERT_TRUE(player.Open(MediaPath("clip.avi"), 0, true)) << player.LastError();
  ASSERT_TRUE(WaitState(psPause));
  const TBitmap first = player.CurrentFrame();
  player.Seek(0, true, 2000000);
  std::int64_t pos = -1;
  const bool reached = PumpUntil(
      [&] {
        player.CurrentFrame(pos);
        return pos >= 1500000;
      },
      5s);
  ASSERT_TRUE(reached) << pos;
  EXPECT_LE(pos, 2100000);
  const TBitmap& after = player.CurrentFrame();
  ASSERT_EQ(after.Height(), first.Height());
  // Counts bytes that differ by more than 16. For a 320x240 picture, the test needs more than 3840
  // of its 230400 bytes to change.
  int changed = 0;
  for (int y = 0; y < after.Height(); ++y)
    for (int x = 0; x < after.Width() * 3; ++x)
      changed += std::abs(after.ScanLine(y)[x] - first.ScanLine(y)[x]) > 16;
  EXPECT_GT(changed, after.Width() * after.Height() / 20)
      << "the picture after the seek is another one";
  PumpUntil([] { return false; }, 300ms);
  // A seek while paused must not report psResume or leave the paused state.
  EXPECT_FALSE(SawState(psResume));
  EXPECT_EQ(player.State(), psPause);

  // Back to the start: the position is reached through the plain seek.
  player.Seek(0, true, 0);
  ASSERT_TRUE(PumpUntil(
      [&] {
        player.CurrentFrame(pos);
        return pos >= 0 && pos < 100000;
      },
      5s))
      << pos;
}

// The second player is not watched by the fixture. Its own callback sets an atomic that PumpUntil
// polls while both files play to their end.
TEST_F(PlayerFixture, TwoPlayersPlayAtOnce) {
  TFFPlayer second;
  std::atomic<bool> secondEnded{false};
  second.SetOnState([&](TCustomPlayer*, TPlayState s) {
    if (s == psEnd) secondEnded = true;
  });
  ASSERT_TRUE(player.Open(MediaPath("short.mp4"), 0, false)) << player.LastError();
  ASSERT_TRUE(second.Open(MediaPath("short.mp4"), 0, false)) << second.LastError();
  EXPECT_TRUE(WaitState(psEnd, 20s));
  EXPECT_TRUE(PumpUntil([&] { return secondEnded.load(); }, 20s));
  second.Close(true);
  player.Close(true);
}

// A sound-only file shows its waveform. It has no picture, and its position reads -1.
TEST_F(PlayerFixture, AudioOnlyDrawsTheWaveform) {
  ASSERT_TRUE(player.Open(MediaPath("tone.mp3"), 0, false)) << player.LastError();
  PumpUntil([] { return false; }, 300ms);
  const TPlayerStatistics stats = player.Statistics();
  EXPECT_TRUE(stats.Open);
  EXPECT_TRUE(stats.Waveform);
  std::int64_t pos = 0;
  EXPECT_EQ(player.CurrentFrame(pos).Width(), 0);
  EXPECT_EQ(pos, -1);
}

// The video stream's decoder fails to open, which is logged. The sound still plays with its
// waveform to the end.
TEST_F(PlayerFixture, AFileWhoseVideoCannotBeDecodedPlaysItsSound) {
  ASSERT_TRUE(player.Open(MediaPath("novideodecoder.nut"), 0, false)) << player.LastError();
  EXPECT_TRUE(Logged("avcodec_open() failed."));
  PumpUntil([] { return false; }, 300ms);
  EXPECT_TRUE(player.Statistics().Waveform);
  ASSERT_TRUE(WaitState(psEnd, 20s));
}

// With no display, the player is told beforehand to show nothing. It must then report video
// disabled, draw no waveform and have no picture, yet still play to the end.
TEST_F(PlayerFixture, DisableDisplayPlaysSoundWithoutAWindow) {
  ::unsetenv("DISPLAY");
  player.SetDisableDisplay(true);
  ASSERT_TRUE(player.Open(MediaPath("clip.mp4"), 0, false)) << player.LastError();
  EXPECT_TRUE(player.DisableVideo());
  PumpUntil([] { return false; }, 300ms);
  EXPECT_FALSE(player.Statistics().Waveform);
  EXPECT_EQ(player.CurrentFrame().Width(), 0);
  ASSERT_TRUE(WaitState(psEnd, 20s));
}

struct BadCase {
  const char* file;
  const char* error;  // after "<file>: "
};
class BadInput : public PlayerFixture, public ::testing::WithParamInterface<BadCase> {};

// A failed Open sets LastError to "<path>: <library text>". It logs the same text and reports no
// state at all.
TEST_P(BadInput, OpenFailsWithTheLibrarysText) {
  const std::string file = MediaPath(GetParam().file);
  EXPECT_FALSE(player.Open(file, 0, false));
  EXPECT_EQ(player.LastError(), file + ": " + GetParam().error);
  EXPECT_TRUE(Logged(player.LastError()));
  EXPECT_TRUE(States().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput,
                         ::testing::Values(BadCase{"missing.mp4", "No such file or directory"},
                                           BadCase{"random.bin", "Unknown format"},
                                           BadCase{"truncated.mp4",
                                                   "Invalid data found when processing input"}));

TEST_F(PlayerFixture, TheHookDrawsIntoWhatIsShown) {
  std::atomic<int> calls{0};
  player.SetHook(true);
  // The hook paints every pixel red, in B, G, R byte order. Finding that red in CurrentFrame shows
  // the hooked picture is the one kept.
  player.SetOnHook([&](TCustomPlayer*, TBitmap& bmp, std::int64_t) {
    ++calls;
    for (int y = 0; y < bmp.Height(); ++y) {
      std::uint8_t* row = bmp.ScanLine(y);
      for (int x = 0; x < bmp.Width(); ++x) {
        row[3 * x] = 0;
        row[3 * x + 1] = 0;
        row[3 * x + 2] = 255;
      }
    }
  });
  ASSERT_TRUE(player.Open(MediaPath("clip.mp4"), 0, true)) << player.LastError();
  ASSERT_TRUE(WaitState(psPause));
  EXPECT_GE(calls.load(), 1);
  const MeanColour m = Mean(player.CurrentFrame());
  EXPECT_GT(m.r, 200.0);
  EXPECT_LT(m.g, 40.0);
  player.Close(true);  // the hook counts into this frame's variable
}

// An exception from the hook is logged with the "Error occurs OnHook: " prefix. The picture keeps
// its own colours.
TEST_F(PlayerFixture, AThrowingHookLeavesThePictureAlone) {
  player.SetHook(true);
  player.SetOnHook([](TCustomPlayer*, TBitmap&, std::int64_t) {
    throw std::runtime_error("painted off the edge");
  });
  ASSERT_TRUE(player.Open(MediaPath("clip.mp4"), 0, true)) << player.LastError();
  ASSERT_TRUE(WaitState(psPause));
  EXPECT_TRUE(Logged("Error occurs OnHook: painted off the edge"));
  EXPECT_GT(Mean(player.CurrentFrame()).g, 20.0);
}

TEST_F(PlayerFixture, PositionsThatPileUpAreOverwritten) {
  ASSERT_TRUE(player.Open(MediaPath("clip.mp4"), 0, false)) << player.LastError();
  ASSERT_TRUE(WaitState(psPlay));
  // The main thread does not serve its queue for a second: the event thread is held in one
  // delivery and the ring keeps one newest position.
  std::this_thread::sleep_for(1s);
  // Three passes over the queue may add at most three positions, however many were reported during
  // the second.
  const std::size_t before = Positions().size();
  MainThreadDispatcher().ProcessPending();
  MainThreadDispatcher().ProcessPending();
  MainThreadDispatcher().ProcessPending();
  EXPECT_LE(Positions().size(), before + 3);
}

TEST_F(PlayerFixture, SettingTheSameAspectChangesNothing) {
  ASSERT_TRUE(player.Open(MediaPath("clip.mp4"), 0, true)) << player.LastError();
  ASSERT_TRUE(WaitState(psPause));
  // The ratio is set to 0 and then to -1. It must read back as -1, and the player must stay
  // paused.
  player.SetAspectRatio(0.0f);
  player.SetAspectRatio(-1.0f);
  EXPECT_EQ(player.AspectRatio(), -1.0f);
  PumpUntil([] { return false; }, 100ms);
  EXPECT_EQ(player.State(), psPause);
}

TEST_F(PlayerFixture, WithoutASoundDeviceThePicturesPlayOnTheVideoClock) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  // The missing driver is in effect only for Open and is put back right after. SDL_OpenAudio's
  // failure must be logged, and the pictures still reach the duration.
  const bool opened = player.Open(MediaPath("short.mp4"), 0, false);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(opened) << player.LastError();
  EXPECT_TRUE(Logged("SDL_OpenAudio() failed: "));
  EXPECT_FALSE(player.Statistics().Waveform);
  ASSERT_TRUE(WaitState(psEnd, 20s));
  // The end of the file is reported once the last packets are decoded; the position reaches
  // the duration when the last picture has had its time.
  const std::int64_t duration = player.Probe().Context()->duration;
  PumpUntil([&] { return !Positions().empty() && Positions().back() == duration; }, 2s);
  ASSERT_FALSE(Positions().empty());
  EXPECT_EQ(Positions().back(), duration);
}

TEST_F(PlayerFixture, WithoutADisplayOpenFailsWithSdlsReason) {
  ::unsetenv("DISPLAY");
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  EXPECT_FALSE(player.Open(MediaPath("clip.mp4"), 0, false));
  ::unsetenv("SDL_VIDEODRIVER");
  // rfind from position 0 returning 0 checks that the error starts with the given text.
  EXPECT_EQ(player.LastError().rfind("Could not initialize SDL with ScreenHandle(0): ", 0), 0u)
      << player.LastError();
  EXPECT_TRUE(States().empty());
}

// This is a plain test without the fixture. It unloads SDL from the shared loader, so Open must
// fail with the fixed text before touching any file.
TEST(PlayerLibraries, OpenBeforeTheLibrariesAreLoaded) {
  LibraryLoader().UnloadKind(lkSDL);
  TFFPlayer player;
  EXPECT_FALSE(player.LibrariesLoaded());
  EXPECT_FALSE(player.Open(MediaPath("clip.mp4"), 0, false));
  EXPECT_EQ(player.LastError(), "libav or libsdl not loaded.");
}

}  // namespace
}  // namespace qv::test
