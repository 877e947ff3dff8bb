// The video decoding thread: packets to pictures through the filter graph, the video clock,
// frame skipping, the hook, and the picture queue with its target display times.
#include <algorithm>
#include <chrono>
#include <thread>

#include "FFPlayer.h"
#include "PictureConvert.h"
#include "PlaybackContext.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/LibraryEntries.h"
#include "runtime/StringFormat.h"
#include "runtime/Threads.h"

namespace qv {

using namespace std::chrono_literals;

namespace {

// Converts the library's relative clock from microseconds to seconds, so frameTimer_ and the
// picture targets built from it share one time base.
double Now() { return static_cast<double>(lib::av_gettime_relative()) / 1000000.0; }

}  // namespace

// Carries the decoding state between calls to GetVideoFrame, so a packet the decoder refused or a
// drain in progress survives a return to the caller.
struct TPlaybackContext::TVideoDecoding {
  PacketPtr Pending;       // a packet the decoder did not take yet
  bool HasFrames = false;  // the decoder may have pictures to give
  bool Drained = false;    // the end marker was sent
  bool Skipping = false;   // pictures nothing refers to were skipped since the last one
  double LastPts = NAN;    // seconds, of the last picture the decoder gave
};

// Empties the decoder, sets every queued picture's target to 0 and waits until pictqSize_ reaches
// zero (or abort), then restarts timing from now with a skip ratio of 1, so every picture is kept
// again.
void TPlaybackContext::HandleVideoFlush() {
  lib::avcodec_flush_buffers(videoDec_.get());
  std::unique_lock lock(pictqMutex_);
  for (auto& vp : pictq_) vp.Target = 0.0;
  pictqCond_.wait(lock, [this] { return pictqSize_ == 0 || abortRequest_.load(); });
  videoCurrentPos_ = -1;
  faultyPts_ = faultyDts_ = 0;
  // INT64_MIN lies below any real stamp, so the first stamps after a flush never count as faulty;
  // missing stamps are never compared.
  lastPtsForFault_ = lastDtsForFault_ = INT64_MIN;
  frameLastPts_ = NAN;
  frameLastDelay_ = 0.0;
  frameTimer_ = Now();
  skipFrames_ = 1.0;
  skipFramesIndex_ = 0.0;
  postFlush_ = true;
}

// Pictures the decoder was told to skip are dropped pictures too: counted from the gap they
// leave between the time stamps of the pictures it gave.
void TPlaybackContext::CountUndecoded(TVideoDecoding& d, std::int64_t pts) {
  if (pts == AV_NOPTS_VALUE) return;
  const AVRational tb = videoSt_->time_base;
  // Example: at a rate of 25/1, with the last picture at 1.00 s and this one at 1.20 s, the gap is
  // 5 frame durations, so 4 pictures were skipped inside the decoder.
  const double seconds = static_cast<double>(pts) * tb.num / tb.den;
  AVRational rate = videoSt_->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = videoSt_->r_frame_rate;
  if (d.Skipping && !std::isnan(d.LastPts) && rate.num > 0 && rate.den > 0) {
    const double gap = (seconds - d.LastPts) * rate.num / rate.den;
    // Bounds of 1.5 and 1000 ignore an ordinary next picture and jumps too large to be skipped
    // pictures.
    if (gap > 1.5 && gap < 1000.0) {
      std::lock_guard lock(pictqMutex_);
      dropped_ += std::llround(gap) - 1;
    }
  }
  // Only gaps opened while skipping count, so a plain stamp jump is not counted as dropped
  // pictures.
  d.Skipping = false;
  d.LastPts = seconds;
}

// 1 with a picture to use, -1 once aborted.
int TPlaybackContext::GetVideoFrame(TVideoDecoding& d, AVFrame* frame) {
  AVCodecContext* dec = videoDec_.get();
  // Each pass does one of three things: it takes pictures while the decoder may have some, then
  // feeds the pending packet, and only then blocks for a new packet.
  for (;;) {
    if (abortRequest_.load()) return -1;
    if (d.HasFrames) {
      const int ret = lib::avcodec_receive_frame(dec, frame);
      if (ret >= 0) {
        const std::int64_t pts = frame->pts, dts = frame->pkt_dts;
        if (dts != AV_NOPTS_VALUE) {
          // A stamp that does not rise above the previous one counts as a fault of that kind of
          // stamp.
          if (dts <= lastDtsForFault_) ++faultyDts_;
          lastDtsForFault_ = dts;
        }
        if (pts != AV_NOPTS_VALUE) {
          if (pts <= lastPtsForFault_) ++faultyPts_;
          lastPtsForFault_ = pts;
        }
        // The decode time stands in only once it has proven the more reliable of the two:
        // taken on a tie it would show every reordered picture late.
        std::int64_t chosen = AV_NOPTS_VALUE;
        if (pts != AV_NOPTS_VALUE && (dts == AV_NOPTS_VALUE || faultyPts_ <= faultyDts_))
          chosen = pts;
        else if (dts != AV_NOPTS_VALUE)
          chosen = dts;
        frame->pts = chosen;
        CountUndecoded(d, chosen);
        bool use;
        {
          std::lock_guard lock(pictqMutex_);
          // Keeps one picture each time the index reaches the ratio. Example: with skipFrames_ 1.5
          // from index 0, the index goes 1 (drop), 2 (keep, back to 0.5), 1.5 (keep, back to 0),
          // so 2 of 3 are kept. Below 1 the step is still 1, so every picture is kept.
          skipFramesIndex_ += 1.0;
          use = skipFramesIndex_ >= skipFrames_;
          if (use)
            skipFramesIndex_ -= std::max(1.0, skipFrames_);
          else
            ++dropped_;
        }
        if (use) return 1;
        lib::av_frame_unref(frame);
        continue;
      }
      // Any result other than a picture, EAGAIN or EOF is treated like having no picture, and the
      // loop moves on to feeding packets.
      if (ret == AVERROR_EOF) d.Drained = true;
      d.HasFrames = false;
      if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) continue;
    }
    if (d.Pending) {
      // Behind the sound, pictures nothing refers to are not decoded at all: they would be
      // skipped after decoding anyway, and decoding is most of the work.
      bool late;
      {
        std::lock_guard lock(pictqMutex_);
        late = skipFrames_ > 1.0;
      }
      dec->skip_frame = late ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
      if (late) d.Skipping = true;
      const int ret = lib::avcodec_send_packet(dec, d.Pending.get());
      // EAGAIN means the decoder is full: the packet stays pending while its pictures are taken
      // first.
      if (ret == AVERROR(EAGAIN)) {
        d.HasFrames = true;
        continue;
      }
      // Once send_packet returns anything but EAGAIN, the packet is released, whether the decoder
      // took it or rejected it.
      d.Pending.reset();
      d.HasFrames = true;
      continue;
    }
    TQueuedPacket q;
    // A negative result from the blocking get ends decoding with -1.
    if (videoq_.Get(q, true) < 0) return -1;
    // A flush marker also clears the gap tracking, so no skipped-picture gap is counted across the
    // seek.
    if (q.Flush) {
      d.LastPts = NAN;
      d.Skipping = false;
      HandleVideoFlush();
      d.Drained = false;
      d.HasFrames = false;
      continue;
    }
    // A packet-less entry is the end marker: the first one drains the decoder; later ones only
    // report the position while the end has not been reported.
    if (!q.Packet) {
      if (!d.Drained) {
        lib::avcodec_send_packet(dec, nullptr);
        d.Drained = true;
        d.HasFrames = true;
      } else if (!endReported_.load()) {
        player_.ReportPosition(*this);
      }
      continue;
    }
    if (d.Drained) {
      // Packets after the end marker (a file that grew): start decoding again.
      lib::avcodec_flush_buffers(dec);
      d.Drained = false;
    }
    d.Pending = std::move(q.Packet);
  }
}

// A picture without a time stamp takes the video clock. (A time stamp of 0 is a time like any
// other: taken for "unknown", the first picture after a seek to the start would be shown
// with the time of the picture before the seek.)
void TPlaybackContext::UpdateVideoClock(double& pts, bool known, const AVFrame* frame) {
  std::lock_guard lock(pictqMutex_);
  if (known)
    videoClock_ = pts;
  else
    pts = videoClock_;
  AVRational rate = videoSt_->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = videoSt_->r_frame_rate;
  // Example: at 25/1 a picture lasts 0.04 s, and repeat_pict 1 makes it 0.06 s; with no usable
  // rate 0.04 s is assumed.
  double delay = rate.num > 0 && rate.den > 0 ? static_cast<double>(rate.den) / rate.num : 0.04;
  delay += frame->repeat_pict * (delay * 0.5);
  videoClock_ += delay;
}

double TPlaybackContext::ComputeTargetTime(double framePts) {
  // A difference that is unknown, not positive or 10 s or more is replaced by the last good one,
  // so a seek or a broken stamp does not stretch the spacing.
  double delay = framePts - frameLastPts_;
  if (std::isnan(frameLastPts_) || delay <= 0.0 || delay >= 10.0)
    delay = frameLastDelay_;
  else
    frameLastDelay_ = delay;
  frameLastPts_ = framePts;
  if (audioSt_) {
    // Called from QueuePicture with pictqMutex_ held. The video clock is compared with the audio
    // clock: a picture late by the threshold is given no delay, and an early one a double delay.
    // Beyond kNoSyncThreshold the clocks are not corrected at all.
    const double diff = VideoClockLocked() - AudioClock();
    const double threshold = std::max(kSyncThreshold, delay);
    if (std::fabs(diff) < kNoSyncThreshold) {
      if (diff <= -threshold)
        delay = 0.0;
      else if (diff >= threshold)
        delay = 2.0 * delay;
    }
  }
  // Targets are cumulative: from a timer at 100.00 with delays of 0.04, pictures get 100.04,
  // 100.08 and so on.
  frameTimer_ += delay;
  return frameTimer_;
}

void TPlaybackContext::HookPicture(AVFrame* frame, double pts) {
  if (!player_.HookWanted()) return;
  // The picture must be writable because the hook's bitmap is converted back into it.
  if (lib::av_frame_make_writable(frame) < 0) return;
  TBitmap& bmp = player_.hookBitmap_;
  bmp.SetSize(frame->width, frame->height);
  if (!hookToRgb_) hookToRgb_ = std::make_unique<TScaler>();
  if (!hookFromRgb_) hookFromRgb_ = std::make_unique<TScaler>();
  if (!hookToRgb_->ToBitmap(frame, bmp)) {
    GetLogger().Log(&player_, llError,
                    std::string("Cannot initialize the toRGB conversion context"));
    return;
  }
  // The hook receives microseconds counted from startTime_.
  const auto us = static_cast<std::int64_t>(pts * 1000000.0) - startTime_;
  // When RunHook returns false, the picture is queued unchanged.
  if (!player_.RunHook(bmp, us)) return;
  if (!hookFromRgb_->FromBitmap(bmp, frame))
    GetLogger().Log(&player_, llError,
                    std::string("Cannot initialize the fromRGB conversion context"));
}

int TPlaybackContext::QueuePicture(AVFrame* src, double pts, std::int64_t pos) {
  std::unique_lock lock(pictqMutex_);
  // A full queue with no refresh pending means decoding is ahead, so the skip ratio falls by 5%
  // (2.0 becomes 1.9), never below 0.95.
  if (pictqSize_ >= kPictureSlots && !refreshPending_.load())
    skipFrames_ = std::max(0.95, skipFrames_ * 0.95);
  pictqCond_.wait(lock, [this] { return pictqSize_ < kPictureSlots || abortRequest_.load(); });
  if (abortRequest_.load()) return -1;
  const int slot = pictqWindex_;
  TPicture& vp = pictq_[slot];
  // Sizes are rounded down to even, so 1921x1081 gives a 1920x1080 slot.
  const int width = src->width & ~1, height = src->height & ~1;
  if (!vp.Allocated || vp.Width != width || vp.Height != height || vp.Format != src->format) {
    vp.Allocated = false;
    vp.Width = width;
    vp.Height = height;
    vp.Format = static_cast<AVPixelFormat>(src->format);
    allocSlot_ = slot;
    // The mutex is released while the alloc event is posted and, through the wait, until the slot
    // is marked Allocated; otherwise the thread that allocates could not take it.
    lock.unlock();
    player_.PostPlayEvent(TCustomPlayer::peAlloc);
    lock.lock();
    pictqCond_.wait(lock, [&] { return vp.Allocated || abortRequest_.load(); });
    if (abortRequest_.load()) return -1;
  }
  // The hook's conversions run without the mutex, so the queue is not held during them.
  lock.unlock();
  HookPicture(src, pts);
  lock.lock();
  if (!vp.Frame) vp.Frame.reset(lib::av_frame_alloc());
  if (!vp.Frame) return -1;
  lib::av_frame_unref(vp.Frame.get());
  // The slot takes over the picture's buffers and src is left empty for reuse.
  lib::av_frame_move_ref(vp.Frame.get(), src);
  vp.Pts = pts;
  vp.Pos = pos;
  vp.Sar = vp.Frame->sample_aspect_ratio;
  vp.Uploaded = false;
  pictqWindex_ = (pictqWindex_ + 1) % kPictureSlots;
  vp.Target = ComputeTargetTime(pts);
  // The size rises only after the slot is filled and its target set, all under the mutex.
  ++pictqSize_;
  return 0;
}

bool TPlaybackContext::ConfigureGraph(TVideoGraph& g, const AVFrame* frame) {
  g.Graph.reset(lib::avfilter_graph_alloc());
  if (!g.Graph) return false;
  // The graph's scaler uses bicubic filtering.
  g.Graph->scale_sws_opts = lib::av_strdup(Format("flags=%d", SWS_BICUBIC).c_str());
  const AVRational tb = videoSt_->time_base;
  AVRational sar = frame->sample_aspect_ratio;
  // An unusable aspect ratio is passed as 0/1.
  if (sar.num <= 0 || sar.den <= 0) sar = AVRational{0, 1};
  const std::string args =
      Format("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", frame->width,
             frame->height, frame->format, tb.num, tb.den, sar.num, sar.den);
  if (lib::avfilter_graph_create_filter(&g.Source, lib::avfilter_get_by_name("buffer"),
                                        "ffplay_input", args.c_str(), nullptr, g.Graph.get()) < 0)
    return false;
  g.Sink = lib::avfilter_graph_alloc_filter(g.Graph.get(), lib::avfilter_get_by_name("buffersink"),
                                            "ffplay_output");
  if (!g.Sink) return false;
  // The sink accepts only YUV420P, so the graph converts every source format to it.
  static const AVPixelFormat only[] = {AV_PIX_FMT_YUV420P};
  if (lib::av_opt_set_bin(g.Sink, "pix_fmts", reinterpret_cast<const std::uint8_t*>(only),
                          sizeof(only), AV_OPT_SEARCH_CHILDREN) < 0 ||
      lib::avfilter_init_str(g.Sink, nullptr) < 0 ||
      lib::avfilter_link(g.Source, 0, g.Sink, 0) < 0 ||
      lib::avfilter_graph_config(g.Graph.get(), nullptr) < 0)
    return false;
  // The input properties are kept so VideoThread can rebuild the graph when a picture differs.
  g.Width = frame->width;
  g.Height = frame->height;
  g.Format = frame->format;
  return true;
}

void TPlaybackContext::VideoThread() {
  SetCurrentThreadName("qv-video");
  FramePtr frame(lib::av_frame_alloc()), filtered(lib::av_frame_alloc());
  if (!frame || !filtered) return;
  TVideoDecoding decoding;
  TVideoGraph graph;
  const AVRational tb = videoSt_->time_base;
  while (!abortRequest_.load()) {
    // While paused, decoding sleeps, unless a paused seek or the initial pictures still need a
    // picture.
    while (paused_.load() && !abortRequest_.load() && !pausedAtSeek_.load() &&
           initialPictures_.load() == 0)
      std::this_thread::sleep_for(10ms);
    const int got = GetVideoFrame(decoding, frame.get());
    if (got < 0) break;
    if (!graph.Graph || graph.Width != frame->width || graph.Height != frame->height ||
        graph.Format != frame->format) {
      if (graph.Graph)
        GetLogger().Log(&player_, llWarning, std::string("Picture properties changed.\n"));
      if (!ConfigureGraph(graph, frame.get())) break;
    }
    // The position is read first because, without the keep-reference flag, the buffer source takes
    // the frame's reference and leaves it empty.
    const std::int64_t pos = frame->pkt_pos;
    if (lib::av_buffersrc_add_frame_flags(graph.Source, frame.get(), 0) < 0) break;
    bool failed = false;
    while (!failed && lib::av_buffersink_get_frame(graph.Sink, filtered.get()) >= 0) {
      // The first picture after a flush ends a forced drop and the pause at a seek.
      if (forcedDrop_.load() && postFlush_.load()) {
        forcedDrop_ = false;
        pausedAtSeek_ = false;
      }
      const bool known = filtered->pts != AV_NOPTS_VALUE;
      double pts = known ? static_cast<double>(filtered->pts) * tb.num / tb.den : 0.0;
      UpdateVideoClock(pts, known, filtered.get());
      if (QueuePicture(filtered.get(), pts, pos) < 0) {
        failed = true;
        break;
      }
      player_.pictureReady_.Set();
      endReported_ = false;
      // A nonzero count steps 1 to 2 on one picture and, on the next, is cleared and the player
      // pauses, so two pictures are queued before the pause.
      const int initial = initialPictures_.load();
      if (initial != 0) {
        if (initial > 1) {
          initialPictures_ = 0;
          player_.ChangeState(psPause);
        } else {
          initialPictures_ = initial + 1;
        }
      }
      lib::av_frame_unref(filtered.get());
    }
    if (failed) break;
  }
}

}  // namespace qv
