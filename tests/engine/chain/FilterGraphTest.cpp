// The filter graph of an encoding video stream, on real decoded pictures.
#include <functional>

#include "ChainFixture.h"
#include "engine/chain/VideoResample.h"

namespace qv::test {
namespace {

// Holds one decoded clip picture, an encoder context and a stream chain across calls. Each
// Configure replaces the encoder and sets the same TVideoStreamChain up again, so Filter works on
// whatever the last Configure left.
class FilterGraphTest : public ChainTest {
 protected:
  // Sets up a stream from 320x240 yuv420p to an encoder of that size and format, with the
  // filters text and bands; returns the failure text ("" on success).
  std::string Configure(const std::string& filters,
                        AVPixelFormat encoderFormat = AV_PIX_FMT_YUV420P, int width = 320,
                        int height = 240, std::array<int, 4> bands = {0, 0, 0, 0}) {
    encoder.reset(lib::avcodec_alloc_context3(nullptr));
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = encoderFormat;
    TVideoChainSetup setup;
    setup.InputWidth = 320;
    setup.InputHeight = 240;
    setup.InputPixFmt = AV_PIX_FMT_YUV420P;
    setup.SampleAspect = {0, 1};  // unknown, as in many inputs
    setup.CropTop = bands[0], setup.CropBottom = bands[1], setup.CropLeft = bands[2],
    setup.CropRight = bands[3];
    setup.VideoFilters = filters;
    return FailureOf([&] { SetUpVideoChain(chain, setup, encoder.get()); });
  }
  // One picture through the stream; the pictures that come out (copied).
  std::vector<FramePtr> Filter(AVFrame* picture) {
    std::vector<FramePtr> out;
    AVFrame* fed = CropAndScale(chain, picture, {job.get(), 0, 0}, SWS_BICUBIC, false);
    // With a filter graph in use, CropAndScale hands the picture on unchanged, because cropping
    // and scaling happen inside the graph.
    EXPECT_EQ(fed, picture);
    // 40000 is the pts pushed; the cases check that it comes out unchanged.
    EXPECT_TRUE(PushFilterGraph(chain.Filters, fed, 40000));
    while (AVFrame* f = PullFilterGraph(chain.Filters)) out.push_back(CopyOf(f));
    return out;
  }
  void SetUp() override {
    ChainTest::SetUp();
    // Only the clip's first picture is used; in points into pictures, so it lives as long as the
    // fixture.
    pictures = Decode("clip.mp4", 1);
    ASSERT_EQ(pictures.size(), 1u);
    in = pictures[0].get();
  }

  CodecContextPtr encoder;
  TVideoStreamChain chain;
  std::vector<FramePtr> pictures;
  AVFrame* in = nullptr;
};

struct TFilterCase {
  // Prints the filters text, so gtest names a failing case by it.
  friend std::ostream& operator<<(std::ostream& os, const TFilterCase& c) {
    return os << c.Filters;
  }
  const char* Filters;
  int Width, Height;  // of the output
  // Expected plane-0 sample of the output at (x, y) from the input.
  std::function<int(const AVFrame* in, int x, int y)> Expect;
};

class FilterCaseTest : public FilterGraphTest, public ::testing::WithParamInterface<TFilterCase> {};

TEST_P(FilterCaseTest, ProducesTheExpectedPicture) {
  const TFilterCase& c = GetParam();
  ASSERT_EQ(Configure(c.Filters), "");
  EXPECT_TRUE(chain.UseFilterGraph);
  EXPECT_EQ(encoder->width, c.Width);
  EXPECT_EQ(encoder->height, c.Height);
  auto out = Filter(in);
  ASSERT_EQ(out.size(), 1u);
  const AVFrame* f = out[0].get();
  EXPECT_EQ(f->format, AV_PIX_FMT_YUV420P);
  ASSERT_EQ(f->width, c.Width);
  ASSERT_EQ(f->height, c.Height);
  EXPECT_EQ(f->pts, 40000);
  // The end of the stream.
  EXPECT_TRUE(PushFilterGraph(chain.Filters, nullptr, 0));
  // After the end-of-stream push, nothing more comes out.
  EXPECT_EQ(PullFilterGraph(chain.Filters), nullptr);
  // Every output luma sample must match exactly, not within rounding.
  for (int y = 0; y < c.Height; ++y)
    for (int x = 0; x < c.Width; ++x)
      ASSERT_EQ(Y(f, x, y), c.Expect(in, x, y)) << c.Filters << " at " << x << "," << y;
}

// A free Y for the case lambdas, which cannot reach the protected ChainTest::Y.
int Y(const AVFrame* f, int x, int y) { return f->data[0][y * f->linesize[0] + x]; }

// Cases are named Case0 to Case5 by index, because filter texts hold '=', ':' and ',', which gtest
// test names do not allow.
INSTANTIATE_TEST_SUITE_P(
    Filters, FilterCaseTest,
    ::testing::Values(
        TFilterCase{"hflip", 320, 240,
                    [](const AVFrame* in, int x, int y) { return Y(in, 319 - x, y); }},
        TFilterCase{"vflip", 320, 240,
                    [](const AVFrame* in, int x, int y) { return Y(in, x, 239 - y); }},
        TFilterCase{"hflip,vflip", 320, 240,
                    [](const AVFrame* in, int x, int y) { return Y(in, 319 - x, 239 - y); }},
        TFilterCase{"negate", 320, 240,
                    [](const AVFrame* in, int x, int y) { return 255 - Y(in, x, y); }},
        TFilterCase{"crop=160:120:10:20", 160, 120,
                    [](const AVFrame* in, int x, int y) { return Y(in, x + 10, y + 20); }},
        TFilterCase{"pad=400:300:40:30:black", 400, 300,
                    [](const AVFrame* in, int x, int y) {
                      // The 320x240 input covers (40, 30) to (359, 269); luma 16 is limited-range
                      // black for the padding.
                      return x >= 40 && x < 360 && y >= 30 && y < 270 ? Y(in, x - 40, y - 30) : 16;
                    }}),
    [](const auto& param) { return "Case" + std::to_string(param.index); });

TEST_F(FilterGraphTest, ScaleFilterAndEncoderFormat) {
  // The graph converts to the encoder's 4:2:2 format as well as scaling; libswscale's conversion
  // of the same picture is the reference.
  ASSERT_EQ(Configure("scale=160:120", AV_PIX_FMT_YUV422P), "");
  EXPECT_EQ(encoder->width, 160);
  auto out = Filter(in);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->format, AV_PIX_FMT_YUV422P);
  const FramePtr reference = Converted(in, AV_PIX_FMT_YUV422P, 160, 120);
  EXPECT_GT(Psnr(out[0].get(), reference.get(), 0), 30.0);
}

TEST_F(FilterGraphTest, BandsAndEncoderSizeBecomeCropAndScaleBeforeTheText) {
  // Crop 10/20/30/40 leaves 250x210 at (30, 10); the encoder wants 125x105.
  ASSERT_EQ(Configure("hflip", AV_PIX_FMT_YUV420P, 125, 105, {10, 20, 30, 40}), "");
  auto out = Filter(in);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0]->width, 125);
  // The reference is built by hand: the cropped region is mirrored, so output x reads input column
  // 30 + 249 - x, then scaled by half as the chain does. Only plane 0, the one compared, is
  // filled.
  FramePtr region = NewPicture(AV_PIX_FMT_YUV420P, 250, 210);
  for (int y = 0; y < 210; ++y)
    for (int x = 0; x < 250; ++x)
      region->data[0][y * region->linesize[0] + x] = Y(in, 30 + 249 - x, 10 + y);
  const FramePtr reference = Converted(region.get(), AV_PIX_FMT_YUV420P, 125, 105);
  EXPECT_GT(Psnr(out[0].get(), reference.get(), 0), 30.0);

  // Bands alone: exactly the region.
  ASSERT_EQ(Configure("null", AV_PIX_FMT_YUV420P, 250, 210, {10, 20, 30, 40}), "");
  out = Filter(in);
  ASSERT_EQ(out.size(), 1u);
  for (int y = 0; y < 210; y += 3)
    for (int x = 0; x < 250; x += 3) ASSERT_EQ(Y(out[0].get(), x, y), Y(in, x + 30, y + 10));
}

TEST_F(FilterGraphTest, SizeChangeRebuildsTheGraphForTheNewSize) {
  ASSERT_EQ(Configure("hflip", AV_PIX_FMT_YUV420P, 125, 105, {10, 20, 30, 40}), "");
  auto before = Filter(in);
  ASSERT_EQ(before.size(), 1u);
  const FramePtr bigger = Converted(in, AV_PIX_FMT_YUV420P, 480, 360);
  // The second picture is 1.5 times the size. The chain logs the change and rebuilds the graph,
  // which still gives the encoder's 125x105.
  auto after = Filter(bigger.get());
  EXPECT_TRUE(Logged(llQuiet, "Input Stream #0.0 frame size changed to 480x360, yuv420p"));
  ASSERT_EQ(after.size(), 1u);
  ASSERT_EQ(after[0]->width, 125);
  ASSERT_EQ(after[0]->height, 105);
  // The same part of the same picture, within rounding of the bands and the scaling.
  EXPECT_GT(Psnr(after[0].get(), before[0].get(), 0), 20.0);
  // Bands 10/20/30/40 scaled by 480/320 are 15/30/45/60; the expected 14 and 44 are the odd values
  // taken down to the even values below.
  EXPECT_EQ(std::vector<int>({chain.TopBand, chain.BottomBand, chain.LeftBand, chain.RightBand}),
            std::vector<int>({14, 30, 44, 60}));
}

TEST_F(FilterGraphTest, BrokenFiltersTextGivesTheLibrarysReason) {
  // The returned text holds the library's error string, while the library's own reason goes to the
  // log.
  EXPECT_EQ(Configure("nosuchfilter"), "Error opening filters: Invalid argument");
  EXPECT_TRUE(Logged(llError, "No such filter: 'nosuchfilter'"));
  EXPECT_EQ(Configure("scale=w=abc"), "Error opening filters: Invalid argument");
  // A failed setup leaves no graph behind.
  EXPECT_FALSE(chain.Filters.Graph);
}

}  // namespace
}  // namespace qv::test
