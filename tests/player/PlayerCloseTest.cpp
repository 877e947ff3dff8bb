// Closing: during play, and while the reading thread is held in a read that does not return.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "PlayerFixture.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

TEST_F(PlayerFixture, CloseDuringPlayEndsWithStop) {
  ASSERT_TRUE(player.Open(MediaPath("clip.mp4"), 0, false)) << player.LastError();
  PumpUntil([] { return false; }, 500ms);
  const auto start = std::chrono::steady_clock::now();
  player.Close(true);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_EQ(States().back(), psStop);
  EXPECT_EQ(player.Probe().Context(), nullptr);
  // A second file opens after the first closed.
  ASSERT_TRUE(player.Open(MediaPath("clip.avi"), 0, true)) << player.LastError();
  EXPECT_TRUE(WaitState(psPause));
}

TEST_F(PlayerFixture, CloseWhileTheReaderIsHeldInARead) {
  const std::string fifo = ScratchDir() + "/stalled.mkv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::ifstream in(MediaPath("clip.mkv"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::atomic<bool> stop{false};
  // The writer hands over the first half of the file, then holds the pipe open without writing.
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    const std::size_t half = bytes.size() / 2;
    std::size_t done = 0;
    while (done < half) {
      const ssize_t n = ::write(fd, bytes.data() + done, half - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    while (!stop.load()) std::this_thread::sleep_for(10ms);
    ::close(fd);
  });
  const bool opened = player.Open(fifo, 0, false);
  EXPECT_TRUE(opened) << player.LastError();
  if (opened) {
    PumpUntil([] { return false; }, 2s);  // plays what came, then the reader waits in read()
    const auto start = std::chrono::steady_clock::now();
    player.Close(true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
    EXPECT_EQ(States().back(), psStop);
    EXPECT_EQ(TFFPlayer::ReadersLeftInARead(), 1);
  }
  stop = true;
  writer.join();
  // The reader left behind finishes once its read returns.
  EXPECT_TRUE(PumpUntil([] { return TFFPlayer::ReadersLeftInARead() == 0; }, 5s));
}

TEST_F(PlayerFixture, GarbageNeverHangs) {
  for (const char* name : {"corrupt.avi", "truncated.avi", "random.bin", "twice.ts"}) {
    SCOPED_TRACE(name);
    if (player.Open(MediaPath(name), 0, false)) {
      PumpUntil([] { return false; }, 300ms);
      player.Seek(0, true, 1000000);
      PumpUntil([] { return false; }, 200ms);
    }
    player.Close(true);
  }
}

}  // namespace
}  // namespace qv::test
