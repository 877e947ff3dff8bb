// One open file of the player: demuxing into packet queues, decoding on threads of their own,
// the picture and subtitle queues, the clocks (audio master), the timed display refresh with
// frame dropping, sound through SDL's callback, pause, seek, end of file and closing.
//
// Threads: the reading thread ("qv-read", owns the demuxer), the video and subtitle decoding
// threads ("qv-video", "qv-subtitle"), the refresh ticker ("qv-refresh"), SDL's audio thread
// (the callback) and the player's play thread (refresh, display, texture allocation).
//
// Lock order: pictqMutex_ before audioMutex_; subpqMutex_ and the packet queues' own locks are
// leaves. No thread holds one of them while waiting for another thread. closeMutex_ is held
// across Close, which joins the context's threads (none takes it) and then frees the decoders
// under the codec lock; otherwise only the reading thread takes the codec lock, holding nothing.
#pragma once

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PacketQueue.h"
#include "PictureConvert.h"
#include "runtime/LibraryPtr.h"
#include "runtime/MediaHeaders.h"

namespace qv {

class TCustomPlayer;
class TPlayWindow;
class TScaler;
class TBitmap;
struct TPlayerStatistics;

class TPlaybackContext {
 public:
  static constexpr int kPictureSlots = 2;
  static constexpr int kSubtitleSlots = 4;
  static constexpr int kSampleRing = 131072;
  static constexpr int kMaxQueueBytes = 15 * 1024 * 1024;
  static constexpr int kMinAudioQueueBytes = 327680;
  static constexpr int kMinPackets = 5;
  static constexpr double kNoSyncThreshold = 10.0;
  static constexpr double kSyncThreshold = 0.01;

  TPlaybackContext(TCustomPlayer& player, std::string fileName, bool paused);
  TPlaybackContext(const TPlaybackContext&) = delete;
  TPlaybackContext& operator=(const TPlaybackContext&) = delete;
  ~TPlaybackContext();

  // Starts the reading thread and waits for it (serving the main thread's queue there).
  // The reading thread keeps self alive: a thread that had to be left in a read finishes later.
  bool Open(std::shared_ptr<TPlaybackContext> self);
  // Reading threads that a close left behind in a read; each closes its file when the read
  // returns.
  static std::atomic<int>& LeftReaders();
  // Stops every thread and frees the decoders and the file; idempotent, any thread.
  void Close();

  void TogglePause();
  bool Paused() const { return paused_.load(); }
  void RequestSeek(std::int64_t target, std::int64_t rel, int flags);

  // Play thread.
  void Refresh(TPlayWindow& window, bool advance);
  void Display(TPlayWindow& window);
  void AllocatePicture(TPlayWindow& window);
  void SetUpWindow(TPlayWindow& window, bool force);
  bool ShowsWaveform() const { return showAudio_.load(); }

  // The clocks, seconds.
  double AudioClock();
  double VideoClock();
  double MasterClock();
  // Everything decoded has been handed to the device; silence is playing.
  bool AudioDrained();

  // For the player.
  bool HasVideo() const { return videoSt_ != nullptr; }
  bool HasAudio() const { return audioSt_ != nullptr; }
  AVFormatContext* FormatContext() const { return ic_; }
  std::int64_t StartTime() const { return startTime_; }
  std::int64_t Duration() const { return duration_; }
  std::int64_t AudioDuration() const { return audioDuration_; }
  bool Live() const { return live_; }
  bool EndReached() const { return endReached_.load(); }
  bool EndReported() const { return endReported_.load(); }
  void SetEndReported() { endReported_.store(true); }
  bool InRead() const { return inRead_.load(); }
  bool Closed() const { return closed_.load(); }
  void ClearRefreshPending() { refreshPending_ = false; }
  int VideoWidth() const;
  int VideoHeight() const;
  // Copies the head picture (or the one last shown) into the bitmap; false without one.
  bool CopyPicture(TBitmap& bitmap, std::int64_t& position);
  void FillStatistics(TPlayerStatistics& stats);

 private:
  struct TPicture {
    double Pts = 0.0, Target = 0.0;
    std::int64_t Pos = -1;
    FramePtr Frame;  // planar YUV 4:2:0 from the filter graph
    int Width = 0, Height = 0;
    AVPixelFormat Format = AV_PIX_FMT_NONE;
    AVRational Sar{0, 1};
    bool Allocated = false;
    bool Uploaded = false;  // its texture holds it
  };
  struct TSubtitle {
    double Pts = 0.0;
    AVSubtitle Sub{};
    bool Used = false;
  };
  struct TVideoGraph {
    FilterGraphPtr Graph;
    AVFilterContext* Source = nullptr;  // "ffplay_input"
    AVFilterContext* Sink = nullptr;    // "ffplay_output"
    int Width = 0, Height = 0, Format = -1;
  };
  struct TVideoDecoding;

  // Reading thread (ReadThread.cpp).
  void ReadThread();
  bool OpenInput();
  void CloseComponents();
  void CloseInput();
  void ReadLoop();
  void DoSeek();
  bool OpenComponent(int index);
  bool QueuesHungry() const;
  static int InterruptCallback(void* opaque);

  // Video (VideoThread.cpp).
  void VideoThread();
  int GetVideoFrame(TVideoDecoding& d, AVFrame* frame);
  bool ConfigureGraph(TVideoGraph& g, const AVFrame* frame);
  void CountUndecoded(TVideoDecoding& d, std::int64_t pts);
  double VideoClockLocked() const;
  void HandleVideoFlush();
  int QueuePicture(AVFrame* src, double pts, std::int64_t pos);
  double ComputeTargetTime(double framePts);  // picture mutex held
  void UpdateVideoClock(double& pts, bool known, const AVFrame* frame);
  void HookPicture(AVFrame* frame, double pts);

  // Subtitles (SubtitleThread.cpp).
  void SubtitleThread();
  void FreeSubtitle(TSubtitle& s);
  void RefreshSubtitles(double picturePts);  // play thread
  void BlendSubtitle(TPicture& vp);          // play thread

  // Sound (AudioOutput.cpp).
  static void AudioCallback(void* opaque, std::uint8_t* stream, int len);
  void FillAudio(std::uint8_t* stream, int len);
  int DecodeAudio();
  int ConvertAudio(const AVFrame* frame);
  bool OpenAudioDevice(AVCodecContext* dec);
  void CloseAudioDevice();

  // Display (Display.cpp).
  void DrawPicture(TPlayWindow& window, int slot, bool upload);
  void DrawWaveform(TPlayWindow& window);
  void PictureRect(TPlayWindow& window, const TPicture& vp, SDL_Rect& rect);
  void RefreshTicker();

  TCustomPlayer& player_;
  const std::string fileName_;
  std::string libraryName_;

  // Source: set by the reading thread before its status becomes 1, then read-only.
  AVFormatContext* ic_ = nullptr;
  AVStream* audioSt_ = nullptr;
  AVStream* videoSt_ = nullptr;
  AVStream* subtitleSt_ = nullptr;
  int audioIndex_ = -1, videoIndex_ = -1, subtitleIndex_ = -1;
  CodecContextPtr audioDec_, videoDec_, subtitleDec_;
  std::int64_t startTime_ = 0;  // microseconds (0 when unknown)
  bool startKnown_ = false;
  std::int64_t duration_ = -1;
  std::int64_t audioDuration_ = -1;
  bool stillImage_ = false, live_ = false;

  // Flags.
  std::atomic<bool> abortRequest_{false};
  std::atomic<bool> paused_{false};
  bool lastPaused_ = false;  // reading thread
  std::atomic<int> readPauseAnswer_{0};
  std::mutex seekMutex_;  // guards the seek request's fields
  bool seekReq_ = false;
  std::int64_t seekPos_ = 0, seekRel_ = 0;
  int seekFlags_ = 0;
  std::atomic<bool> seekPending_{false};
  bool eof_ = false, readErrorReported_ = false;  // reading thread
  std::atomic<bool> endReached_{false}, endReported_{false};
  std::atomic<bool> forcedDrop_{false}, postFlush_{false}, pausedAtSeek_{false};
  std::atomic<int> initialPictures_{0};
  std::atomic<bool> inRead_{false};
  std::atomic<int> readStatus_{0};  // 0 starting, 1 running, -1 failed, -2 finished
  std::atomic<bool> closed_{false};

  TPacketQueue audioq_, videoq_, subtitleq_;

  // Picture queue and the video clocks: guarded by pictqMutex_.
  std::mutex pictqMutex_;
  std::condition_variable pictqCond_;
  TPicture pictq_[kPictureSlots];
  int pictqRindex_ = 0, pictqWindex_ = 0, pictqSize_ = 0;
  int shownSlot_ = -1;   // the slot whose picture the texture shows last
  FramePtr shownFrame_;  // a reference to the picture last shown
  double shownPts_ = 0.0;
  TPicture shownGeometry_;                // its size and shape (no frame), for drawing it again
  int allocSlot_ = 0;                     // the slot the play thread is to allocate
  std::unique_ptr<TScaler> frameScaler_;  // CurrentFrame's
  double frameTimer_ = 0.0;
  double frameLastPts_ = NAN;
  double frameLastDelay_ = 0.0;
  double videoClock_ = 0.0;
  double videoCurrentPts_ = 0.0;
  double videoCurrentPtsDrift_ = 0.0;
  std::int64_t videoCurrentPos_ = -1;
  bool firstPictureShown_ = false;
  double skipFrames_ = 1.0;       // also read by the video thread under the lock
  double skipFramesIndex_ = 0.0;  // video thread
  std::int64_t dropped_ = 0;
  double lastAvDiff_ = 0.0;
  bool hasAvDiff_ = false;
  // Presentation-time fault counters (video thread).
  std::int64_t faultyPts_ = 0, faultyDts_ = 0, lastPtsForFault_ = INT64_MIN,
               lastDtsForFault_ = INT64_MIN;
  std::atomic<bool> refreshPending_{false};
  std::unique_ptr<TScaler> hookToRgb_, hookFromRgb_;  // video thread

  // Subtitle queue: guarded by subpqMutex_.
  std::mutex subpqMutex_;
  std::condition_variable subpqCond_;
  TSubtitle subpq_[kSubtitleSlots];
  int subpqRindex_ = 0, subpqWindex_ = 0, subpqSize_ = 0;
  bool subtitleStreamChanged_ = false;

  // Sound. The decoding state belongs to the audio callback; what other threads read
  // (the clock, the buffer's fill, the sample ring) is guarded by audioMutex_.
  SDL_AudioDeviceID audioDevice_ = 0;
  int audioChannels_ = 2, audioRate_ = 44100, audioHwBufSize_ = 0;
  SwrContextPtr swr_;
  AVSampleFormat swrFormat_ = AV_SAMPLE_FMT_NONE;
  AVChannelLayout swrLayout_{};
  int swrRate_ = 0;
  std::vector<std::uint8_t> audioBuffer_;  // converted samples, 16-bit interleaved
  PacketPtr audioPkt_;
  bool audioPktPending_ = false;
  FramePtr audioFrame_;
  std::mutex audioMutex_;
  double audioClock_ = 0.0;
  int audioBufSize_ = 0, audioBufIndex_ = 0;
  bool audioSilence_ = false;  // the buffer holds silence, not decoded samples
  std::int64_t audioCallbackTime_ = 0;
  std::vector<std::int16_t> sampleArray_;
  int sampleArrayIndex_ = 0;
  int lastIStart_ = 0;
  std::atomic<bool> showAudio_{false};

  // Threads.
  std::thread readThread_, videoThread_, subtitleThread_, refreshThread_;
  std::mutex closeMutex_;   // serialises Close
  std::mutex readerMutex_;  // guards the two flags below
  bool readerDone_ = false, readerAbandoned_ = false;
};

}  // namespace qv
