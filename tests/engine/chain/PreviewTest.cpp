// Previews: the interval, the preview-bitmap callback, the window through its interface,
// and the preview lock.
#include <future>
#include <thread>

#include "ChainFixture.h"
#include "engine/chain/Preview.h"

namespace qv::test {
namespace {

// The component's window, as the engine sees it.
struct TWindowLog {
  // Counts shared by every window the factory makes, so a test sees how many were made, shown and
  // freed.
  int Made = 0, Shown = 0, Freed = 0;
  // Show reports the window closed once Shown reaches this count; 1000 is beyond any test here.
  int CloseAfter = 1000;  // the user closes it after that many pictures
  // Runs inside Show, so a test can act while the window is still drawing.
  std::function<void()> OnShow;
};

class TTestWindow : public IPreviewWindow {
 public:
  explicit TTestWindow(TWindowLog& log) : log_(log) { ++log_.Made; }
  ~TTestWindow() override { ++log_.Freed; }
  bool Show(const TBitmap& bitmap, int, std::int64_t) override {
    EXPECT_EQ(bitmap.Width(), 320);
    if (log_.OnShow) log_.OnShow();
    // True keeps the window open. With CloseAfter 3, the third call makes Shown 3, and 3 < 3 is
    // false.
    return ++log_.Shown < log_.CloseAfter;
  }

 private:
  TWindowLog& log_;
};

class PreviewTest : public ChainTest {
 protected:
  void SetUp() override {
    ChainTest::SetUp();
    pictures = Decode("clip.mp4", 1);
    ASSERT_EQ(pictures.size(), 1u);
    // Every window the job asks for is a TTestWindow counting into windows.
    job->SetPreviewWindowFactory([this](TCustomFFmpeg* sender) {
      EXPECT_EQ(sender, job.get());
      return std::make_shared<TTestWindow>(windows);
    });
  }

  std::vector<FramePtr> pictures;
  TWindowLog windows;
};

TEST_F(PreviewTest, BitmapCallbackComesNoMoreOftenThanTheInterval) {
  TPreviewer previewer;
  std::int64_t now = 5000000;
  previewer.Clock = [&] { return now; };
  previewer.SetFlags(kPreviewBitmapFlag);
  std::vector<int> frames;
  std::vector<std::int64_t> times;
  TPreviewBitmapEvent handler = [&](TCustomFFmpeg*, const TBitmap& bitmap, int frameNumber,
                                    std::int64_t pts) {
    frames.push_back(frameNumber);
    times.push_back(pts);
    // The encoded picture as BGR: testsrc2's corners are not black.
    EXPECT_EQ(bitmap.Height(), 240);
  };
  for (int frame = 1; frame <= 12; ++frame, now += 40000)
    previewer.Preview(job.get(), handler, 100000, pictures[0].get(), frame, frame * 40000);
  // The clock starts at 5000000 and advances 40000 per frame, with an interval of 100000. Frame 1
  // fires. Frames 2 and 3 come 40000 and 80000 later, too soon. Frame 4 comes 120000 later and
  // fires. So it goes on: 1, 4, 7, 10, with pts frame * 40000.
  EXPECT_EQ(frames, std::vector<int>({1, 4, 7, 10}));
  EXPECT_EQ(times, std::vector<std::int64_t>({40000, 160000, 280000, 400000}));
}

TEST_F(PreviewTest, BitmapMatchesThePicture) {
  job->SetPreviewFlags(kPreviewBitmapFlag);
  const FramePtr bgr = Converted(pictures[0].get(), AV_PIX_FMT_BGR24, 320, 240);
  int calls = 0;
  job->DoPreviewBitmap = [&](TCustomFFmpeg* sender, const TBitmap& bitmap, int, std::int64_t) {
    ++calls;
    EXPECT_EQ(sender, job.get());
    // Row 100 of the bitmap equals row 100 of the BGR24 conversion: 320 pixels times 3 bytes is
    // 960.
    EXPECT_EQ(0, std::memcmp(bitmap.ScanLine(100), bgr->data[0] + 100 * bgr->linesize[0], 960));
  };
  job->PreviewPicture(pictures[0].get(), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(windows.Made, 0) << "bit 1 with a handler uses no window";
}

TEST_F(PreviewTest, ClosedWindowClearsBitZeroAndNoWindowReappears) {
  job->PreviewInterval = 0;
  windows.CloseAfter = 3;
  job->SetPreviewFlags(kPreviewWindowFlag | kPreviewBitmapFlag);  // bit 1 without a handler
  // With interval 0 every call previews. After the window closes on its third show, the remaining
  // three pictures make no new window.
  for (int i = 0; i < 6; ++i) job->PreviewPicture(pictures[0].get(), i);
  EXPECT_EQ(windows.Made, 1);
  EXPECT_EQ(windows.Shown, 3);
  EXPECT_EQ(windows.Freed, 1);
  // Closing cleared only the window bit; the bitmap bit stays set even without a handler.
  EXPECT_EQ(job->PreviewFlags(), kPreviewBitmapFlag);
}

TEST_F(PreviewTest, ClearingBitZeroOrReleasingTheJobFreesTheWindow) {
  job->PreviewInterval = 0;
  job->SetPreviewFlags(kPreviewWindowFlag);
  job->PreviewPicture(pictures[0].get(), 0);
  ASSERT_EQ(windows.Made, 1);
  // Dropping the window bit frees the window at once, before any further picture.
  job->SetPreviewFlags(kPreviewBitmapFlag);
  EXPECT_EQ(windows.Freed, 1);
  job->SetPreviewFlags(kPreviewWindowFlag);
  job->PreviewPicture(pictures[0].get(), 0);
  EXPECT_EQ(windows.Made, 2);
  // ReleaseJob frees the second window as well.
  job->ReleaseJob();
  EXPECT_EQ(windows.Freed, 2);
}

TEST_F(PreviewTest, WindowClosedFromItsOwnShowIsFreedAfterDrawing) {
  job->PreviewInterval = 0;
  job->SetPreviewFlags(kPreviewWindowFlag);
  windows.OnShow = [&] {
    job->SetPreviewFlags(0);  // would dead-lock if the preview held the lock
    EXPECT_EQ(windows.Freed, 0) << "still drawing";
  };
  job->PreviewPicture(pictures[0].get(), 0);
  // The window is freed only after its Show has returned.
  EXPECT_EQ(windows.Freed, 1);
  EXPECT_EQ(job->PreviewFlags(), 0);
}

// The component delivers OnPreviewBitmap on the main thread and the job waits for it. A
// main-thread SetPreviewFlags meanwhile must not wait for the job.
TEST_F(PreviewTest, FlagsChangeWhileTheJobWaitsForTheMainThread) {
  job->PreviewInterval = 0;
  job->SetPreviewFlags(kPreviewBitmapFlag);
  // inHandler tells this thread that the worker is inside the handler. mainDone holds the worker
  // there until the flag change has been tried.
  std::promise<void> inHandler, mainDone;
  std::future<void> mainDoneFuture = mainDone.get_future();
  job->DoPreviewBitmap = [&](TCustomFFmpeg*, const TBitmap&, int, std::int64_t) {
    inHandler.set_value();
    mainDoneFuture.wait();  // "the main thread runs the handler"
  };
  std::thread worker([&] { job->PreviewPicture(pictures[0].get(), 0); });
  inHandler.get_future().wait();
  std::future<void> change = std::async(std::launch::async, [&] { job->SetPreviewFlags(0); });
  // The 20-second bound turns a dead-lock into a failed expectation instead of a hang.
  const bool changed = change.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  // Releasing the handler before joining lets both threads end even if the change was blocked.
  mainDone.set_value();
  worker.join();
  change.wait();
  EXPECT_TRUE(changed) << "SetPreviewFlags waited for the job";
  EXPECT_EQ(job->PreviewFlags(), 0);
}

}  // namespace
}  // namespace qv::test
