// Stream lines and codec names of streams the tests build themselves, for the cases the
// fixtures do not reach: codecs without a decoder, odd tags, aspect and rate terms.
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "probe/StreamText.h"
#include "runtime/LibraryEntries.h"
#include "runtime/LibraryPtr.h"

namespace qv {
namespace {

// Each test gets a new context with one stream at index 0. ctx owns the context, which holds the
// stream st. A failed ASSERT in SetUp stops the test.
class StreamTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::LoadEncoderLibraries();
    ctx.reset(lib::avformat_alloc_context());
    ASSERT_NE(ctx, nullptr);
    st = lib::avformat_new_stream(ctx.get(), nullptr);
    ASSERT_NE(st, nullptr);
  }

  FormatContextPtr ctx;
  AVStream* st = nullptr;
};

// The four characters are packed with the first in the low byte: 'X','V','I','D' gives 0x44495658.
// d is made unsigned before the shift by 24, so a high byte cannot reach the sign bit of int.
constexpr unsigned Tag(char a, char b, char c, char d) {
  return static_cast<unsigned char>(a) | static_cast<unsigned char>(b) << 8 |
         static_cast<unsigned char>(c) << 16 |
         static_cast<unsigned>(static_cast<unsigned char>(d)) << 24;
}

// With a decoder the name is "name(long name)"; the next two ids give the bare name. With no id, a
// printable tag gives its four characters plus the hex value. A tag with zero bytes, or the 0x7f
// byte, gives hex only.
TEST_F(StreamTextTest, CodecNames) {
  const struct {
    AVCodecID id;
    unsigned tag;
    const char* name;
  } cases[] = {
      {AV_CODEC_ID_MP2, 0, "mp2(MP2 (MPEG audio layer 2))"},
      {AV_CODEC_ID_MPEG2TS, 0, "mpeg2ts"},
      {AV_CODEC_ID_BIN_DATA, 0, "bin_data"},  // known to the library, no decoder
      {AV_CODEC_ID_NONE, Tag('X', 'V', 'I', 'D'), "XVID / 0x44495658"},
      {AV_CODEC_ID_NONE, 0x0055, "0x0055"},
      {AV_CODEC_ID_NONE, Tag('a', 'b', 'c', '\x7f'), "0x7f636261"},
  };
  for (const auto& c : cases) {
    // The same stream is reused, and each case overwrites both fields.
    st->codecpar->codec_id = c.id;
    st->codecpar->codec_tag = c.tag;
    EXPECT_EQ(CodecName(st), c.name);
  }
}

// The codec SAR 16:15 at 720×576 gives 11520:8640, which is DAR 4:3. The stream's own SAR 64:45
// gives 46080:25920, which is 16:9, shown as PAR. 30000/1001 shows as 29.97 fps. The start of
// -45000/90000 is -0.5 s, and the duration of 270000/90000 is 3 s.
TEST_F(StreamTextTest, AVideoLineWithItsOwnAspectAndRates) {
  AVCodecParameters* par = st->codecpar;
  par->codec_type = AVMEDIA_TYPE_VIDEO;
  par->codec_id = AV_CODEC_ID_MPEG2VIDEO;
  par->format = AV_PIX_FMT_YUV420P;
  par->width = 720;
  par->height = 576;
  par->sample_aspect_ratio = AVRational{16, 15};
  st->sample_aspect_ratio = AVRational{64, 45};
  st->time_base = AVRational{2, 180000};  // reduced in the line
  st->avg_frame_rate = AVRational{30000, 1001};
  st->r_frame_rate = AVRational{25, 1};
  st->start_time = -45000;
  st->duration = 270000;
  const std::string line = StreamLineText(ctx.get(), 0);
  EXPECT_EQ(line.rfind(
                "Stream #0, 1/90000: Video: mpeg2video, yuv420p, 720x576 [SAR 16:15 DAR 4:3], ", 0),
            0u)
      << line;
  EXPECT_TRUE(
      line.ends_with(", PAR 64:45 DAR 16:9, 29.97 fps, 25 tbr, 90k tbn, StartTime: -0.500000, "
                     "Duration: 00:00:03.000"))
      << line;
}

// A missing start leaves out the StartTime term. A 1/1000 time base shows as "1k tbn".
TEST_F(StreamTextTest, RateTermsAndMissingTimes) {
  AVCodecParameters* par = st->codecpar;
  par->codec_type = AVMEDIA_TYPE_VIDEO;
  par->codec_id = AV_CODEC_ID_MJPEG;
  par->width = 64;
  par->height = 48;
  st->time_base = AVRational{1, 1000};
  st->avg_frame_rate = AVRational{0, 1};  // unknown: no term
  st->r_frame_rate = AVRational{12, 1};
  st->start_time = AV_NOPTS_VALUE;
  st->duration = AV_NOPTS_VALUE;
  std::string line = StreamLineText(ctx.get(), 0);
  EXPECT_TRUE(line.ends_with(", 64x48, 12 tbr, 1k tbn, Duration: N/A")) << line;

  // A 0/0 time base is printed as it is, and the tbn term is dropped.
  st->time_base = AVRational{0, 0};
  line = StreamLineText(ctx.get(), 0);
  EXPECT_EQ(line.rfind("Stream #0, 0/0: ", 0), 0u) << line;
  EXPECT_TRUE(line.ends_with(", 12 tbr, Duration: N/A")) << line;
}

}  // namespace
}  // namespace qv
