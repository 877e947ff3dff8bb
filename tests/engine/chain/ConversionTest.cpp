// The frame chain's pictures through a real encoder and muxer, decoded again: what the
// transcoding loop will do with them.
#include "ChainFixture.h"
#include "TestSupport.h"
#include "engine/chain/VideoResample.h"
#include "runtime/CodecLock.h"
#include "runtime/LibraryIO.h"

namespace qv::test {
namespace {

// Adds a round trip through encoder and muxer: Encode writes pictures to a scratch mkv file, and
// Chained first passes them through the job's frame chain. Tests decode the file again with
// Decode.
class ConversionTest : public ChainTest {
 protected:
  // Encodes the pictures with mpeg4 at a fine fixed quantiser into an mkv file.
  std::string Encode(const std::vector<FramePtr>& pictures, const std::string& name) {
    const std::string path = ScratchDir() + "/" + name;
    AVFormatContext* raw = nullptr;
    EXPECT_GE(lib::avformat_alloc_output_context2(&raw, nullptr, nullptr, path.c_str()), 0);
    OutputContextPtr oc(raw);
    const AVCodec* codec = lib::avcodec_find_encoder_by_name("mpeg4");
    CodecContextPtr enc(lib::avcodec_alloc_context3(codec));
    enc->width = pictures[0]->width;
    enc->height = pictures[0]->height;
    enc->pix_fmt = static_cast<AVPixelFormat>(pictures[0]->format);
    enc->time_base = {1, 25};
    // QSCALE with global_quality FF_QP2LAMBDA * 2 holds every frame at quantiser 2; GLOBAL_HEADER
    // puts the codec headers in extradata, where the mkv muxer stores them.
    enc->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_GLOBAL_HEADER;
    enc->global_quality = FF_QP2LAMBDA * 2;
    {
      std::lock_guard lock(CodecLock());
      EXPECT_GE(lib::avcodec_open2(enc.get(), codec, nullptr), 0);
    }
    AVStream* st = lib::avformat_new_stream(oc.get(), nullptr);
    EXPECT_GE(lib::avcodec_parameters_from_context(st->codecpar, enc.get()), 0);
    // avformat_write_header may replace this time base (mkv uses 1/1000), which is why drain
    // rescales each packet.
    st->time_base = enc->time_base;
    EXPECT_GE(LibraryOpenIO(&oc->pb, path, AVIO_FLAG_WRITE, nullptr, nullptr), 0);
    EXPECT_GE(lib::avformat_write_header(oc.get(), nullptr), 0);
    PacketPtr pkt(lib::av_packet_alloc());
    auto drain = [&] {
      while (lib::avcodec_receive_packet(enc.get(), pkt.get()) >= 0) {
        lib::av_packet_rescale_ts(pkt.get(), enc->time_base, st->time_base);
        pkt->stream_index = st->index;
        EXPECT_GE(lib::av_interleaved_write_frame(oc.get(), pkt.get()), 0);
      }
    };
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      // Timestamps run 0, 1, 2… in the 1/25 time base. Clearing pict_type leaves frame types to
      // the encoder instead of the types the decoder reported. The caller's frames are changed.
      pictures[i]->pts = static_cast<std::int64_t>(i);
      pictures[i]->pict_type = AV_PICTURE_TYPE_NONE;
      EXPECT_GE(lib::avcodec_send_frame(enc.get(), pictures[i].get()), 0);
      drain();
    }
    // A null frame flushes the encoder; the final drain writes its remaining packets before the
    // trailer.
    lib::avcodec_send_frame(enc.get(), nullptr);
    drain();
    EXPECT_GE(lib::av_write_trailer(oc.get()), 0);
    return path;
  }

  // The fixture's pictures after the job's frame chain (each kept as the encoder would).
  std::vector<FramePtr> Chained(const std::vector<FramePtr>& pictures) {
    std::vector<FramePtr> out;
    for (const FramePtr& p : pictures) {
      FramePtr ref(lib::av_frame_alloc());
      // Takes a new reference to the frame the chain returns, as an encoder would, instead of
      // keeping the returned pointer.
      EXPECT_GE(lib::av_frame_ref(ref.get(), job->EnterFrameChain(p.get(), p->pts)), 0);
      out.push_back(std::move(ref));
    }
    return out;
  }
};

TEST_F(ConversionTest, HookOutputsDecodeToTheExpectedPictures) {
  const auto pictures = Decode("clip.mp4", 8);
  ASSERT_EQ(pictures.size(), 8u);
  // The baseline is the chain with no hook, sent through the same encoder, so both sides carry the
  // same coding loss.
  const auto plain = Decode(Encode(Chained(pictures), "plain.mkv"), 8);
  ASSERT_EQ(plain.size(), 8u);

  // A hook that leaves the bitmap as it is: the same pictures within conversion rounding.
  job->DoCustomHook = [](TCustomFFmpeg*, TBitmap&, int, std::int64_t, bool&, bool&) {};
  const auto unchanged = Decode(Encode(Chained(pictures), "unchanged.mkv"), 8);
  ASSERT_EQ(unchanged.size(), 8u);
  // Over 35 dB on plane 0 allows for rounding when the picture goes to the bitmap and back.
  for (int i = 0; i < 8; ++i) EXPECT_GT(Psnr(unchanged[i].get(), plain[i].get(), 0), 35.0) << i;

  // A hook that paints a white square.
  job->DoCustomHook = [](TCustomFFmpeg*, TBitmap& bitmap, int, std::int64_t, bool&, bool&) {
    // Fills bytes 300 to 419 of rows 80 to 119, counted in bitmap bytes, not pixels; the luma
    // sample at (120, 100) must fall inside the square.
    for (int y = 80; y < 120; ++y)
      std::fill(bitmap.ScanLine(y) + 300, bitmap.ScanLine(y) + 420, 255);
  };
  const auto painted = Decode(Encode(Chained(pictures), "painted.mkv"), 8);
  ASSERT_EQ(painted.size(), 8u);
  // White is 235 in limited-range luma, and 4 allows for coding loss.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(Y(painted[i].get(), 120, 100), 235, 4) << i;
}

TEST_F(ConversionTest, FrameHookLibraryChangesTheOutput) {
  const auto pictures = Decode("clip.mp4", 5);
  ASSERT_EQ(pictures.size(), 5u);
  const auto plain = Decode(Encode(Chained(pictures), "plain.mkv"), 5);
  job->ParseOption("vhook", QV_INVERT_HOOK);
  const auto inverted = Decode(Encode(Chained(pictures), "inverted.mkv"), 5);
  ASSERT_EQ(inverted.size(), 5u);
  ASSERT_EQ(plain.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    int far = 0;
    // Every 4th sample in both directions of the 320x240 plane, 4800 in all; fewer than 60 may
    // stray more than 8 from 255 - Y of the plain output.
    for (int y = 0; y < 240; y += 4)
      for (int x = 0; x < 320; x += 4)
        far += std::abs(Y(inverted[i].get(), x, y) - (255 - Y(plain[i].get(), x, y))) > 8;
    EXPECT_LT(far, 60) << i;
  }
}

TEST_F(ConversionTest, ScaledAndCroppedPicturesEncodeAtTheEncodersSize) {
  const auto pictures = Decode("clip.mp4", 3);
  ASSERT_EQ(pictures.size(), 3u);
  CodecContextPtr encoder(lib::avcodec_alloc_context3(nullptr));
  encoder->width = 160;
  encoder->height = 112;
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  TVideoStreamChain chain;
  TVideoChainSetup setup;
  setup.InputWidth = 320, setup.InputHeight = 240, setup.InputPixFmt = AV_PIX_FMT_YUV420P;
  // Cropping 8 rows top and bottom leaves 320x224, which halves exactly to the encoder's 160x112
  // and keeps the aspect ratio.
  setup.CropTop = 8, setup.CropBottom = 8;
  SetUpVideoChain(chain, setup, encoder.get());
  std::vector<FramePtr> scaled;
  for (const FramePtr& p : pictures) {
    FramePtr ref(lib::av_frame_alloc());
    ASSERT_GE(lib::av_frame_ref(
                  ref.get(), CropAndScale(chain, p.get(), {job.get(), 0, 0}, SWS_BICUBIC, false)),
              0);
    scaled.push_back(std::move(ref));
  }
  const std::string file = Encode(scaled, "small.mkv");
  // The muxed stream has the encoder's size, not the input's 320x240.
  EXPECT_EQ(ProbeEntry(file, "stream=width,height", "v:0"), "160\n112");
  EXPECT_EQ(ProbeEntry(file, "stream=codec_name", "v:0"), "mpeg4");
}

}  // namespace
}  // namespace qv::test
