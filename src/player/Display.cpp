// The play thread's side of the pipeline: the timed display refresh with frame dropping, the
// picture geometry, the waveform, texture allocation, the video window, and the clocks.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <thread>
#include <vector>

#include "FFPlayer.h"
#include "PictureConvert.h"
#include "PlayWindow.h"
#include "PlaybackContext.h"
#include "runtime/LibraryEntries.h"
#include "runtime/Threads.h"

namespace qv {

using namespace std::chrono_literals;

namespace {
// Monotonic time in seconds.
double Now() { return static_cast<double>(lib::av_gettime_relative()) / 1000000.0; }
}  // namespace

// The caller holds pictqMutex_. When paused it returns the frozen pts. Before the first picture it
// returns the start time in seconds. Otherwise it returns the pts moved forward by the wall clock
// through the drift, or the stored pts when the drift is exactly zero.
double TPlaybackContext::VideoClockLocked() const {
  if (paused_.load()) return videoCurrentPts_;
  if (firstPictureShown_ && videoCurrentPtsDrift_ != 0.0) return Now() + videoCurrentPtsDrift_;
  if (!firstPictureShown_) return static_cast<double>(startTime_) / 1000000.0;
  return videoCurrentPts_;
}

double TPlaybackContext::VideoClock() {
  std::lock_guard lock(pictqMutex_);
  return VideoClockLocked();
}

// Audio drives timing whenever there is an audio stream; otherwise video does.
double TPlaybackContext::MasterClock() { return audioSt_ ? AudioClock() : VideoClock(); }

// exchange returns the old flag, so a refresh event is posted only when none is marked pending,
// and another one follows only once the flag has been cleared. It wakes every 20 ms for the
// waveform and every 5 ms otherwise.
void TPlaybackContext::RefreshTicker() {
  SetCurrentThreadName("qv-refresh");
  while (!abortRequest_.load()) {
    if (!refreshPending_.exchange(true)) player_.PostPlayEvent(TCustomPlayer::peRefresh);
    std::this_thread::sleep_for(showAudio_ ? 20ms : 5ms);
  }
}

void TPlaybackContext::TogglePause() {
  // A pending seek gets up to 250 ms; after that its event is set anyway, so waiters do not stay
  // blocked.
  if (!player_.seekDone_.WaitFor(250ms)) player_.seekDone_.Set();
  if (paused_.load()) {
    std::lock_guard lock(pictqMutex_);
    const double now = Now();
    // On resume the frame timer moves forward by the time spent paused (now plus drift minus the
    // frozen pts), so the queued pictures are not all late.
    frameTimer_ += now + videoCurrentPtsDrift_ - videoCurrentPts_;
    // Unless the reader answered that pausing is unsupported (ENOSYS), the pts is moved to where
    // the drift puts it now. The drift is then based on the current time again.
    if (readPauseAnswer_.load() != AVERROR(ENOSYS)) videoCurrentPts_ = videoCurrentPtsDrift_ + now;
    videoCurrentPtsDrift_ = videoCurrentPts_ - now;
    paused_ = false;
  } else {
    // Before pausing a video, it waits up to 250 ms for a picture, then sets the event anyway.
    if (videoSt_ && !player_.pictureReady_.WaitFor(250ms)) player_.pictureReady_.Set();
    std::lock_guard lock(pictqMutex_);
    paused_ = true;
  }
}

// A request made while another is pending is dropped. Otherwise it stores the target, the relative
// value and the low four flag bits, and resets seekDone_, so a waiting Seek blocks until that
// event is set again.
void TPlaybackContext::RequestSeek(std::int64_t target, std::int64_t rel, int flags) {
  std::lock_guard lock(seekMutex_);
  if (seekPending_.load()) return;
  pausedAtSeek_ = paused_.load();
  seekPos_ = target;
  seekRel_ = rel;
  seekFlags_ = flags & 0xF;
  player_.seekDone_.Reset();
  seekPending_ = true;
}

void TPlaybackContext::SetUpWindow(TPlayWindow& window, bool force) {
  // The size is the player's screen size, else the size of the picture in the slot being
  // allocated, else 640x480.
  int w = player_.ScreenWidth(), h = player_.ScreenHeight();
  if (w <= 0 || h <= 0) {
    std::lock_guard lock(pictqMutex_);
    const TPicture& vp = pictq_[allocSlot_];
    w = vp.Width;
    h = vp.Height;
  }
  if (w <= 0 || h <= 0) {
    w = 640;
    h = 480;
  }
  window.SetUp(w, h, force);
  // A host's window gives the surface its size, as its client area did.
  if (window.IsHost() && (player_.ScreenWidth() <= 0 || player_.ScreenHeight() <= 0)) {
    window.OutputSize(w, h);
    if (w > 0 && h > 0) {
      player_.SetScreenWidth(w);
      player_.SetScreenHeight(h);
    }
  }
}

// Creates the window if needed and makes the texture for the slot being allocated at that slot's
// size, outside pictqMutex_. Then it marks the slot allocated and wakes the threads waiting on
// pictqCond_.
void TPlaybackContext::AllocatePicture(TPlayWindow& window) {
  if (!window.Exists()) SetUpWindow(window, false);
  int slot, w, h;
  {
    std::lock_guard lock(pictqMutex_);
    slot = allocSlot_;
    w = pictq_[slot].Width;
    h = pictq_[slot].Height;
  }
  if (window.Exists()) window.SlotTexture(slot, w, h);
  std::lock_guard lock(pictqMutex_);
  pictq_[slot].Allocated = true;
  pictqCond_.notify_all();
}

// Fits the picture into the window, centred, keeping an aspect ratio. A positive AspectRatio is
// used as given, and a negative one takes the window's own ratio. Otherwise the ratio is width
// over height times the frame's sample aspect, which falls back to the stream's and then to 1:1.
void TPlaybackContext::PictureRect(TPlayWindow& window, const TPicture& vp, SDL_Rect& rect) {
  int winW = 0, winH = 0;
  window.OutputSize(winW, winH);
  const float ratio = player_.AspectRatio();
  double aspect;
  if (ratio > 0.0f) {
    aspect = ratio;
  } else if (ratio < 0.0f && winW > 0 && winH > 0) {
    aspect = static_cast<double>(winW) / winH;
  } else {
    AVRational sar = vp.Sar;
    if (sar.num <= 0 || sar.den <= 0)
      sar = videoSt_ ? videoSt_->sample_aspect_ratio : AVRational{1, 1};
    double s = sar.num > 0 && sar.den > 0 ? static_cast<double>(sar.num) / sar.den : 1.0;
    if (s <= 0.0) s = 1.0;
    aspect = vp.Height > 0 ? s * vp.Width / vp.Height : 1.0;
  }
  int height = winH;
  // Width and height are rounded to even numbers. For a 1280x720 window at 4/3, the width is 960
  // and the rect is 160,0,960,720. At 2.35 the width would be 1692, which is too wide, so it
  // becomes 1280, the height lrint(544.68)=545 becomes 544, and the rect is 0,88,1280,544.
  int width = static_cast<int>(std::lrint(height * aspect)) & ~1;
  if (width > winW) {
    width = winW;
    height = static_cast<int>(std::lrint(width / aspect)) & ~1;
  }
  // Never zero-sized, so even an empty window gets a valid rect.
  rect = {(winW - width) / 2, (winH - height) / 2, std::max(width, 1), std::max(height, 1)};
}

void TPlaybackContext::DrawPicture(TPlayWindow& window, int slot, bool upload) {
  if (!window.Exists()) SetUpWindow(window, false);
  if (!window.Exists()) return;
  // The head slot belongs to the display until it is consumed; a slot shown before may be
  // refilled by the video thread meanwhile, so it is drawn from the texture and the geometry
  // kept when it was shown.
  TPicture geometry;
  {
    std::lock_guard lock(pictqMutex_);
    const TPicture& src = upload ? pictq_[slot] : shownGeometry_;
    geometry.Width = src.Width;
    geometry.Height = src.Height;
    geometry.Sar = src.Sar;
  }
  // An upload fetches or makes the slot's texture at the picture's size; a redraw reuses the
  // texture as it stands.
  SDL_Texture* texture = upload ? window.SlotTexture(slot, geometry.Width, geometry.Height)
                                : window.ExistingTexture(slot);
  if (upload && texture) {
    TPicture& vp = pictq_[slot];
    // The three planes, each with its own stride, go straight into the texture after any subtitle
    // is blended onto the frame.
    if (vp.Frame && vp.Frame->data[0]) {
      BlendSubtitle(vp);
      const AVFrame* f = vp.Frame.get();
      lib::SDL_UpdateYUVTexture(texture, nullptr, f->data[0], f->linesize[0], f->data[1],
                                f->linesize[1], f->data[2], f->linesize[2]);
      std::lock_guard lock(pictqMutex_);
      // shownFrame_ holds its own reference to the last uploaded frame, so CopyPicture can still
      // return it after the slot is refilled.
      if (!shownFrame_) shownFrame_.reset(lib::av_frame_alloc());
      if (shownFrame_) {
        lib::av_frame_unref(shownFrame_.get());
        lib::av_frame_ref(shownFrame_.get(), vp.Frame.get());
      }
      shownSlot_ = slot;
      shownPts_ = vp.Pts;
      shownGeometry_.Width = geometry.Width;
      shownGeometry_.Height = geometry.Height;
      shownGeometry_.Sar = geometry.Sar;
    }
  }
  SDL_Renderer* r = window.Renderer();
  lib::SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  lib::SDL_RenderClear(r);
  if (texture) {
    SDL_Rect rect;
    PictureRect(window, geometry, rect);
    const SDL_Rect src{0, 0, geometry.Width, geometry.Height};
    lib::SDL_RenderCopy(r, texture, &src, &rect);
  }
  lib::SDL_RenderPresent(r);
}

// Draws one column per window pixel for each channel from the sample ring. The start lies about
// two window widths behind the newest sample, corrected for unplayed buffer bytes and the time
// since the last callback.
void TPlaybackContext::DrawWaveform(TPlayWindow& window) {
  if (!window.Exists()) SetUpWindow(window, false);
  if (!window.Exists()) return;
  int w = 0, h = 0;
  window.OutputSize(w, h);
  const int channels = audioChannels_;
  std::vector<std::int16_t> samples;
  int iStart;
  {
    std::lock_guard lock(audioMutex_);
    const int left = audioBufSize_ - audioBufIndex_;
    // The delay in sample frames is the unplayed bytes over the bytes per frame, minus the frames
    // played since the callback, plus 2*w. It is at least w, so w frames always lie behind the
    // write position.
    int delay = left / (2 * channels);
    delay -=
        static_cast<int>((lib::av_gettime_relative() - audioCallbackTime_) * audioRate_ / 1000000);
    delay += 2 * w;
    if (delay < w) delay = w;
    auto mod = [](int a) { return (a % kSampleRing + kSampleRing) % kSampleRing; };
    iStart = mod(sampleArrayIndex_ - delay * channels);
    // Start at a rising zero crossing with the steepest slope, so the picture stands still.
    int best = INT_MIN;
    const int from = iStart;
    for (int i = 0; i < 1000; i += channels) {
      const int idx = mod(from - i);
      const int a = sampleArray_[idx];
      const int b = sampleArray_[mod(idx + 4 * channels)];
      const int c = sampleArray_[mod(idx + 5 * channels)];
      const int d = sampleArray_[mod(idx + 9 * channels)];
      const int score = a - d;
      // (b ^ c) < 0 holds only when b and c differ in sign, so only sign changes count. The score
      // compares samples nine frames apart. The scan covers 1000 ring entries backwards from
      // iStart.
      if (best < score && (b ^ c) < 0) {
        best = score;
        iStart = idx;
      }
    }
    lastIStart_ = iStart;
    const int need = w * channels;
    samples.resize(static_cast<std::size_t>(std::max(need, 0)));
    for (int k = 0, i = iStart; k < need; ++k) {
      samples[k] = sampleArray_[i];
      if (++i >= kSampleRing) i = 0;
    }
  }
  SDL_Renderer* r = window.Renderer();
  lib::SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  lib::SDL_RenderClear(r);
  lib::SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
  std::vector<SDL_Rect> rects;
  rects.reserve(static_cast<std::size_t>(w * channels + channels));
  // Each channel gets a horizontal strip, and scale maps full 16-bit amplitude to 45% of the strip
  // height. For example, h=480 in stereo gives a 240-pixel strip and scale 108, so sample 16384
  // draws 16384*108>>15 = 54 pixels from the middle.
  const int stripH = h / channels;
  const int scale = stripH * 9 / 20;
  for (int ch = 0; ch < channels; ++ch) {
    const int mid = ch * stripH + stripH / 2;
    for (int x = 0; x < w; ++x) {
      int y = (samples[static_cast<std::size_t>(x * channels + ch)] * scale) >> 15;
      int top = mid;
      if (y < 0) {
        y = -y;
        top = mid - y;
      }
      if (y > 0) rects.push_back({x, top, 1, y});
    }
  }
  // Separator lines between the channel strips.
  for (int ch = 1; ch < channels; ++ch) rects.push_back({0, ch * stripH, w, 1});
  if (!rects.empty()) lib::SDL_RenderFillRects(r, rects.data(), static_cast<int>(rects.size()));
  lib::SDL_RenderPresent(r);
}

// Waveform mode ignores the video. Otherwise it draws the queue's head and uploads it only once.
// With an empty queue it redraws the last shown slot, and before any picture it clears the window
// to black.
void TPlaybackContext::Display(TPlayWindow& window) {
  if (showAudio_) {
    DrawWaveform(window);
    return;
  }
  if (!videoSt_) return;
  int slot;
  bool upload;
  {
    std::lock_guard lock(pictqMutex_);
    upload = pictqSize_ > 0 && !pictq_[pictqRindex_].Uploaded;
    slot = pictqSize_ > 0 ? pictqRindex_ : shownSlot_;
  }
  if (slot < 0) {
    if (!window.Exists()) SetUpWindow(window, false);
    if (!window.Exists()) return;
    lib::SDL_SetRenderDrawColor(window.Renderer(), 0, 0, 0, 255);
    lib::SDL_RenderClear(window.Renderer());
    lib::SDL_RenderPresent(window.Renderer());
    return;
  }
  DrawPicture(window, slot, upload);
  if (upload) {
    std::lock_guard lock(pictqMutex_);
    pictq_[slot].Uploaded = true;
  }
}

// With advance false it only redraws. With advance true it returns until the head picture's target
// time has come, then shows it or drops it as late. A picture is dropped when a later one is
// queued, or when it is over half a second past the next target (unless it is the last one while
// paused), or when a drop is forced. Dropped pictures loop on to the next one.
void TPlaybackContext::Refresh(TPlayWindow& window, bool advance) {
  if (!videoSt_) {
    if (audioSt_) {
      Display(window);
      player_.ReportPosition(*this);
    }
    return;
  }
  bool droppedAny = false;
  for (;;) {
    std::unique_lock lock(pictqMutex_);
    if (pictqSize_ == 0) {
      lock.unlock();
      if (!advance) Display(window);
      break;
    }
    if (!advance) {
      lock.unlock();
      Display(window);
      break;
    }
    TPicture& vp = pictq_[pictqRindex_];
    const double now = Now();
    if (now < vp.Target) return;
    videoCurrentPts_ = vp.Pts;
    videoCurrentPtsDrift_ = vp.Pts - now;
    videoCurrentPos_ = vp.Pos;
    firstPictureShown_ = true;
    // The next target is the following picture's target. For the last queued picture it is its own
    // target plus the gap to videoClock_. For example, target 10.00, pts 5.00 and videoClock_ 5.04
    // give 10.04.
    const double next = pictqSize_ > 1 ? pictq_[(pictqRindex_ + 1) % kPictureSlots].Target
                                       : vp.Target + videoClock_ - vp.Pts;
    const bool forced = forcedDrop_.load();
    if ((!live_ && now > next) || forced) {
      skipFrames_ *= 1.05;
      // While paused no picture follows: the last one queued is shown however late it is,
      // or the window would stay without a picture.
      const bool lastWhilePaused = paused_.load() && pictqSize_ == 1;
      if (pictqSize_ > 1 || (now > next + 0.5 && !lastWhilePaused) || forced) {
        pictqRindex_ = (pictqRindex_ + 1) % kPictureSlots;
        --pictqSize_;
        ++dropped_;
        pictqCond_.notify_all();
        droppedAny = true;
        continue;
      }
    }
    lock.unlock();
    RefreshSubtitles(vp.Pts);
    Display(window);
    if (audioSt_) {
      // The audio-video difference in seconds, kept for FillStatistics.
      const double diff = AudioClock() - vp.Pts;
      lock.lock();
      lastAvDiff_ = diff;
      hasAvDiff_ = true;
    } else {
      lock.lock();
    }
    pictqRindex_ = (pictqRindex_ + 1) % kPictureSlots;
    --pictqSize_;
    pictqCond_.notify_all();
    break;
  }
  // The position is reported only when this call dropped no picture.
  if (!droppedAny) player_.ReportPosition(*this);
}

int TPlaybackContext::VideoWidth() const { return videoSt_ ? videoSt_->codecpar->width : -1; }
int TPlaybackContext::VideoHeight() const { return videoSt_ ? videoSt_->codecpar->height : -1; }

// Under pictqMutex_, converts the head picture, or else the last shown frame, into bitmap, with
// position in microseconds from the stream start. A failed conversion empties the bitmap, leaves
// position as it was and still returns true.
bool TPlaybackContext::CopyPicture(TBitmap& bitmap, std::int64_t& position) {
  std::lock_guard lock(pictqMutex_);
  const AVFrame* frame = nullptr;
  double pts = 0.0;
  if (pictqSize_ > 0 && pictq_[pictqRindex_].Frame && pictq_[pictqRindex_].Frame->data[0]) {
    frame = pictq_[pictqRindex_].Frame.get();
    pts = pictq_[pictqRindex_].Pts;
  } else if (shownFrame_ && shownFrame_->data[0]) {
    frame = shownFrame_.get();
    pts = shownPts_;
  }
  if (!frame) return false;
  if (!frameScaler_) frameScaler_ = std::make_unique<TScaler>();
  if (!frameScaler_->ToBitmap(frame, bitmap)) {
    bitmap.SetSize(0, 0);
    return true;
  }
  // For example, pts 12.5 s with a start time of 1,000,000 µs gives 11,500,000.
  position = static_cast<std::int64_t>(pts * 1000000.0) - startTime_;
  return true;
}

// The queue counters are read without pictqMutex_; the picture counters are taken under it.
void TPlaybackContext::FillStatistics(TPlayerStatistics& stats) {
  stats.AudioQueueBytes = audioq_.Size();
  stats.VideoQueuePackets = videoq_.Count();
  stats.VideoQueueBytes = videoq_.Size();
  stats.SubtitleQueuePackets = subtitleq_.Count();
  stats.Waveform = showAudio_;
  std::lock_guard lock(pictqMutex_);
  stats.DroppedPictures = dropped_;
  stats.AudioVideoDiff = lastAvDiff_;
  stats.HasAudioVideoDiff = hasAvDiff_;
}

}  // namespace qv
