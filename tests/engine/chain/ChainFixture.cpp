/*
 * Decodes real pictures from media fixtures, and builds, converts, copies and compares pictures
 * for the frame-chain tests, all through the library calls reached via lib::. Decode demuxes one
 * video stream and runs the send/receive decoding loop. NewPicture allocates buffers, and
 * Converted and CopyOf fill such a picture from another and carry over its properties. Psnr and
 * SamePlane size a plane through PlaneSize, so packed formats are measured byte by byte over the
 * whole row.
 */
#include "ChainFixture.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "TestSupport.h"
#include "runtime/CodecLock.h"
#include "runtime/LibraryIO.h"

namespace qv::test {
namespace {

// Width and height of one plane.
void PlaneSize(const AVFrame* f, int plane, int* w, int* h) {
  const AVPixFmtDescriptor* d = lib::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
  // Planes 1 and 2 are chroma; -((-n) >> s) divides by 2^s rounding up, so a 321-wide picture with
  // log2_chroma_w 1 has 161 chroma columns, not 160.
  const bool chroma = plane == 1 || plane == 2;
  *w = chroma ? -((-f->width) >> d->log2_chroma_w) : f->width;
  *h = chroma ? -((-f->height) >> d->log2_chroma_h) : f->height;
  // Bytes per row for packed formats.
  if (!(d->flags & AV_PIX_FMT_FLAG_PLANAR)) *w = f->width * d->comp[0].step;
}

}  // namespace

// Uses the last video stream when there are several. It returns fewer than Count pictures,
// possibly none, on any failure or when the stream ends first, so callers check the size.
std::vector<FramePtr> ChainTest::Decode(const std::string& fixture, int count) {
  std::vector<FramePtr> frames;
  AVFormatContext* raw = nullptr;
  const std::string path = fixture.front() == '/' ? fixture : MediaPath(fixture);
  if (LibraryOpenInput(&raw, path, nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << fixture;
    return frames;
  }
  InputContextPtr ic(raw);
  if (lib::avformat_find_stream_info(ic.get(), nullptr) < 0) {
    ADD_FAILURE() << "no stream info";
    return frames;
  }
  int index = -1;
  for (unsigned i = 0; i < ic->nb_streams; ++i)
    if (ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) index = static_cast<int>(i);
  if (index < 0) {
    ADD_FAILURE() << "no video";
    return frames;
  }
  const AVCodec* codec = lib::avcodec_find_decoder(ic->streams[index]->codecpar->codec_id);
  CodecContextPtr dec(lib::avcodec_alloc_context3(codec));
  // The codec is opened under CodecLock; the unique_lock also releases it on the early return
  // below.
  std::unique_lock lock(CodecLock());
  if (!dec || lib::avcodec_parameters_to_context(dec.get(), ic->streams[index]->codecpar) < 0 ||
      lib::avcodec_open2(dec.get(), codec, nullptr) < 0) {
    ADD_FAILURE() << "no decoder";
    return frames;
  }
  lock.unlock();
  PacketPtr pkt(lib::av_packet_alloc());
  bool draining = false;
  // Each pass feeds at most one packet, then takes every picture the decoder has ready; packets of
  // other streams are read and dropped.
  while (static_cast<int>(frames.size()) < count) {
    if (!draining) {
      const int r = lib::av_read_frame(ic.get(), pkt.get());
      // At end of input a null packet starts draining, so the pictures the decoder still holds
      // come out in the inner loop, and the outer loop then ends after that pass.
      if (r < 0) {
        draining = true;
        lib::avcodec_send_packet(dec.get(), nullptr);
      } else {
        if (pkt->stream_index == index) lib::avcodec_send_packet(dec.get(), pkt.get());
        lib::av_packet_unref(pkt.get());
      }
    }
    for (;;) {
      FramePtr f(lib::av_frame_alloc());
      if (lib::avcodec_receive_frame(dec.get(), f.get()) < 0) break;
      frames.push_back(std::move(f));
      if (static_cast<int>(frames.size()) == count) break;
    }
    if (draining) break;
  }
  return frames;
}

FramePtr ChainTest::NewPicture(AVPixelFormat format, int width, int height) {
  FramePtr f(lib::av_frame_alloc());
  f->format = format;
  f->width = width;
  f->height = height;
  // Alignment 0 lets the library choose, so linesize may exceed the row width; the comparisons
  // below step rows by linesize.
  EXPECT_GE(lib::av_frame_get_buffer(f.get(), 0), 0);
  return f;
}

FramePtr ChainTest::Converted(const AVFrame* picture, AVPixelFormat format, int width, int height,
                              int flags) {
  FramePtr f = NewPicture(format, width, height);
  SwsContextPtr sws(lib::sws_getContext(picture->width, picture->height,
                                        static_cast<AVPixelFormat>(picture->format), width, height,
                                        format, flags, nullptr, nullptr, nullptr));
  EXPECT_TRUE(sws);
  lib::sws_scale(sws.get(), picture->data, picture->linesize, 0, picture->height, f->data,
                 f->linesize);
  lib::av_frame_copy_props(f.get(), picture);
  return f;
}

FramePtr ChainTest::CopyOf(const AVFrame* picture) {
  FramePtr f =
      NewPicture(static_cast<AVPixelFormat>(picture->format), picture->width, picture->height);
  lib::av_image_copy(f->data, f->linesize, const_cast<const std::uint8_t**>(picture->data),
                     picture->linesize, static_cast<AVPixelFormat>(picture->format), picture->width,
                     picture->height);
  lib::av_frame_copy_props(f.get(), picture);
  return f;
}

// Samples are read as one byte each with peak 255. A 320x240 plane whose squared differences sum
// to 76800 (mean 1) gives 10·log10(65025) ≈ 48.1 dB.
double ChainTest::Psnr(const AVFrame* a, const AVFrame* b, int plane) {
  EXPECT_EQ(a->format, b->format);
  EXPECT_EQ(a->width, b->width);
  EXPECT_EQ(a->height, b->height);
  int w = 0, h = 0;
  PlaneSize(a, plane, &w, &h);
  double sse = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d =
          a->data[plane][y * a->linesize[plane] + x] - b->data[plane][y * b->linesize[plane] + x];
      sse += d * d;
    }
  if (sse == 0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(255.0 * 255.0 * w * h / sse);
}

// A mismatch of format or size is a quiet false here. Each row is compared over w bytes only, so
// padding past the row in linesize is ignored.
bool ChainTest::SamePlane(const AVFrame* a, const AVFrame* b, int plane) {
  if (a->format != b->format || a->width != b->width || a->height != b->height) return false;
  int w = 0, h = 0;
  PlaneSize(a, plane, &w, &h);
  for (int y = 0; y < h; ++y)
    if (std::memcmp(a->data[plane] + y * a->linesize[plane],
                    b->data[plane] + y * b->linesize[plane], w) != 0)
      return false;
  return true;
}

// Compares plane 0 only, one byte per sample, starting at byte x of row y; the region must lie
// inside Big, as no bounds are checked.
bool ChainTest::SameRegion(const AVFrame* big, int x, int y, const AVFrame* small) {
  for (int r = 0; r < small->height; ++r)
    if (std::memcmp(big->data[0] + (y + r) * big->linesize[0] + x,
                    small->data[0] + r * small->linesize[0], small->width) != 0)
      return false;
  return true;
}

}  // namespace qv::test
