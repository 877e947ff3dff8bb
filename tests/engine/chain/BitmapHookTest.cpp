// The entry of decoded pictures: the custom hook with its BGR24 bitmap, deinterlacing, and
// the rules against stream copy.
#include <algorithm>
#include <stdexcept>

#include "ChainFixture.h"
#include "engine/chain/CustomHook.h"
#include "engine/chain/FrameChain.h"

namespace qv::test {
namespace {

class BitmapHookTest : public ChainTest {
 protected:
  // Runs the pictures through the job's chain; returns deep copies of what came out.
  std::vector<FramePtr> RunChain(const std::vector<FramePtr>& pictures) {
    // Each result is copied at once, before the next call into the chain, so later pictures cannot
    // alter outputs already taken.
    std::vector<FramePtr> out;
    for (const FramePtr& p : pictures) out.push_back(CopyOf(job->EnterFrameChain(p.get(), p->pts)));
    return out;
  }
};

TEST_F(BitmapHookTest, UnchangedBitmapGivesTheDecodedPictureBackWithinRounding) {
  auto pictures = Decode("clip.mp4", 3);
  ASSERT_EQ(pictures.size(), 3u);
  ASSERT_EQ(pictures[0]->format, AV_PIX_FMT_YUV420P);
  // The snapshot is taken before the chain runs, so it can show afterwards that the decoder's own
  // frame was not written to.
  const FramePtr original = CopyOf(pictures[0].get());
  int calls = 0;
  job->DoCustomHook = [&](TCustomFFmpeg* sender, TBitmap& bitmap, int frameNumber, std::int64_t,
                          bool& writeBack, bool&) {
    EXPECT_EQ(sender, job.get());
    // Frame numbers start at 1 and rise by one per call.
    EXPECT_EQ(frameNumber, ++calls);
    EXPECT_EQ(bitmap.Width(), 320);
    EXPECT_EQ(bitmap.Height(), 240);
    // 320 BGR24 pixels take 960 bytes, so the rows carry no padding.
    EXPECT_EQ(bitmap.Stride(), 960);
    EXPECT_TRUE(writeBack);
  };
  AVFrame* out = job->EnterFrameChain(pictures[0].get(), 0);
  EXPECT_NE(out, pictures[0].get());
  EXPECT_EQ(out->format, AV_PIX_FMT_YUV420P);
  // The round trip through BGR24 and back to yuv420p loses a little precision, so planes are
  // compared by PSNR rather than byte for byte; chroma gets the looser bound.
  EXPECT_GT(Psnr(out, original.get(), 0), 40.0);
  EXPECT_GT(Psnr(out, original.get(), 1), 35.0);
  // The decoder's picture itself is never written to.
  EXPECT_TRUE(SamePlane(pictures[0].get(), original.get(), 0));
  EXPECT_EQ(job->FrameCounter(), 1);
}

TEST_F(BitmapHookTest, PaintedSquareShowsInThePicture) {
  auto pictures = Decode("clip.mp4", 1);
  ASSERT_EQ(pictures.size(), 1u);
  job->DoCustomHook = [](TCustomFFmpeg*, TBitmap& bitmap, int, std::int64_t, bool&, bool&) {
    // Paints a 40x40 square at x 100..139, y 80..119, with all three bytes at 255.
    for (int y = 80; y < 120; ++y)
      for (int x = 100; x < 140; ++x) {
        std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
        p[0] = 255, p[1] = 255, p[2] = 255;  // white
      }
  };
  AVFrame* out = job->EnterFrameChain(pictures[0].get(), 0);
  // Samples stay two pixels inside the square, away from edges softened by chroma subsampling; 235
  // is white luma in limited range.
  for (int y = 82; y < 118; y += 7)
    for (int x = 102; x < 138; x += 7) EXPECT_NEAR(Y(out, x, y), 235, 2) << x << "," << y;
  // Elsewhere the picture is what was decoded.
  int far = 0;
  // Rows 0..59 lie well above the square; fewer than 50 of their 19200 pixels may differ by more
  // than 6.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 320; ++x) far += std::abs(Y(out, x, y) - Y(pictures[0].get(), x, y)) > 6;
  EXPECT_LT(far, 50);
}

TEST_F(BitmapHookTest, NoWriteBackOrAThrowingHandlerLeavesThePictureAsDecoded) {
  auto pictures = Decode("clip.mp4", 2);
  ASSERT_EQ(pictures.size(), 2u);
  int calls = 0;
  job->DoCustomHook = [&](TCustomFFmpeg*, TBitmap& bitmap, int, std::int64_t, bool& writeBack,
                          bool&) {
    // The bitmap is blanked on both paths, so any write-back would show as black.
    std::fill(bitmap.ScanLine(0), bitmap.ScanLine(0) + bitmap.Stride() * bitmap.Height(), 0);
    if (++calls == 1) {
      writeBack = false;
    } else {
      throw std::runtime_error("boom");
    }
  };
  const auto out = RunChain(pictures);
  EXPECT_TRUE(SamePlane(out[0].get(), pictures[0].get(), 0));
  EXPECT_TRUE(SamePlane(out[1].get(), pictures[1].get(), 0));
  EXPECT_TRUE(Logged(llError, "Error occurs OnCustomHook: boom"));
  EXPECT_TRUE(job->DoCustomHook) << "an exception does not stop the hook";
}

TEST_F(BitmapHookTest, StopHookOnFrameTenMeansTenCallsAndStopsTheFrameHooksToo) {
  auto pictures = Decode("clip.mp4", 14);
  ASSERT_EQ(pictures.size(), 14u);
  // The inverting hook library is in the chain as well; after the stop, neither it nor the custom
  // hook touches a picture.
  job->ParseOption("vhook", QV_INVERT_HOOK);
  std::vector<int> frames;
  job->DoCustomHook = [&](TCustomFFmpeg*, TBitmap&, int frameNumber, std::int64_t, bool&,
                          bool& stopHook) {
    frames.push_back(frameNumber);
    // Set during the call for frame 10, so that call still counts.
    stopHook = frameNumber == 10;
  };
  for (const FramePtr& p : pictures) {
    AVFrame* out = job->EnterFrameChain(p.get(), p->pts);
    // FrameCounter keeps counting after the stop, so pictures 11 to 14 are the ones that must come
    // back as the same pointer.
    if (job->FrameCounter() > 10) {
      EXPECT_EQ(out, p.get()) << "nothing runs after the stop";
    }
  }
  EXPECT_EQ(frames, std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_FALSE(job->DoCustomHook);
  EXPECT_FALSE(job->Pending().UsingFrameHooks);
  EXPECT_EQ(job->FrameCounter(), 14);
}

TEST_F(BitmapHookTest, EvenSizedBgr24IsHandedOverWithoutConversionAndWrittenBackInPlace) {
  auto pictures = Decode("clip.mp4", 1);
  ASSERT_EQ(pictures.size(), 1u);
  // At 320x240 the BGR24 rows are 960 bytes with no padding, which the direct path checked below
  // relies on.
  const FramePtr bgr = Converted(pictures[0].get(), AV_PIX_FMT_BGR24, 320, 240);
  TBitmapContext context;
  TCustomHookEvent handler = [&](TCustomFFmpeg*, TBitmap& bitmap, int, std::int64_t, bool&, bool&) {
    EXPECT_FALSE(context.LastWasBuffer);
    EXPECT_EQ(0, std::memcmp(bitmap.ScanLine(17), bgr->data[0] + 17 * bgr->linesize[0], 960));
    bitmap.ScanLine(5)[30] = 1, bitmap.ScanLine(5)[31] = 2, bitmap.ScanLine(5)[32] = 3;
  };
  FramePtr work = CopyOf(bgr.get());
  ASSERT_EQ(work->linesize[0], 960);
  TFrameHookPicture picture = PictureOf(work.get());
  // The same context serves both calls here. The calls pass frame numbers 1 and 2 and time 0; the
  // third member stays null.
  RunCustomHook(context, {job.get(), &handler, nullptr}, picture, AV_PIX_FMT_BGR24, 320, 240, 1, 0);
  const std::uint8_t* p = work->data[0] + 5 * work->linesize[0] + 30;
  // The handler's bytes land in work itself, with nothing copied back; byte 33, just past them,
  // keeps its converted value.
  EXPECT_EQ(std::vector<int>({p[0], p[1], p[2]}), std::vector<int>({1, 2, 3}));
  EXPECT_EQ(work->data[0][5 * work->linesize[0] + 33], bgr->data[0][5 * bgr->linesize[0] + 33]);

  // An odd size always goes through the conversion buffer, and back.
  const FramePtr odd = Converted(pictures[0].get(), AV_PIX_FMT_BGR24, 321, 241);
  bool converted = false;
  TCustomHookEvent check = [&](TCustomFFmpeg*, TBitmap& bitmap, int, std::int64_t, bool&, bool&) {
    converted = context.LastWasBuffer;
    // 321 pixels make 963 bytes, padded to 964 in the buffer, so the picture cannot be handed over
    // directly.
    EXPECT_EQ(bitmap.Stride(), 964);
    // Byte 960 of row 240 belongs to the last pixel of the last row; it must reach oddWork through
    // the conversion back.
    bitmap.ScanLine(240)[320 * 3] = 7;
  };
  FramePtr oddWork = CopyOf(odd.get());
  picture = PictureOf(oddWork.get());
  RunCustomHook(context, {job.get(), &check, nullptr}, picture, AV_PIX_FMT_BGR24, 321, 241, 2, 0);
  EXPECT_TRUE(converted);
  EXPECT_EQ(oddWork->data[0][240 * oddWork->linesize[0] + 320 * 3], 7);
}

TEST_F(BitmapHookTest, ConversionFailureIsLoggedAndStopsTheHook) {
  // The buffer only gives data[0] somewhere to point.
  std::vector<std::uint8_t> pixels(64 * 64 * 4);
  TFrameHookPicture picture{};
  picture.data[0] = pixels.data();
  picture.linesize[0] = 64 * 4;
  int calls = 0;
  TCustomHookEvent handler = [&](TCustomFFmpeg*, TBitmap&, int, std::int64_t, bool&, bool&) {
    ++calls;
  };
  bool usingFrameHooks = true;
  TBitmapContext context;
  // A hardware format has no pixels the scaler could read.
  RunCustomHook(context, {job.get(), &handler, &usingFrameHooks}, picture, AV_PIX_FMT_VAAPI, 64, 64,
                1, 0);
  // Setup fails before any call: the handler is emptied, the frame-hook flag passed as the third
  // member is cleared, and the reason is logged.
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(handler);
  EXPECT_FALSE(usingFrameHooks);
  EXPECT_TRUE(Logged(llError, "Cannot initialize the toRGB conversion context"));
}

TEST_F(BitmapHookTest, PictureWithoutAWorkingCopyGoesOnUntouched) {
  FramePtr hardware(lib::av_frame_alloc());
  // No buffer is allocated, so the chain has no pixels to make its working copy from.
  hardware->format = AV_PIX_FMT_VAAPI;
  hardware->width = 64;
  hardware->height = 64;
  int calls = 0;
  job->DoCustomHook = [&](TCustomFFmpeg*, TBitmap&, int, std::int64_t, bool&, bool&) { ++calls; };
  EXPECT_EQ(job->EnterFrameChain(hardware.get(), 0), hardware.get());
  EXPECT_TRUE(Logged(llError, "hook buf malloc error."));
  EXPECT_EQ(calls, 0);
}

TEST_F(BitmapHookTest, DeinterlacingGivesOnePictureForEachPictureAtOnce) {
  auto pictures = Decode("clip.mp4", 3);
  ASSERT_EQ(pictures.size(), 3u);
  job->ParseOption("deinterlace", "");
  for (const FramePtr& p : pictures) {
    // No picture is held back: each call returns a new frame carrying the input's pts.
    const AVFrame* out = job->EnterFrameChain(p.get(), p->pts);
    ASSERT_NE(out, p.get());
    EXPECT_EQ(out->width, 320);
    EXPECT_EQ(out->pts, p->pts);
    // Every second line is filtered with (-1 4 2 4 -1)/8 (within the filter's rounding), the
    // others stay as they are.
    const AVFrame* in = p.get();
    int kept = 0, filtered = 0, rows = 0;
    // Rows 8..231 keep the five-tap window y-2..y+2 well inside the 240 rows.
    for (int y = 8; y < 232; ++y, ++rows) {
      bool same = true, formula = true;
      for (int x = 0; x < 320; ++x) {
        const int sum = -Y(in, x, y - 2) + 4 * Y(in, x, y - 1) + 2 * Y(in, x, y) +
                        4 * Y(in, x, y + 1) - Y(in, x, y + 2);
        same = same && Y(out, x, y) == Y(in, x, y);
        // (sum+4)>>3 divides by 8 rounding to nearest, and the result is clamped to a byte; a
        // difference of one level is allowed.
        formula = formula && std::abs(Y(out, x, y) - std::clamp((sum + 4) >> 3, 0, 255)) <= 1;
      }
      // A row the filter leaves unchanged counts as kept. On flat grey 100, sum =
      // -100+400+200+400-100 = 800, and (800+4)>>3 = 100. So each kind only needs more than a
      // third of the rows, and together they must cover every row.
      kept += same;
      filtered += formula && !same;
    }
    EXPECT_GT(kept, rows / 3);
    EXPECT_GT(filtered, rows / 3);
    EXPECT_EQ(kept + filtered, rows);
  }
  EXPECT_EQ(job->FrameCounter(), 3);
}

// RGB pictures, which the library's filter refuses, get the same filter on every byte of the
// odd rows; a format of 16-bit components goes on as it is, said once.
TEST_F(BitmapHookTest, DeinterlacingRgbAndRefusingTheRestOnce) {
  auto pictures = Decode("clip.mp4", 1);
  ASSERT_EQ(pictures.size(), 1u);
  const FramePtr bgr = Converted(pictures[0].get(), AV_PIX_FMT_BGR24, 320, 240);
  job->ParseOption("deinterlace", "");
  const AVFrame* out = job->EnterFrameChain(bgr.get(), 0);
  const AVFrame* in = bgr.get();
  auto at = [](const AVFrame* f, int x, int y) {
    return static_cast<int>(f->data[0][y * f->linesize[0] + x]);
  };
  int changed = 0;
  // Rows 2..237 keep the window inside the picture; x covers all 960 bytes of a row, so each
  // component is filtered on its own.
  for (int y = 2; y < 238; ++y) {
    for (int x = 0; x < 320 * 3; ++x) {
      const int sum = -at(in, x, y - 2) + 4 * at(in, x, y - 1) + 2 * at(in, x, y) +
                      4 * at(in, x, y + 1) - at(in, x, y + 2);
      // Even rows must be unchanged and odd rows filtered exactly, with no tolerance.
      const int expected = y % 2 == 0 ? at(in, x, y) : std::clamp((sum + 4) >> 3, 0, 255);
      ASSERT_EQ(at(out, x, y), expected) << x << "," << y;
      changed += at(out, x, y) != at(in, x, y);
    }
  }
  // Shows that the odd rows really changed rather than all matching the source.
  EXPECT_GT(changed, 1000);
  EXPECT_FALSE(Logged(llError, "Deinterlacing failed."));

  const FramePtr deep = Converted(pictures[0].get(), AV_PIX_FMT_RGB48LE, 320, 240);
  // Both calls pass the 16-bit picture through unchanged, but the failure is logged only on the
  // first.
  for (int i = 0; i < 2; ++i) {
    out = job->EnterFrameChain(deep.get(), 0);
    EXPECT_TRUE(SamePlane(out, deep.get(), 0));
  }
  EXPECT_EQ(LoggedCount(llError, "Deinterlacing failed."), 1);
}

TEST_F(BitmapHookTest, StreamCopyRefusesStagesThatNeedPictures) {
  // With no hook, no preview and no hook library, the check passes.
  EXPECT_EQ(FailureOf([&] { job->CheckVideoStreamCopy(); }), "");
  // Preview flags count as PostHooks.
  job->SetPreviewFlags(2);
  EXPECT_EQ(FailureOf([&] { job->CheckVideoStreamCopy(); }),
            "-vcodec copy and PostHooks are incompatible (frames are not decoded)");
  // Each stage added here takes over the message: -vhook is reported over PostHooks, and
  // CustomHook over both.
  job->ParseOption("vhook", QV_INVERT_HOOK);
  EXPECT_EQ(FailureOf([&] { job->CheckVideoStreamCopy(); }),
            "-vcodec copy and -vhook are incompatible (frames are not decoded)");
  job->DoCustomHook = [](TCustomFFmpeg*, TBitmap&, int, std::int64_t, bool&, bool&) {};
  EXPECT_EQ(FailureOf([&] { job->CheckVideoStreamCopy(); }),
            "-vcodec copy and CustomHook are incompatible (frames are not decoded)");
}

}  // namespace
}  // namespace qv::test
