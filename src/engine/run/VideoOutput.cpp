// Video output: the constant and variable frame-rate duplicate and drop rules, cropping and
// scaling, and handing pictures to the encoder.
#include "VideoOutput.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/job/CustomFFmpeg.h"
#include "runtime/FFmpegLogger.h"

namespace qv {

TVideoOut::TVideoOut(TCustomFFmpeg& job, const TPendingOptions& options, int scalerFlags,
                     const TRunTables& tables, TMuxer& muxer, TRunProgress& progress)
    : job_(job),
      p_(options),
      scalerFlags_(scalerFlags),
      tables_(tables),
      muxer_(muxer),
      progress_(progress) {}

void TVideoOut::Start() {
  encoderFrames_.clear();
  encoderFrames_.resize(tables_.Outputs.size());
}

void TVideoOut::Flush(TOutputRun& o) {
  Picture(o, tables_.Inputs[o.Source], nullptr);
  muxer_.SendFrame(o, nullptr);
}

void TVideoOut::Picture(TOutputRun& o, const TInputRun& in, AVFrame* picture) {
  TVideoStreamChain& chain = o.Out->Video;
  if (picture == nullptr) {
    // The end of the stream: what the filter graph still holds.
    if (!chain.UseFilterGraph) return;
    PushFilterGraph(chain.Filters, nullptr, in.In->NextPts);
    while (AVFrame* filtered = PullFilterGraph(chain.Filters))
      Output(o, in, filtered, true, FilteredTime(o, in, filtered));
    return;
  }
  const TPictureSource source{&job_, in.In->FileIndex, in.In->StreamIndex};
  if (!chain.UseFilterGraph) {
    Output(o, in, picture, false, tables_.Inputs[o.SyncSource].In->Pts);
    return;
  }
  AVFrame* checked = CropAndScale(chain, picture, source, scalerFlags_, p_.ExitOnError);
  if (checked == nullptr) return;
  if (!PushFilterGraph(chain.Filters, checked, in.In->Pts)) {
    if (p_.ExitOnError) throw FFmpegException("Error while filtering the picture");
    GetLogger().Log(&job_, llError, "Error while filtering the picture");
    return;
  }
  while (AVFrame* filtered = PullFilterGraph(chain.Filters)) {
    // The filter's pixel shape, when it sets one, is the encoder's.
    if (filtered->sample_aspect_ratio.num != 0)
      o.Encoder->sample_aspect_ratio = filtered->sample_aspect_ratio;
    Output(o, in, filtered, true, FilteredTime(o, in, filtered));
  }
}

std::int64_t TVideoOut::FilteredTime(const TOutputRun& o, const TInputRun& in,
                                     const AVFrame* filtered) const {
  // The graph's own time: filters change timing (setpts), hold pictures back (reverse,
  // yadif) or add some (tpad), so the decoder's clock says nothing about this picture. A
  // separate sync input keeps its distance from the source.
  const std::int64_t syncPts = tables_.Inputs[o.SyncSource].In->Pts;
  if (filtered->pts == AV_NOPTS_VALUE) return syncPts;
  return filtered->pts + (syncPts - in.In->Pts);
}

void TVideoOut::Output(TOutputRun& o, const TInputRun& in, AVFrame* picture, bool scaled,
                       std::int64_t pts) {
  AVCodecContext* enc = o.Encoder;
  TOutputStream& out = *o.Out;
  // How far the picture lies from where the stream stands, in encoder ticks.
  int nb = 1;
  const double sync = static_cast<double>(pts - p_.StartTime) / 1000000.0 / av_q2d(enc->time_base);
  const double delta = sync - static_cast<double>(out.SyncPosition);
  // Sync: drop a picture that comes too early, repeat one that comes late.
  if (p_.VideoSyncMethod != 0) {
    const bool variable =
        p_.VideoSyncMethod == 2 ||
        (p_.VideoSyncMethod < 0 && (o.Context->oformat->flags & AVFMT_VARIABLE_FPS) != 0);
    if (delta < -1.1) {
      nb = 0;
    } else if (variable) {
      if (delta <= -0.6)
        nb = 0;
      else if (delta > 0.6)
        out.SyncPosition = std::llround(sync);
    } else if (delta > 1.1) {
      nb = static_cast<int>(std::min<double>(std::round(delta), INT_MAX));
    }
    if (nb == 0) {
      progress_.NoteDropped();
      if (p_.Verbose > 2) GetLogger().Log(&job_, llVerbose, "*** drop!");
    } else if (nb > 1) {
      progress_.NoteDuplicated(nb - 1);
      if (p_.Verbose > 2) GetLogger().Log(&job_, llVerbose, "*** %d dup!", nb - 1);
    }
  } else {
    out.SyncPosition = std::llround(sync);
  }
  // No more pictures than the frame limit allows.
  nb = std::min(nb, (out.SinglePicture ? 1 : p_.MaxFrames[fkVideo]) - out.FrameNumber);
  if (nb <= 0) return;
  // Crop and scale, unless the filter graph did it.
  AVFrame* final = picture;
  if (!scaled) {
    final = CropAndScale(out.Video, picture, {&job_, in.In->FileIndex, in.In->StreamIndex},
                         scalerFlags_, p_.ExitOnError);
    if (final == nullptr) return;
  }
  // The encoder takes a reference; the same picture serves every copy.
  FramePtr& encoderFrame = encoderFrames_[o.Index];
  if (!encoderFrame) encoderFrame.reset(lib::av_frame_alloc());
  if (!encoderFrame) throw FFmpegException("Out of memory");
  AVFrame* frame = encoderFrame.get();
  for (int i = 0; i < nb && !job_.PausePoint(); ++i) {  // a pause point before each encoded frame
    if (lib::av_frame_ref(frame, final) < 0) throw FFmpegException("Out of memory");
    frame->interlaced_frame = picture->interlaced_frame;
    if ((enc->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME)) != 0)
      frame->top_field_first = p_.TopFieldFirst != -1 ? p_.TopFieldFirst : picture->top_field_first;
    frame->quality = static_cast<int>(std::lround(out.SameQuality ? in.Quality : out.Quality));
    // The motion-estimation threshold is gone from the library: the type is always reset.
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    frame->pts = out.SyncPosition++;
    frame->sample_aspect_ratio = enc->sample_aspect_ratio;
    // Counted first: the statistics of the packet this picture gives carry its number.
    ++out.FrameNumber;
    muxer_.SendFrame(o, frame);
    lib::av_frame_unref(frame);
    if (job_.PreviewFlags() != 0) job_.PreviewPicture(final, pts);
  }
}

}  // namespace qv
