// One conversion job: its inputs and outputs, the pending option state that applies to the
// next file or stream created, the option holders of the generic path, and the run state.
// Several jobs may exist and run at once; all state lives in the job.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FFmpegException.h"
#include "InputStream.h"
#include "OutputStream.h"
#include "ProgressInfo.h"
#include "ThreadPriority.h"
#include "engine/chain/FrameChain.h"
#include "engine/chain/Preview.h"
#include "engine/options/OptionHolders.h"
#include "engine/options/OptionRow.h"
#include "engine/options/PendingOptions.h"
#include "runtime/LibraryPtr.h"
#include "runtime/ManualResetEvent.h"

namespace qv {

class TCustomFFmpeg;
class TFFmpegThread;  // the run-control worker thread
struct TRunPlan;
struct TEncoderAdapter;

using TProgressEvent = std::function<void(TCustomFFmpeg* sender, const TProgressInfo& info)>;
using TTerminateEvent = std::function<void(TCustomFFmpeg* sender)>;

struct TStreamMap {
  int FileIndex = 0, StreamIndex = 0, SyncFileIndex = 0, SyncStreamIndex = 0;
};
struct TMetaDataMap {
  int OutFile = 0, InFile = 0;
};

// A file on disk (device and inode); zero for a name that is not a file there.
struct TFileId {
  unsigned long long Device = 0, Inode = 0;
  bool Known() const { return Device != 0 || Inode != 0; }
  bool operator==(const TFileId&) const = default;
};
TFileId FileIdOf(const std::string& fileName);

// One output slot. In join mode several slots share the first slot's context.
struct TOutputSlot {
  FormatContextPtr Owned;  // null for a slot sharing another slot's context
  AVFormatContext* Context = nullptr;
  std::string FileName;  // as given to OpenOutputFile, for the empty-file check
  // The file is opened (created or truncated) only when the run starts, so that a task that
  // never runs leaves nothing on disk.
  std::string LibraryName;
  bool NeedsFile = false;       // the muxer writes a file of its own
  bool Opened = false;          // this job opened it for writing
  bool Created = false;         // it did not exist before
  bool RemoveAfterRun = false;  // the run failed having written nothing into a file it created
};

// Where a run is; the stages follow one another in this order.
enum TRunStage { rsIdle, rsSetup, rsLoop, rsDrain, rsTrailer, rsEnded };

class TCustomFFmpeg {
 public:
  static constexpr int kMaxFilesLimit = 512;

  // Throws FFmpegException unless MaxFiles lies in 1..512.
  explicit TCustomFFmpeg(int maxFiles);
  virtual ~TCustomFFmpeg();
  TCustomFFmpeg(const TCustomFFmpeg&) = delete;
  TCustomFFmpeg& operator=(const TCustomFFmpeg&) = delete;

  // --- life cycle ---
  // Only with the media libraries loaded: releases the job, writes the defaults, clears the
  // run flags and creates the option holders.
  void ResetOptions();
  // Frees everything the job opened (see the .cpp for the order); deletes an output file
  // that stayed empty.
  void ReleaseJob();
  void SetDefaults();
  void SetVerbose(int level) { pending_.Verbose = level; }

  // Refuses a running or terminated job (returns null, changes nothing). Without outputs or
  // inputs the job ends at once with ErrorOccurred and its termination. Not threaded, the
  // run happens in the caller's thread and null is returned; threaded, a suspended worker
  // from CreateWorkerThread is returned (the caller resumes it; it lives until its run ends).
  TFFmpegThread* Start(bool threaded, TThreadPriority priority = tpNormal);

  // --- run control (RunControl.cpp) ---
  // Sets StopRequested. With a worker: resumes it when suspended and, with Wait, waits for
  // its run to end; on the main thread the wait keeps running pending main-thread work.
  void Stop(bool wait = false);
  // Running: Stop(Wait). Never ran and not terminated: the termination is delivered once,
  // from a termination thread; with Wait, waits for it (on the main thread serving it, as the
  // termination may log or notify through it).
  void Terminate(bool wait);
  // Suspends a worker at its run's next pause point; resumes a suspended one.
  void Pause();
  void Resume();
  // The run's safe point, reached holding no lock: between packets, before each encoded
  // frame, before the headers, before each packet written (draining included) and before the
  // trailers, so that a paused run writes nothing. Waits while the job is paused; returns
  // whether a stop was requested (the writing stages go on after a stop).
  bool PausePoint();
  // Stop(true), then waits until no worker and no termination thread runs this job. Every
  // destructor of a job class calls it first, before its own parts go.
  void WaitForRunEnd();
  // The body of a run; each stage is guarded on its own and the termination always comes.
  void Execute();

  // --- files and streams (InputFiles.cpp, OutputFiles.cpp, NewStreams.cpp) ---
  // Opens an input with the pending input settings; False with LastError for an ordinary
  // failure, FFmpegException for the others.
  bool OpenInputFile(const std::string& fileName);
  // Creates an output with its streams and checks that its file can be written; the number
  // of output slots in use, or -1 with LastError. The file itself is opened when the run
  // starts. A name that is one of the job's inputs (also through a link) is refused. Join:
  // one output for all inputs opened so far.
  int OpenOutputFile(const std::string& fileName, bool join);
  const AVFormatContext* InputFile(int index) const { return inputFiles_[index].get(); }
  const AVFormatContext* OutputFile(int index) const { return outputFiles_[index].Context; }
  const std::vector<std::unique_ptr<TInputStream>>& InputStreams() const { return inputStreams_; }
  const std::vector<std::unique_ptr<TOutputStream>>& OutputStreams() const {
    return outputStreams_;
  }
  // The bitstream filters handed to one stream of an output file.
  const std::vector<const AVBitStreamFilter*>& BitstreamFilters(int file, int stream) const;

  // --- options ---
  // Runs the handler of Name, or the generic path for a name not in the table. Handler
  // failures throw FFmpegException.
  void ParseOption(const std::string& name, const std::string& value);
  // The option table ParseOption looks names up in, and the row of a name (compared
  // exactly) or null (OptionTable.cpp).
  static const std::vector<TOptionRow>& OptionTable();
  static const TOptionRow* FindOption(const std::string& name);
  // The generic path; never throws.
  bool SetOptionDefault(const std::string& name, const std::string& value);
  bool SetOptionDefault(const std::string& name, int value);
  // Kind: "apre", "vpre", "spre" or "fpre".
  void ApplyPreset(const std::string& kind, const std::string& name);

  // Typed setters (the handlers of the option table; the component calls them directly).
  void SetFormat(const std::string& name);
  void SetVideoCodec(const std::string& name);  // "copy" selects stream copy
  void SetAudioCodec(const std::string& name);
  void SetSubtitleCodec(const std::string& name);
  void SetFrameSize(const std::string& text);
  void SetFrameSize(int width, int height);
  void SetFrameRate(const std::string& text);
  void SetFrameAspectRatio(const std::string& text);
  void SetCropTop(int band);
  void SetCropBottom(int band);
  void SetCropLeft(int band);
  void SetCropRight(int band);
  void SetVideoTag(const std::string& tag);
  void SetAudioTag(const std::string& tag);
  void SetSubtitleTag(const std::string& tag);
  void SetVideoFilters(const std::string& filters);
  void SetAudioChannels(int channels);
  void SetAudioSampleRate(int rate);
  void SetAudioVolume(int volume) { pending_.AudioVolume = volume; }
  void SetVideoSyncMethod(int method) { pending_.VideoSyncMethod = method; }
  void SetAudioSyncMethod(int method) { pending_.AudioSyncMethod = method; }
  void SetInputSync(bool on) { pending_.InputSync = on; }
  void SetCopyTs(bool on) { pending_.CopyTs = on; }
  void SetMuxMaxDelay(float seconds) { pending_.MuxMaxDelay = seconds; }
  void SetMuxPreload(float seconds) { pending_.MuxPreload = seconds; }
  void SetStartTime(std::int64_t us) { pending_.StartTime = us; }
  void SetRecordingTime(std::int64_t us);
  void SetProgramId(int id) { pending_.ProgramId = id; }
  void SetRecordTimestamp(std::int64_t secondsSince1970) {
    pending_.RecordTimestamp = secondsSince1970;
  }
  void AddMetadata(const std::string& key, const std::string& value);
  void SetVideoLanguage(const std::string& lang) { pending_.VideoLanguage = lang; }
  void SetAudioLanguage(const std::string& lang) { pending_.AudioLanguage = lang; }
  void SetSubtitleLanguage(const std::string& lang) { pending_.SubtitleLanguage = lang; }
  void SetVideoDisable(bool on) { pending_.VideoDisable = on; }
  void SetAudioDisable(bool on) { pending_.AudioDisable = on; }
  void SetSubtitleDisable(bool on) { pending_.SubtitleDisable = on; }
  // Target presets ("vcd", "svcd", "dvd", "dv", "dv50") with a norm "pal", "ntsc", "film"
  // or anything else for detection from the pending frame rate and the inputs' video, and
  // the norm to fall back on (Target.cpp).
  void SetTarget(const std::string& type, const std::string& norm, const std::string& fallbackNorm);

  // --- state ---
  int MaxFiles() const { return maxFiles_; }
  int InputCount() const { return inputCount_; }
  int OutputCount() const { return outputCount_; }
  const TPendingOptions& Pending() const { return pending_; }
  const TOptionHolders* Holders() const { return holders_.get(); }
  const std::vector<TStreamMap>& StreamMaps() const { return streamMaps_; }
  const std::vector<TMetaDataMap>& MetaDataMaps() const { return metaDataMaps_; }
  const std::array<int, kMaxStreams>& StreamIdMap() const { return streamIdMap_; }
  double InputTsScale(int file, int stream) const {
    return inputTsScale_[file * kMaxStreams + stream];
  }
  // Bitstream filters waiting for the next video, audio and subtitle stream.
  const std::vector<const AVBitStreamFilter*>& PendingBitstreamFilters(TFrameKind kind) const;
  // Frame-hook library specifications added with "vhook", in order.
  const std::vector<std::string>& FrameHookSpecs() const { return frameHookSpecs_; }

  bool Running() const { return running_; }
  // The stage of the current or last run (rsIdle before the first).
  TRunStage RunStage() const { return runStage_; }
  bool StopRequested() const { return stopRequested_; }
  bool Finished() const { return finished_; }
  bool Terminated() const { return terminated_; }
  bool ErrorOccurred() const { return errorOccurred_; }
  std::string ErrorMessage() const;
  // What the last run met that the user should know although it finished (an input that
  // ended early or held damaged data); empty when nothing.
  std::string WarningMessage() const;
  bool JoinMode() const { return joinMode_; }
  const std::string& LastError() const { return lastError_; }
  // Each option ParseOption's generic path refused (an unknown name, a value the holder
  // would not take), in the library's words. A caller that must not run with an option
  // dropped (the command line) checks it; the job itself goes on without them.
  const std::vector<std::string>& RefusedOptions() const { return refusedOptions_; }
  std::int64_t TotalDuration() const { return totalDuration_; }

  // Microseconds between progress reports, and between two preview pictures.
  std::int64_t ProgressInterval = 500000;
  std::int64_t PreviewInterval = 100000;
  // Threads each codec of the run may use where nothing else set a count; 0: the library's
  // choice (one per core). Set before the run starts.
  int CodecThreads = 0;

  TProgressEvent DoProgress;
  TPreviewBitmapEvent DoPreviewBitmap;
  TCustomHookEvent DoCustomHook;
  TTerminateEvent DoTerminate;
  // Set before the run starts: the name its library lines carry ("task 1"); empty: none.
  void SetLogLabel(std::string label) { logLabel_ = std::move(label); }

  // --- frame chain and previews (FrameChainJob.cpp) ---
  // Bit 0: preview window; bit 1: preview-bitmap callback. Clearing bit 0 closes the window.
  std::uint8_t PreviewFlags() const { return previewer_.Flags(); }
  void SetPreviewFlags(std::uint8_t flags) { previewer_.SetFlags(flags); }
  // How the job makes its preview window (on the first preview with bit 0 set).
  void SetPreviewWindowFactory(TPreviewWindowFactory factory) {
    previewer_.SetWindowFactory(std::move(factory));
  }
  int FrameCounter() const { return frameChain_.FrameCounter; }
  // The loop hands every decoded video picture here first (Pts: the input stream's, in
  // microseconds) and uses the result for every output of that stream (FrameChain.h).
  AVFrame* EnterFrameChain(AVFrame* decoded, std::int64_t pts);
  // After a picture was encoded (and for raw-picture outputs before writing), when
  // PreviewFlags() is not 0; Pts in microseconds.
  void PreviewPicture(const AVFrame* picture, std::int64_t pts);
  // Run start, for a video output stream that copies: raises the incompatibility message.
  void CheckVideoStreamCopy() const;

  // Codec contexts this job opened; freed after the run under the codec lock.
  std::vector<CodecContextPtr> OpenEncoders;
  std::vector<CodecContextPtr> OpenDecoders;

 protected:
  // The run-control worker for a threaded start: created suspended, runs Execute.
  virtual std::shared_ptr<TFFmpegThread> CreateWorkerThread(TThreadPriority priority);
  // The transcoding loop stage of Execute.
  virtual void TranscodeLoop();
  // Called on the converting thread as a run enters each stage.
  virtual void EnterStage(TRunStage stage) { runStage_ = stage; }
  // Adds a stream of that type to the last output file.
  virtual void NewOutputStream(AVMediaType type);

  // Stage failures of a run and a refused start.
  void RecordRunError(const std::string& message);
  void RecordRunWarning(const std::string& message);
  void TerminationStep();
  bool LibrariesLoaded() const;
  // Throws FFmpegException when the media libraries are not loaded.
  void RequireLibraries() const;

  TPendingOptions pending_;
  std::unique_ptr<TOptionHolders> holders_;

  // Tables sized at construction.
  std::vector<InputContextPtr> inputFiles_;
  std::vector<TFileId> inputIds_;  // what no output of the job may write over
  std::vector<std::int64_t> inputTsOffset_;
  std::vector<double> inputTsScale_;         // MaxFiles x kMaxStreams
  std::vector<const AVCodec*> inputCodecs_;  // MaxFiles x kMaxStreams
  int inputCodecCount_ = 0;
  std::vector<TOutputSlot> outputFiles_;
  std::vector<const AVCodec*> outputCodecs_;  // MaxFiles x kMaxStreams
  int outputCodecCount_ = 0;
  std::vector<TStreamMap> streamMaps_;      // up to MaxFiles x kMaxStreams
  std::vector<TMetaDataMap> metaDataMaps_;  // up to MaxFiles
  std::array<int, kMaxStreams> streamIdMap_{};
  // Per output stream (file x kMaxStreams + stream) that has a chain; few have one.
  std::map<int, std::vector<const AVBitStreamFilter*>> bitstreamFilters_;
  std::vector<const AVBitStreamFilter*> pendingBsf_[3];  // video, audio, subtitle
  int inputCount_ = 0;
  int outputCount_ = 0;
  std::vector<std::unique_ptr<TInputStream>> inputStreams_;    // all inputs, file order
  std::vector<std::unique_ptr<TOutputStream>> outputStreams_;  // all outputs, file order

  // Working data of a run.
  std::vector<std::uint8_t> audioBuffer1_, audioBuffer2_, decodeBuffer_, encodedFrameBuffer_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> vstatsFile_{nullptr, &std::fclose};
  std::vector<std::string> frameHookSpecs_;
  TFrameChainState frameChain_;
  TPreviewer previewer_;

  std::atomic<bool> running_{false}, stopRequested_{false}, finished_{false}, terminated_{false};
  std::atomic<bool> errorOccurred_{false};
  std::atomic<TRunStage> runStage_{rsIdle};
  bool joinMode_ = false;
  std::string lastError_;
  std::vector<std::string> refusedOptions_;
  std::string lastRefusal_;  // why the last generic set failed
  std::int64_t totalDuration_ = -1;
  std::string logLabel_;

 private:
  // The option table's rows, by the part each file holds (OptionsGeneral.cpp, OptionsVideo.cpp,
  // OptionsAudio.cpp): do-nothing, refusing and general options; video; audio, subtitle and
  // bitstream filters. Rows that do more than store a value run the handlers below.
  static std::vector<TOptionRow> GeneralOptions();
  static std::vector<TOptionRow> VideoOptions();
  static std::vector<TOptionRow> AudioSubtitleOptions();
  void SetBitrateOption(const std::string& name, const std::string& value, THolderType holder);
  void SetCropBand(int band, int* store, int* dimension, bool vertical);
  void SetCodecName(const std::string& name, std::string* codec, bool* streamCopy);
  void AddBitstreamFilter(const std::string& option, const std::string& value);
  void AddStreamMap(const std::string& value);
  void AddMetaDataMap(const std::string& value);
  void SetInputTsScale(const std::string& value);
  void SetStreamId(const std::string& option, const std::string& value);
  void SetMatrix(const std::string& value, std::optional<TQuantMatrix>* matrix);
  void SetPixelFormat(const std::string& value);
  void SetSampleFormat(const std::string& value);
  void SetTargetOption(const std::string& value);
  void SetVStatsDefaultName();
  void NewStreamOption(AVMediaType type);
  TPendingEncoders PendingEncoderNames(const std::string& hint) const;
  bool SetOptionDefaultFor(const std::string& name, const std::string& value,
                           const std::string& encoderHint);

  // What a run gets of the job (RunPlan.cpp).
  TRunPlan RunPlan();

  // Stream setup (CodecLookup.cpp, InputFiles.cpp, NewStreams.cpp, VideoStream.cpp,
  // AudioStream.cpp).
  const AVCodec* FindCodec(const std::string& name, AVMediaType type, bool encoder, int strict);
  const AVCodec* FindDecoderForInput(const std::string& name, AVMediaType type, THolderType holder);
  // Discards every stream but those of program Id; false when the file has no such program.
  static bool SelectProgram(AVFormatContext* ic, int id);
  void ReadInputStreams(AVFormatContext* ic, int fileIndex);
  // A copy of an input's attached picture (the cover art), paired with it at run start.
  void NewCoverStream(AVFormatContext* oc, int fileIndex);
  TOutputStream& NewStreamRecord(AVFormatContext* oc, int fileIndex, AVMediaType type,
                                 TFrameKind kind);
  // The encoder by name (stored in the output codecs), else the format's guess; *id the codec.
  // With Adapter given, an encoder adapter (EncoderAdapter.h) may answer the name, its library
  // loaded: null with *Adapter set.
  const AVCodec* OutputCodec(const AVFormatContext* oc, const std::string& name, AVMediaType type,
                             THolderType holder, AVCodecID* id,
                             const TEncoderAdapter** adapter = nullptr);
  void NewVideoStream(AVFormatContext* oc, int fileIndex);
  void NewAudioStream(AVFormatContext* oc, int fileIndex);
  void NewSubtitleStream(AVFormatContext* oc, int fileIndex);
  void DropOutputStreams(int fileIndex);
  // Empty when the file may be written; else why not (it is one of the inputs).
  std::string InputClash(const std::string& fileName) const;
  // Run start: opens the file of an output slot for writing; False with lastError_.
  bool OpenOutputIO(int fileIndex);

  int maxFiles_;
  // Run control. runMutex_ guards worker_, terminating_ and the decisions of Start and
  // Terminate, so that a job is either run or terminated without running, never both.
  mutable std::mutex runMutex_;
  std::shared_ptr<TFFmpegThread> worker_;
  bool terminating_ = false;                 // the termination step is claimed
  std::atomic<bool> pauseRequested_{false};  // set by Pause, so PausePoint needs no lock otherwise
  // Signalled while no worker thread / no termination thread runs this job.
  std::shared_ptr<TManualResetEvent> threadDone_ = std::make_shared<TManualResetEvent>(true);
  std::shared_ptr<TManualResetEvent> terminateDone_ = std::make_shared<TManualResetEvent>(true);
  mutable std::mutex
      errorMutex_;  // guards errorMessage_ and warningMessage_ (read by other threads)
  std::string errorMessage_;
  std::string warningMessage_;
};

}  // namespace qv
