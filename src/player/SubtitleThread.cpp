// Subtitles: the decoding thread, the subtitle queue, and blending picture subtitles into the
// picture about to be shown.
#include <chrono>
#include <thread>

#include "FFPlayer.h"
#include "PlaybackContext.h"
#include "runtime/LibraryEntries.h"
#include "runtime/Threads.h"

namespace qv {

using namespace std::chrono_literals;

namespace {

// ITU-R BT.601 studio range in 10-bit fixed point.
constexpr int kScaleBits = 10;
// Rounds a coefficient to 10-bit fixed point, e.g. 0.5 × 224 / 255 ≈ 0.4392 gives 0.4392 × 1024 +
// 0.5 = 450.2, so 450.
constexpr int Fix(double x) { return static_cast<int>(x * (1 << kScaleBits) + 0.5); }

// Turns a palette entry (alpha in the top byte, then R, G, B) into alpha, Y, U, V in the same byte
// order, which is the layout the blending reads. Y lands in 16..235: white (255, 255, 255) gives
// 235 and black gives 16.
std::uint32_t RgbaToYuva(std::uint32_t argb) {
  const int a = static_cast<int>(argb >> 24), r = static_cast<int>((argb >> 16) & 0xFF),
            g = static_cast<int>((argb >> 8) & 0xFF), b = static_cast<int>(argb & 0xFF);
  const int y = (Fix(0.29900 * 219.0 / 255.0) * r + Fix(0.58700 * 219.0 / 255.0) * g +
                 Fix(0.11400 * 219.0 / 255.0) * b + (1 << (kScaleBits - 1)) + (16 << kScaleBits)) >>
                kScaleBits;
  // For grey (r = g = b) the U and V coefficients sum to zero (−152 − 298 + 450 and 450 − 377 −
  // 73), so grey gives exactly 128.
  const int u = ((-Fix(0.16874 * 224.0 / 255.0) * r - Fix(0.33126 * 224.0 / 255.0) * g +
                  Fix(0.50000 * 224.0 / 255.0) * b + (1 << (kScaleBits - 1)) - 1) >>
                 kScaleBits) +
                128;
  const int v = ((Fix(0.50000 * 224.0 / 255.0) * r - Fix(0.41869 * 224.0 / 255.0) * g -
                  Fix(0.08131 * 224.0 / 255.0) * b + (1 << (kScaleBits - 1)) - 1) >>
                 kScaleBits) +
                128;
  return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(y & 0xFF) << 16) |
         (static_cast<std::uint32_t>(u & 0xFF) << 8) | static_cast<std::uint32_t>(v & 0xFF);
}

// Blends linearly by alpha 0..255, e.g. old 100, value 200, alpha 128 gives (12700 + 25600) / 255
// = 150.
inline std::uint8_t Mix(std::uint8_t old, int value, int alpha) {
  return static_cast<std::uint8_t>((old * (255 - alpha) + value * alpha) / 255);
}

}  // namespace

void TPlaybackContext::FreeSubtitle(TSubtitle& s) {
  if (s.Used) lib::avsubtitle_free(&s.Sub);
  s.Used = false;
}

// Each subtitle packet is decoded only once a queue slot is free. Its palette is converted there,
// and the result is stored for the play thread.
void TPlaybackContext::SubtitleThread() {
  SetCurrentThreadName("qv-subtitle");
  const AVRational tb = subtitleSt_->time_base;
  while (!abortRequest_.load()) {
    while (paused_.load() && !abortRequest_.load()) std::this_thread::sleep_for(10ms);
    TQueuedPacket q;
    // A negative result means the queue was aborted, so the thread ends.
    if (subtitleq_.Get(q, true) < 0) break;
    // A flush marker follows a seek, and resetting the decoder keeps data from before the seek out
    // of later subtitles.
    if (q.Flush) {
      lib::avcodec_flush_buffers(subtitleDec_.get());
      continue;
    }
    if (!q.Packet) continue;
    {
      std::unique_lock lock(subpqMutex_);
      // Waiting before decoding guarantees a slot for the result. RefreshSubtitles and Close wake
      // this wait.
      subpqCond_.wait(lock, [this] { return subpqSize_ < kSubtitleSlots || abortRequest_.load(); });
    }
    if (abortRequest_.load()) break;
    AVSubtitle sub{};
    int got = 0;
    const int ret = lib::avcodec_decode_subtitle2(subtitleDec_.get(), &sub, &got, q.Packet.get());
    // The time is read before the packet is released.
    const std::int64_t pts = q.Packet->pts;
    q.Packet.reset();
    if (ret < 0 || !got) continue;
    if (sub.format != 0) {  // text subtitles are not drawn
      lib::avsubtitle_free(&sub);
      continue;
    }
    for (unsigned i = 0; i < sub.num_rects; ++i) {
      AVSubtitleRect* rect = sub.rects[i];
      // The palette is converted in place once here, so the play thread blends YUVA values
      // directly.
      auto* palette = reinterpret_cast<std::uint32_t*>(rect->data[1]);
      for (int c = 0; palette && c < rect->nb_colors; ++c) palette[c] = RgbaToYuva(palette[c]);
    }
    // Only this thread adds entries, and the wait left room, so the write slot holds nothing still
    // queued.
    std::lock_guard lock(subpqMutex_);
    TSubtitle& slot = subpq_[subpqWindex_];
    FreeSubtitle(slot);
    // Converts stream ticks to seconds, e.g. 90000 at 1/90000 gives 1.0. An unknown time becomes
    // 0.
    slot.Pts = pts != AV_NOPTS_VALUE ? static_cast<double>(pts) * tb.num / tb.den : 0.0;
    // The slot takes over the subtitle's rectangles, which FreeSubtitle releases later.
    slot.Sub = sub;
    slot.Used = true;
    subpqWindex_ = (subpqWindex_ + 1) % kSubtitleSlots;
    ++subpqSize_;
  }
}

// Drops at most one head entry per call, or all entries when the stream changed.
void TPlaybackContext::RefreshSubtitles(double picturePts) {
  if (!subtitleSt_) return;
  std::lock_guard lock(subpqMutex_);
  if (subtitleStreamChanged_) {
    while (subpqSize_ > 0) {
      FreeSubtitle(subpq_[subpqRindex_]);
      subpqRindex_ = (subpqRindex_ + 1) % kSubtitleSlots;
      --subpqSize_;
    }
    subtitleStreamChanged_ = false;
    subpqCond_.notify_all();
    return;
  }
  if (subpqSize_ == 0) return;
  TSubtitle& sp = subpq_[subpqRindex_];
  const TSubtitle* sp2 = subpqSize_ > 1 ? &subpq_[(subpqRindex_ + 1) % kSubtitleSlots] : nullptr;
  // Display times are milliseconds after Pts. With Pts 10.0 and end 3000, the head expires once a
  // picture is later than 13.0. It also goes as soon as the next subtitle has started.
  if (picturePts > sp.Pts + sp.Sub.end_display_time / 1000.0 ||
      (sp2 && picturePts > sp2->Pts + sp2->Sub.start_display_time / 1000.0)) {
    FreeSubtitle(sp);
    subpqRindex_ = (subpqRindex_ + 1) % kSubtitleSlots;
    --subpqSize_;
    // Wakes the subtitle thread waiting for room.
    subpqCond_.notify_all();
  }
}

void TPlaybackContext::BlendSubtitle(TPicture& vp) {
  if (!subtitleSt_) return;
  std::lock_guard lock(subpqMutex_);
  if (subpqSize_ == 0) return;
  const TSubtitle& sp = subpq_[subpqRindex_];
  if (vp.Pts < sp.Pts + sp.Sub.start_display_time / 1000.0) return;
  // Gives the frame buffers of its own if they are shared, so other references keep the unblended
  // picture.
  if (lib::av_frame_make_writable(vp.Frame.get()) < 0) return;
  AVFrame* f = vp.Frame.get();
  for (unsigned i = 0; i < sp.Sub.num_rects; ++i) {
    const AVSubtitleRect* rect = sp.Sub.rects[i];
    if (rect->type != SUBTITLE_BITMAP || !rect->data[0] || !rect->data[1]) continue;
    const auto* palette = reinterpret_cast<const std::uint32_t*>(rect->data[1]);
    // Clips the rectangle to the picture.
    const int x0 = std::max(rect->x, 0), y0 = std::max(rect->y, 0);
    const int x1 = std::min(rect->x + rect->w, vp.Width),
              y1 = std::min(rect->y + rect->h, vp.Height);
    auto at = [&](int x, int y) {
      return palette[rect->data[0][(y - rect->y) * rect->linesize[0] + (x - rect->x)]];
    };
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t c = at(x, y);
        std::uint8_t& d = f->data[0][y * f->linesize[0] + x];
        d = Mix(d, static_cast<int>((c >> 16) & 0xFF), static_cast<int>(c >> 24));
      }
    // Each chroma sample covers a 2×2 block of luma pixels. U and V are averaged over the covered
    // pixels, but alpha is divided by 4. So an edge block with two pixels at 255 blends with 127.
    for (int cy = y0 / 2; cy * 2 < y1; ++cy)
      for (int cx = x0 / 2; cx * 2 < x1; ++cx) {
        int a = 0, u = 0, v = 0, n = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            const int x = cx * 2 + dx, y = cy * 2 + dy;
            if (x < x0 || x >= x1 || y < y0 || y >= y1) continue;
            const std::uint32_t c = at(x, y);
            a += static_cast<int>(c >> 24);
            u += static_cast<int>((c >> 8) & 0xFF);
            v += static_cast<int>(c & 0xFF);
            ++n;
          }
        if (n == 0) continue;
        std::uint8_t& du = f->data[1][cy * f->linesize[1] + cx];
        std::uint8_t& dv = f->data[2][cy * f->linesize[2] + cx];
        du = Mix(du, u / n, a / 4);
        dv = Mix(dv, v / n, a / 4);
      }
  }
}

}  // namespace qv
