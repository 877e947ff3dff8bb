// Cropping and scaling of an encoding video stream without a filter graph.
#include "ChainFixture.h"
#include "engine/chain/VideoResample.h"

namespace qv::test {
namespace {

class ResampleTest : public ChainTest {
 protected:
  void SetUp() override {
    ChainTest::SetUp();
    pictures = Decode("clip.mp4", 1);
    ASSERT_EQ(pictures.size(), 1u);
    in = pictures[0].get();
  }
  // bands are the top, bottom, left and right crop sizes on the 320x240 yuv420p input; the encoder
  // context gives the output size.
  void SetUpStream(int width, int height, std::array<int, 4> bands, int scalerFlags = SWS_BICUBIC) {
    encoder.reset(lib::avcodec_alloc_context3(nullptr));
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    // Set to 8 so the scaling test can see it cleared to 0.
    encoder->bits_per_raw_sample = 8;
    TVideoChainSetup setup;
    setup.InputWidth = 320;
    setup.InputHeight = 240;
    setup.InputPixFmt = AV_PIX_FMT_YUV420P;
    setup.CropTop = bands[0], setup.CropBottom = bands[1], setup.CropLeft = bands[2],
    setup.CropRight = bands[3];
    setup.ScalerFlags = scalerFlags;
    SetUpVideoChain(chain, setup, encoder.get());
  }
  AVFrame* Process(AVFrame* picture, int scalerFlags = SWS_BICUBIC) {
    // The scaler flags go to CropAndScale as well as to the chain setup.
    return CropAndScale(chain, picture, {job.get(), 0, 0}, scalerFlags, false);
  }

  CodecContextPtr encoder;
  TVideoStreamChain chain;
  std::vector<FramePtr> pictures;
  AVFrame* in = nullptr;
};

TEST_F(ResampleTest, SameSizeAndFormatPassesThePictureThrough) {
  SetUpStream(320, 240, {0, 0, 0, 0});
  EXPECT_FALSE(chain.CropActive);
  EXPECT_FALSE(chain.ResampleNeeded);
  // With nothing to do, the input pointer itself comes back.
  EXPECT_EQ(Process(in), in);
}

TEST_F(ResampleTest, BandsAloneCropExactly) {
  // 320 - 30 - 40 = 250 and 240 - 10 - 20 = 210, exactly the encoder size, so cropping alone
  // suffices.
  SetUpStream(250, 210, {10, 20, 30, 40});
  EXPECT_TRUE(chain.CropActive);
  EXPECT_FALSE(chain.ResampleNeeded);
  const AVFrame* out = Process(in);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->width, 250);
  ASSERT_EQ(out->height, 210);
  for (int y = 0; y < 210; y += 2)
    for (int x = 0; x < 250; x += 2) ASSERT_EQ(Y(out, x, y), Y(in, x + 30, y + 10));
  // In 4:2:0 chroma the bands halve: top 10 becomes row 5 and left 30 becomes column 15.
  EXPECT_EQ(out->data[1][0], in->data[1][5 * in->linesize[1] + 15]);
}

TEST_F(ResampleTest, ScalingUsesTheGivenScalerFlags) {
  SetUpStream(160, 120, {0, 0, 0, 0});
  EXPECT_TRUE(chain.ResampleNeeded);
  // Scaling clears bits_per_raw_sample.
  EXPECT_EQ(encoder->bits_per_raw_sample, 0);
  // The copy keeps the bicubic result after the chain is replaced below.
  FramePtr bicubic = CopyOf(Process(in));
  EXPECT_TRUE(
      SamePlane(bicubic.get(), Converted(in, AV_PIX_FMT_YUV420P, 160, 120, SWS_BICUBIC).get(), 0));

  TVideoStreamChain fresh;
  // A fresh chain replaces the old one before the second setup.
  chain = std::move(fresh);
  SetUpStream(160, 120, {0, 0, 0, 0}, SWS_POINT);
  const AVFrame* point = Process(in, SWS_POINT);
  EXPECT_TRUE(SamePlane(point, Converted(in, AV_PIX_FMT_YUV420P, 160, 120, SWS_POINT).get(), 0));
  EXPECT_FALSE(SamePlane(point, bicubic.get(), 0));
}

TEST_F(ResampleTest, FrameSizeChangeRescalesTheBandsToEvenNumbers) {
  // 320x240 is cropped to 250x210, then halved to 125x105.
  SetUpStream(125, 105, {10, 20, 30, 40});
  const FramePtr before = CopyOf(Process(in));
  // The same picture at 1.5 times the size: bands 15, 30, 45, 60, rounded down to even.
  const FramePtr bigger = Converted(in, AV_PIX_FMT_YUV420P, 480, 360);
  const AVFrame* out = Process(bigger.get());
  EXPECT_TRUE(Logged(llQuiet, "Input Stream #0.0 frame size changed to 480x360, yuv420p"));
  EXPECT_EQ(std::vector<int>({chain.TopBand, chain.BottomBand, chain.LeftBand, chain.RightBand}),
            std::vector<int>({14, 30, 44, 60}));
  // 480 - 44 - 60 = 376 and 360 - 14 - 30 = 316, the cropped size fed to the scaler.
  EXPECT_EQ(chain.ResampleWidth, 376);
  EXPECT_EQ(chain.ResampleHeight, 316);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->width, 125);
  EXPECT_GT(Psnr(out, before.get(), 0), 20.0);
  // The next picture of that size is no change.
  EXPECT_EQ(LoggedCount(llQuiet), 1);
  Process(bigger.get());
  EXPECT_EQ(LoggedCount(llQuiet), 1);
}

TEST_F(ResampleTest, FrameSizeChangeWithoutScalerStartsScaling) {
  // Same size and no bands means no scaler, until the input grows to 640x480; then the chain
  // scales it back to 320x240.
  SetUpStream(320, 240, {0, 0, 0, 0});
  const FramePtr bigger = Converted(in, AV_PIX_FMT_YUV420P, 640, 480);
  const AVFrame* out = Process(bigger.get());
  EXPECT_TRUE(Logged(llQuiet, "Input Stream #0.0 frame size changed to 640x480, yuv420p"));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->width, 320);
  EXPECT_EQ(out->height, 240);
  EXPECT_GT(Psnr(out, in, 0), 25.0);
}

TEST_F(ResampleTest, ScaledPictureIsNotDrawnOverWhileSomeoneHoldsIt) {
  SetUpStream(160, 120, {0, 0, 0, 0});
  FramePtr held(lib::av_frame_alloc());
  ASSERT_GE(lib::av_frame_ref(held.get(), Process(in)), 0);  // as an encoder would
  const FramePtr copy = CopyOf(held.get());
  auto more = Decode("clip.mp4", 20);
  // Processing another picture must not reuse the buffer still referenced by held.
  Process(more.back().get());
  EXPECT_TRUE(SamePlane(held.get(), copy.get(), 0));
}

}  // namespace
}  // namespace qv::test
