#include "CustomFFmpeg.h"

#include <filesystem>
#include <system_error>

#include "runtime/FFmpegLoader.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/LibraryIO.h"

namespace qv {
namespace {

void ReleaseBuffer(std::vector<std::uint8_t>& buffer) { std::vector<std::uint8_t>().swap(buffer); }

// Runs one stage of a run; an exception is recorded and the next stage still runs.
template <typename Stage>
void Guarded(TCustomFFmpeg* job, void (TCustomFFmpeg::*record)(const std::string&), Stage stage) {
  try {
    stage();
  } catch (const std::exception& e) {
    (job->*record)(e.what());
  } catch (...) {
    (job->*record)("Unknown exception");
  }
}

}  // namespace

TCustomFFmpeg::TCustomFFmpeg(int maxFiles) : maxFiles_(maxFiles) {
  if (maxFiles < 1 || maxFiles > kMaxFilesLimit)
    throw FFmpegException(Format("MaxFiles must lie in 1..%d, not %d", kMaxFilesLimit, maxFiles));
  inputFiles_.resize(maxFiles);
  inputIds_.resize(maxFiles);
  inputTsOffset_.assign(maxFiles, 0);
  inputTsScale_.assign(static_cast<std::size_t>(maxFiles) * kMaxStreams, 0.0);
  inputCodecs_.assign(static_cast<std::size_t>(maxFiles) * kMaxStreams, nullptr);
  outputFiles_.resize(maxFiles);
  outputCodecs_.assign(static_cast<std::size_t>(maxFiles) * kMaxStreams, nullptr);
  SetDefaults();
}

TCustomFFmpeg::~TCustomFFmpeg() {
  WaitForRunEnd();
  ReleaseJob();
  OpenEncoders.clear();
  OpenDecoders.clear();
}

const std::vector<const AVBitStreamFilter*>& TCustomFFmpeg::BitstreamFilters(int file,
                                                                             int stream) const {
  static const std::vector<const AVBitStreamFilter*> none;
  const auto it = bitstreamFilters_.find(file * kMaxStreams + stream);
  return it == bitstreamFilters_.end() ? none : it->second;
}

bool TCustomFFmpeg::LibrariesLoaded() const {
  return LibraryLoader().KindsLoaded(EncoderLibraries);
}

void TCustomFFmpeg::RequireLibraries() const {
  if (!LibrariesLoaded()) throw FFmpegException("The media libraries are not loaded");
}

void TCustomFFmpeg::ResetOptions() {
  if (!LibrariesLoaded()) return;
  ReleaseJob();
  SetDefaults();
  joinMode_ = false;
  running_ = false;
  stopRequested_ = false;
  finished_ = false;
  terminated_ = false;
  {
    std::lock_guard lock(runMutex_);
    terminating_ = false;
  }
  totalDuration_ = -1;
  holders_ = std::make_unique<TOptionHolders>(pending_.ScalerFlags);
}

void TCustomFFmpeg::ReleaseJob() {
  if (!LibrariesLoaded()) return;
  holders_.reset();
  ReleaseBuffer(audioBuffer1_);
  ReleaseBuffer(audioBuffer2_);
  ReleaseBuffer(decodeBuffer_);

  // The stream records point into the contexts freed below.
  outputStreams_.clear();
  inputStreams_.clear();

  // In join mode the later slots share the first slot's context.
  const int owners = joinMode_ ? std::min(outputCount_, 1) : outputCount_;
  for (int i = 0; i < outputCount_; ++i) {
    TOutputSlot& slot = outputFiles_[i];
    if (i < owners && slot.Context != nullptr) {
      AVFormatContext* ctx = slot.Context;
      if (ctx->oformat != nullptr && (ctx->oformat->flags & AVFMT_NOFILE) == 0 &&
          ctx->pb != nullptr)
        LibraryCloseIO(&ctx->pb);
      slot.Owned.reset();
      // Only a file this job opened: one it never got to is someone else's.
      std::error_code ec;
      if (slot.Opened && std::filesystem::is_regular_file(slot.FileName, ec) &&
          (slot.RemoveAfterRun || (std::filesystem::file_size(slot.FileName, ec) == 0 && !ec)))
        std::filesystem::remove(slot.FileName, ec);
    }
    slot = TOutputSlot{};
  }
  outputCount_ = 0;
  for (int i = 0; i < inputCount_; ++i) {
    inputFiles_[i].reset();
    inputIds_[i] = TFileId{};
  }
  inputCount_ = 0;

  pending_.IntraMatrix.reset();
  pending_.InterMatrix.reset();
  pending_.RcOverride.reset();
  vstatsFile_.reset();
  pending_.VStatsFileName.clear();
  pending_.AudioCodecName.clear();
  pending_.VideoCodecName.clear();
  pending_.SubtitleCodecName.clear();
  pending_.VideoStandard.clear();
  pending_.AudioLanguage.clear();
  pending_.VideoLanguage.clear();
  pending_.SubtitleLanguage.clear();
  pending_.SubtitleCodecTag = 0;
  ReleaseBuffer(encodedFrameBuffer_);
  frameHookSpecs_.clear();
  // Each hook's Release in order, the hook picture, the hook bitmap; then the preview bitmap
  // and window. The filter graphs belong to the output streams.
  ResetFrameChain(frameChain_);
  previewer_.Reset();
}

void TCustomFFmpeg::SetDefaults() {
  pending_ = TPendingOptions{};
  inputCodecCount_ = 0;
  outputCodecCount_ = 0;
  streamMaps_.clear();
  metaDataMaps_.clear();
  streamIdMap_.fill(0);
  for (auto& chain : pendingBsf_) chain.clear();
  bitstreamFilters_.clear();
  std::fill(inputTsScale_.begin(), inputTsScale_.end(), 0.0);
  std::fill(inputTsOffset_.begin(), inputTsOffset_.end(), 0);
  // The encoded-frame buffer stays empty: the frame API hands out packets of its own, and
  // 256 KiB held by every waiting task of a long list added up.
  errorOccurred_ = false;
}

TFFmpegThread* TCustomFFmpeg::Start(bool threaded, TThreadPriority priority) {
  std::unique_lock lock(runMutex_);
  // A job claimed by Terminate is not started any more.
  if (running_ || terminated_ || terminating_) return nullptr;
  const char* refusal = outputCount_ == 0  ? "At least one output file must be specified"
                        : inputCount_ == 0 ? "At least one input file must be specified"
                                           : nullptr;
  if (refusal != nullptr) {
    terminating_ = true;
    lock.unlock();
    ReleaseJob();
    RecordRunError(refusal);
    TerminationStep();
    return nullptr;
  }
  std::shared_ptr<TFFmpegThread> worker = threaded ? CreateWorkerThread(priority) : nullptr;
  running_ = true;
  stopRequested_ = false;
  finished_ = false;
  terminated_ = false;
  if (threaded) {
    worker_ = worker;
    return worker.get();
  }
  lock.unlock();
  Execute();
  return nullptr;
}

void TCustomFFmpeg::Execute() {
  // The library's lines of this run name its task (the caller's thread gets its label back).
  struct TLabelScope {
    std::string Saved = ThreadLogLabel();
    explicit TLabelScope(const std::string& label) { SetThreadLogLabel(label); }
    ~TLabelScope() { SetThreadLogLabel(Saved); }
  } label(logLabel_);
  auto record = &TCustomFFmpeg::RecordRunError;
  finished_ = false;
  {
    std::lock_guard lock(errorMutex_);
    warningMessage_.clear();
  }
  Guarded(this, record, [this] { TranscodeLoop(); });
  Guarded(this, record, [this] {
    for (CodecContextPtr& ctx : OpenEncoders) {
      if (ctx) lib::av_freep(&ctx->stats_out);
      ctx.reset();
    }
    OpenEncoders.clear();
    for (CodecContextPtr& ctx : OpenDecoders) ctx.reset();
    OpenDecoders.clear();
  });
  Guarded(this, record, [this] { ReleaseJob(); });
  Guarded(this, record, [this] { TerminationStep(); });
}

void TCustomFFmpeg::RecordRunError(const std::string& message) {
  GetLogger().Log(this, llQuiet, message);
  errorOccurred_ = true;
  std::lock_guard lock(errorMutex_);
  errorMessage_ = message;
}

std::string TCustomFFmpeg::ErrorMessage() const {
  std::lock_guard lock(errorMutex_);
  return errorMessage_;
}

void TCustomFFmpeg::RecordRunWarning(const std::string& message) {
  GetLogger().Log(this, llWarning, message);
  std::lock_guard lock(errorMutex_);
  warningMessage_ = message;
}

std::string TCustomFFmpeg::WarningMessage() const {
  std::lock_guard lock(errorMutex_);
  return warningMessage_;
}

void TCustomFFmpeg::TerminationStep() {
  {
    std::lock_guard lock(runMutex_);
    running_ = false;
    terminated_ = true;
    worker_.reset();  // the thread holds itself until it ends
  }
  if (DoTerminate) DoTerminate(this);
}

}  // namespace qv
