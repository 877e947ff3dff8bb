// The reading thread, stream open and close, choosing and opening the streams.
#include <chrono>
#include <thread>

#include "FFPlayer.h"
#include "PlaybackContext.h"
#include "runtime/CodecLock.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/LibraryEntries.h"
#include "runtime/LibraryIO.h"
#include "runtime/LogLevel.h"
#include "runtime/MainThread.h"
#include "runtime/OpenErrorText.h"
#include "runtime/StringFormat.h"
#include "runtime/Threads.h"
#include "runtime/UnicodeProtocol.h"

namespace qv {

using namespace std::chrono_literals;

TPlaybackContext::TPlaybackContext(TCustomPlayer& player, std::string fileName, bool paused)
    : player_(player), fileName_(std::move(fileName)) {
  if (paused) {
    paused_ = true;
    initialPictures_ = 1;
  }
  sampleArray_.assign(kSampleRing, 0);
}

TPlaybackContext::~TPlaybackContext() {
  Close();
  for (auto& s : subpq_) FreeSubtitle(s);
}

int TPlaybackContext::InterruptCallback(void* opaque) {
  return static_cast<TPlaybackContext*>(opaque)->abortRequest_.load() ? 1 : 0;
}

bool TPlaybackContext::Open(std::shared_ptr<TPlaybackContext> self) {
  try {
    readThread_ = std::thread([self] { self->ReadThread(); });
  } catch (const std::system_error&) {
    player_.SetLastError("SDL_CreateThread() failed.");
    return false;
  }
  WaitWhileServing([this] { return readStatus_.load() != 0; });
  if (readStatus_.load() == 1) {
    showAudio_ = !videoSt_ && !player_.DisableDisplay();
    refreshThread_ = std::thread([this] { RefreshTicker(); });
    return true;
  }
  WaitWhileServing([this] { return readStatus_.load() != -1; });
  readThread_.join();
  return false;
}

// Sets up the demuxer and the decoders; false (with LastError) when nothing can be played.
bool TPlaybackContext::OpenInput() {
  libraryName_ = ToLibraryFileName(fileName_);
  ic_ = lib::avformat_alloc_context();
  if (!ic_) {
    player_.SetLastError(fileName_ + ": " + OpenErrorText(AVERROR(ENOMEM)));
    return false;
  }
  ic_->interrupt_callback = {&TPlaybackContext::InterruptCallback, this};
  AVDictionary* opts = nullptr;
  if (player_.FrameWidth() > 0 && player_.FrameHeight() > 0)
    lib::av_dict_set(&opts, "video_size",
                     Format("%dx%d", player_.FrameWidth(), player_.FrameHeight()).c_str(), 0);
  int err = libraryName_.empty() ? AVERROR(ENAMETOOLONG)
                                 : LibraryOpenInput(&ic_, libraryName_, nullptr, &opts);
  lib::av_dict_free(&opts);
  if (err < 0) {
    player_.SetLastError(fileName_ + ": " +
                         OpenErrorText(InputOpenError(err, libraryName_, nullptr)));
    return false;
  }
  {
    // The reading thread holds no other lock here; the guard queues the library's log lines
    // for the main thread instead of waiting for it (the main thread may be waiting for this
    // lock).
    TCodecLockGuard lock;
    err = lib::avformat_find_stream_info(ic_, nullptr);
  }
  if (err < 0) {
    player_.SetLastError(Format("%s: could not find codec parameters", fileName_.c_str()));
    return false;
  }
  if (ic_->pb) ic_->pb->eof_reached = 0;

  const std::string demuxer = ic_->iformat && ic_->iformat->name ? ic_->iformat->name : "";
  stillImage_ = demuxer == "image2";
  live_ = demuxer == "vfwcap" || demuxer == "vfwcapture" || demuxer == "video4linux2,v4l2" ||
          demuxer == "x11grab";
  startKnown_ = ic_->start_time != AV_NOPTS_VALUE;
  startTime_ = startKnown_ ? ic_->start_time : 0;
  duration_ = ic_->duration != AV_NOPTS_VALUE ? ic_->duration : (stillImage_ ? 0 : -1);

  // The library's choice stands in for "most frames seen while reading the stream
  // information": it ranks streams by that count first.
  for (unsigned i = 0; i < ic_->nb_streams; ++i) ic_->streams[i]->discard = AVDISCARD_ALL;
  int video = -1, audio = -1, subtitle = -1;
  if (!player_.DisableVideo())
    video = lib::av_find_best_stream(ic_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (!player_.DisableAudio())
    audio = lib::av_find_best_stream(ic_, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
  if (!player_.DisableVideo())
    subtitle = lib::av_find_best_stream(ic_, AVMEDIA_TYPE_SUBTITLE, -1, video >= 0 ? video : audio,
                                        nullptr, 0);
  if (audio >= 0) OpenComponent(audio);
  if (video >= 0) OpenComponent(video);
  if (subtitle >= 0) OpenComponent(subtitle);
  if (!audioSt_ && !videoSt_) {
    player_.SetLastError(
        Format("%s: could not open codecs, no stream to play.", fileName_.c_str()));
    return false;
  }
  return true;
}

namespace {
// Made first on a reading thread, so undone last at its end: a reader left in a read counts
// as gone only when nothing of its thread remains (its thread-local cleanup included).
struct TReaderExit {
  bool Abandoned = false;
  ~TReaderExit() {
    if (Abandoned) TPlaybackContext::LeftReaders().fetch_sub(1);
  }
};
thread_local TReaderExit tReaderExit;
}  // namespace

void TPlaybackContext::ReadThread() {
  tReaderExit.Abandoned = false;
  SetCurrentThreadName("qv-read");
  if (!OpenInput()) {
    readStatus_ = -1;
    CloseComponents();
    CloseInput();
    readStatus_ = -2;
    return;
  }
  readStatus_ = 1;
  ReadLoop();
  while (!abortRequest_.load()) std::this_thread::sleep_for(100ms);
  // The closer closes the decoders; the file is closed by whoever is last: the closer, or
  // this thread when the closer gave up waiting for a read that would not return.
  std::lock_guard lock(readerMutex_);
  readerDone_ = true;
  if (readerAbandoned_) {
    CloseInput();
    tReaderExit.Abandoned = true;
  }
}

std::atomic<int>& TPlaybackContext::LeftReaders() {
  static std::atomic<int> count{0};
  return count;
}

bool TPlaybackContext::QueuesHungry() const {
  if (audioq_.Size() + videoq_.Size() + subtitleq_.Size() > kMaxQueueBytes) return false;
  const bool audioFull = !audioSt_ || audioq_.Size() > kMinAudioQueueBytes;
  const bool videoFull = !videoSt_ || videoq_.Count() > kMinPackets;
  const bool subtitleFull = !subtitleSt_ || subtitleq_.Count() > kMinPackets;
  return !(audioFull && videoFull && subtitleFull);
}

void TPlaybackContext::DoSeek() {
  std::int64_t target, rel;
  int flags;
  {
    std::lock_guard lock(seekMutex_);
    target = seekPos_;
    rel = seekRel_;
    flags = seekFlags_;
  }
  const std::int64_t minTs = rel > 0 ? target - rel + 2 : INT64_MIN;
  const std::int64_t maxTs = rel < 0 ? target - rel - 2 : INT64_MAX;
  int ret = lib::avformat_seek_file(ic_, -1, minTs, target, maxTs, flags);
  if (ret < 0) ret = lib::av_seek_frame(ic_, -1, target, flags);
  if (ret < 0) ret = lib::av_seek_frame(ic_, -1, target, flags ^ AVSEEK_FLAG_BACKWARD);
  if (ret < 0) {
    GetLogger().Log(&player_, llError, Format("%s: error while seeking", fileName_.c_str()));
    if (videoSt_) player_.pictureReady_.Set();
  } else {
    if (audioSt_) {
      audioq_.Flush();
      audioq_.PutFlush();
    }
    if (subtitleSt_) {
      subtitleq_.Flush();
      subtitleq_.PutFlush();
    }
    if (videoSt_) {
      postFlush_ = false;
      videoq_.Flush();
      videoq_.PutFlush();
      player_.pictureReady_.Reset();
    }
  }
  eof_ = false;
  readErrorReported_ = false;
  endReached_ = false;
  seekPending_ = false;
  forcedDrop_ = true;
  player_.seekDone_.Set();
}

void TPlaybackContext::ReadLoop() {
  const PacketPtr read(lib::av_packet_alloc());
  if (!read) return;
  AVPacket* pkt = read.get();
  while (!abortRequest_.load()) {
    const bool paused = paused_.load();
    if (paused != lastPaused_) {
      lastPaused_ = paused;
      if (paused)
        readPauseAnswer_ = lib::av_read_pause(ic_);
      else
        lib::av_read_play(ic_);
    }
    if (seekPending_.load()) {
      DoSeek();
      continue;
    }
    if (!QueuesHungry()) {
      std::this_thread::sleep_for(10ms);
      continue;
    }
    if ((ic_->pb && lib::avio_feof(ic_->pb)) || eof_) {
      if (videoSt_) {
        videoq_.Put(nullptr);
        player_.pictureReady_.Set();
      }
      std::this_thread::sleep_for(10ms);
      if (audioq_.Count() == 0 && videoq_.Count() == 0 && subtitleq_.Count() == 0)
        endReached_ = true;
      continue;
    }
    inRead_ = true;
    int ret = lib::av_read_frame(ic_, pkt);
    inRead_ = false;
    if (abortRequest_.load()) {
      lib::av_packet_unref(pkt);
      break;
    }
    if (ret == AVERROR(EAGAIN)) {
      std::this_thread::sleep_for(10ms);
      continue;
    }
    if (ret < 0) {
      if (videoSt_) player_.pictureReady_.Set();
      if (!stillImage_ && !readErrorReported_) {
        readErrorReported_ = true;
        if (ret == AVERROR_EOF)
          GetLogger().Log(&player_, llInfo, Format("reach end of file: %s", fileName_.c_str()));
        else
          GetLogger().Log(&player_, llError,
                          Format("error #%d while reading file: %s", ret, fileName_.c_str()));
      }
      if (ret == AVERROR_EOF) eof_ = true;
      if (ic_->pb && ic_->pb->error) break;
      std::this_thread::sleep_for(100ms);
      continue;
    }
    PacketPtr copy(lib::av_packet_alloc());
    if (!copy) {
      lib::av_packet_unref(pkt);
      continue;
    }
    lib::av_packet_move_ref(copy.get(), pkt);
    if (copy->stream_index == audioIndex_ && audioSt_)
      audioq_.Put(std::move(copy));
    else if (copy->stream_index == videoIndex_ && videoSt_)
      videoq_.Put(std::move(copy));
    else if (copy->stream_index == subtitleIndex_ && subtitleSt_)
      subtitleq_.Put(std::move(copy));
  }
}

bool TPlaybackContext::OpenComponent(int index) {
  AVStream* st = ic_->streams[index];
  const AVCodecParameters* par = st->codecpar;
  CodecContextPtr dec;
  int err;
  {
    TCodecLockGuard lock;  // the reading thread, holding no other lock, as above
    const AVCodec* codec = lib::avcodec_find_decoder(par->codec_id);
    AVCodecContext* raw = codec ? lib::avcodec_alloc_context3(codec) : nullptr;
    dec.reset(raw);
    // The player's fixed decoder options: the bug workarounds detected automatically. The
    // decoder picks its own thread count: one thread cannot keep up with 1080p H.264 on a
    // busy machine, and frame threading only adds a few pictures of delay.
    err = raw ? lib::avcodec_parameters_to_context(raw, par) : -1;
    if (err >= 0) {
      raw->pkt_timebase = st->time_base;
      raw->workaround_bugs = FF_BUG_AUTODETECT;
      raw->thread_count = 0;
      err = lib::avcodec_open2(raw, codec, nullptr);
    }
  }
  if (err < 0) {
    GetLogger().Log(&player_, llError, std::string("avcodec_open() failed."));
    return false;
  }
  switch (par->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      if (!OpenAudioDevice(dec.get())) return false;
      audioDuration_ =
          st->duration != AV_NOPTS_VALUE
              ? lib::av_rescale_q(st->duration, st->time_base, AVRational{1, AV_TIME_BASE})
              : -1;
      audioSt_ = st;
      audioIndex_ = index;
      audioDec_ = std::move(dec);
      audioq_.Start();
      lib::SDL_PauseAudioDevice(audioDevice_, 0);
      break;
    case AVMEDIA_TYPE_VIDEO:
      videoSt_ = st;
      videoIndex_ = index;
      videoDec_ = std::move(dec);
      videoq_.Start();
      videoThread_ = std::thread([this] { VideoThread(); });
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      subtitleSt_ = st;
      subtitleIndex_ = index;
      subtitleDec_ = std::move(dec);
      subtitleq_.Start();
      subtitleThread_ = std::thread([this] { SubtitleThread(); });
      break;
    default:
      return false;
  }
  st->discard = AVDISCARD_DEFAULT;
  return true;
}

void TPlaybackContext::CloseComponents() {
  if (videoSt_) {
    videoq_.Abort();
    {
      std::lock_guard lock(pictqMutex_);
      pictqCond_.notify_all();
    }
    if (videoThread_.joinable()) videoThread_.join();
    videoq_.Flush();
  }
  if (audioSt_) {
    audioq_.Abort();
    CloseAudioDevice();
    audioq_.Flush();
  }
  if (subtitleSt_) {
    subtitleq_.Abort();
    {
      std::lock_guard lock(subpqMutex_);
      subpqCond_.notify_all();
    }
    if (subtitleThread_.joinable()) subtitleThread_.join();
    subtitleq_.Flush();
  }
  // Freed under the codec lock (TCodecLockGuard), reached on three threads: the reading
  // thread after a failed open (holding nothing); the play thread closing on its quit event
  // (holding the player lock and SDL's video lock, but not the main thread, so its wait
  // serves nothing); and the caller of Close(true) after the player lock is released, since
  // on the main thread the wait serves its queue. closeMutex_ is held throughout; only Close
  // takes it, and no queued item can reach this context, which is no longer the player's.
  videoDec_.reset();
  audioDec_.reset();
  subtitleDec_.reset();
}

void TPlaybackContext::CloseInput() {
  if (ic_) {
    for (unsigned i = 0; i < ic_->nb_streams; ++i) ic_->streams[i]->discard = AVDISCARD_ALL;
    LibraryCloseInput(&ic_);
  }
}

void TPlaybackContext::Close() {
  std::lock_guard closing(closeMutex_);
  if (closed_.exchange(true)) return;
  abortRequest_ = true;
  audioq_.Abort();
  videoq_.Abort();
  subtitleq_.Abort();
  {
    std::lock_guard lock(pictqMutex_);
    pictqCond_.notify_all();
  }
  {
    std::lock_guard lock(subpqMutex_);
    subpqCond_.notify_all();
  }
  if (refreshThread_.joinable()) refreshThread_.join();
  if (readThread_.joinable()) {
    // A read from a pipe or a stalled device may not come back for the interrupt callback:
    // after a second the reading thread is left to finish (and close the file) on its own.
    const auto giveUp = std::chrono::steady_clock::now() + 1s;
    bool done = false;
    while (!done) {
      {
        std::lock_guard lock(readerMutex_);
        done = readerDone_ || readStatus_.load() == -2;
        if (!done && std::chrono::steady_clock::now() >= giveUp && inRead_.load()) {
          readerAbandoned_ = true;
          ++LeftReaders();
          break;
        }
      }
      if (!done) std::this_thread::sleep_for(10ms);
    }
    if (readerAbandoned_)
      readThread_.detach();
    else
      readThread_.join();
  }
  CloseComponents();
  {
    std::lock_guard lock(readerMutex_);
    if (!readerAbandoned_) CloseInput();
  }
  std::lock_guard lock(pictqMutex_);
  for (auto& vp : pictq_) vp.Frame.reset();
  shownFrame_.reset();
}

}  // namespace qv
