// Every writer's file is decoded by the ffmpeg program and its pixels compared with the picture
// it was given: BMP, PNG and (for few colours) GIF exactly, JPEG and many-colour GIF closely
// (a fixed 216-colour cube would miss the gradient by about 12 on average, the median cut by 4).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "imaging/ColorQuantizer.h"
#include "imaging/Writers.h"

namespace qv::imaging {
namespace {

// A picture with padded rows (odd width) stored B, G, R.
struct Picture {
  int width, height, stride;
  std::vector<std::uint8_t> bytes;
  Picture(int w, int h) : width(w), height(h), stride((w * 3 + 3) & ~3), bytes(stride * h, 0xEE) {}
  void Set(int x, int y, int r, int g, int b) {
    std::uint8_t* p = bytes.data() + y * stride + x * 3;
    p[0] = static_cast<std::uint8_t>(b);
    p[1] = static_cast<std::uint8_t>(g);
    p[2] = static_cast<std::uint8_t>(r);
  }
  TImageView View() const { return {width, height, stride, bytes.data()}; }
};

// Smooth ramps with many colours, as a video picture has.
Picture Gradient(int w, int h) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.Set(x, y, x * 255 / (w - 1), y * 255 / (h - 1), (x + y) * 255 / (w + h - 2));
  return p;
}

// 200 colours in blocks, chosen off any fixed grid: only a palette made for the picture
// holds them all.
Picture FewColours(int w, int h) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int k = ((y / 4) * 20 + x / 4) % 200;
      p.Set(x, y, (k * 37 + 11) % 256, (k * 91 + 3) % 256, (k * 53 + 29) % 256);
    }
  return p;
}

// The decoded picture as R, G, B rows without padding.
std::vector<std::uint8_t> Decode(const std::string& file) {
  const std::string raw = file + ".rgb";
  int code = 0;
  test::RunCommand(
      "ffmpeg -nostdin -v error -y -i '" + file + "' -f rawvideo -pix_fmt rgb24 '" + raw + "'",
      &code);
  EXPECT_EQ(code, 0) << file;
  std::ifstream in(raw, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Difference {
  double mean = 0;
  int largest = 0;
};

Difference Compare(const Picture& p, const std::vector<std::uint8_t>& rgb) {
  Difference d;
  EXPECT_EQ(rgb.size(), static_cast<std::size_t>(p.width * p.height * 3));
  if (rgb.size() != static_cast<std::size_t>(p.width * p.height * 3)) return {1e9, 255};
  double total = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const int ours = p.bytes[y * p.stride + x * 3 + (2 - c)];
        const int theirs = rgb[(y * p.width + x) * 3 + c];
        const int e = std::abs(ours - theirs);
        total += e;
        d.largest = std::max(d.largest, e);
      }
  d.mean = total / (p.width * p.height * 3);
  return d;
}

struct Case {
  const char* name;
  TPictureType type;
  bool gradient;
  double meanLimit;  // 0: exact
  int largestLimit;
  const char* codec;  // what ffprobe must find
};

class WriterCase : public ::testing::TestWithParam<Case> {};

TEST_P(WriterCase, DecodesToThePictureItWasGiven) {
  const Case& c = GetParam();
  const Picture picture = c.gradient ? Gradient(161, 97) : FewColours(81, 41);
  const std::string file = test::ScratchDir() + "/snap." + PictureExtension(c.type);
  std::string error;
  ASSERT_TRUE(WritePicture(c.type, picture.View(), file, &error)) << error;
  EXPECT_EQ(test::ProbeEntry(file, "stream=codec_name"), c.codec);
  const Difference d = Compare(picture, Decode(file));
  EXPECT_LE(d.mean, c.meanLimit) << c.name;
  EXPECT_LE(d.largest, c.largestLimit) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterCase,
                         ::testing::Values(Case{"bmp", TPictureType::Bmp, true, 0, 0, "bmp"},
                                           Case{"png", TPictureType::Png, true, 0, 0, "png"},
                                           Case{"jpg", TPictureType::Jpg, true, 2.0, 40, "mjpeg"},
                                           Case{"gif_few", TPictureType::Gif, false, 0, 0, "gif"},
                                           Case{"gif_many", TPictureType::Gif, true, 5.0, 24,
                                                "gif"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Writers, BmpIsUncompressed24BitBottomUp) {
  const Picture picture = FewColours(5, 3);
  const std::string file = test::ScratchDir() + "/tiny.bmp";
  ASSERT_TRUE(WriteBmp(picture.View(), file, nullptr));
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(bytes.size(), 54u + 16u * 3u);  // rows of 15 bytes padded to 16
  EXPECT_EQ(bytes[28], 24);                 // bits per pixel
  EXPECT_EQ(bytes[30], 0);                  // no compression
  // The file's first row is the picture's last.
  EXPECT_EQ(bytes[54], picture.bytes[2 * picture.stride]);
}

TEST(Writers, QuantizerMakesAPaletteForThePicture) {
  const Picture picture = Gradient(64, 64);
  const TPalettedImage q = Quantize(picture.View());
  EXPECT_EQ(q.palette.size(), 256u);
  EXPECT_EQ(std::set<std::uint8_t>(q.indices.begin(), q.indices.end()).size(), 256u);
  // Two colours stay two colours.
  Picture two(3, 2);
  two.Set(0, 0, 1, 2, 3);
  const TPalettedImage q2 = Quantize(two.View());
  EXPECT_EQ(q2.palette.size(), 2u);
}

TEST(Writers, AFailedWriteSaysWhyAndLeavesNoFile) {
  const Picture picture = FewColours(8, 8);
  const std::string dir = test::ScratchDir();
  for (TPictureType type :
       {TPictureType::Bmp, TPictureType::Jpg, TPictureType::Gif, TPictureType::Png}) {
    std::string error;
    const std::string missing = dir + "/no/such/folder/x." + PictureExtension(type);
    EXPECT_FALSE(WritePicture(type, picture.View(), missing, &error));
    EXPECT_FALSE(error.empty());
    error.clear();
    const std::string empty = dir + "/empty." + PictureExtension(type);
    EXPECT_FALSE(WritePicture(type, TImageView{}, empty, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(empty));
  }
}

}  // namespace
}  // namespace qv::imaging
