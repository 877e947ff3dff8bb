// Progress reports, the video statistics file and the final byte counts.
#include "Progress.h"

#include <cmath>

#include "engine/setup/RunPlan.h"
#include "runtime/FFmpegLogger.h"

namespace qv {
namespace {

// The argument is a squared error already divided by the peak energy (255 squared per sample), so
// 0.001 gives 30 dB; an error of zero gives an infinite figure.
double Psnr(double d) { return -10.0 * std::log10(d); }

}  // namespace

TRunProgress::TRunProgress(TCustomFFmpeg& job, const TRunPlan& plan, const TRunTables& tables)
    : job_(job), plan_(plan), p_(plan.Options), tables_(tables) {}

// Both clocks start together, so the first ReportWhenDue waits a whole interval and fps and speed
// count from here.
void TRunProgress::Start() {
  timerStart_ = lib::av_gettime();
  lastReport_ = timerStart_;
}

// av_gettime is in microseconds, so ProgressInterval is compared in that unit; lastReport_ moves
// only when a report is made, so reports come at most once per interval.
void TRunProgress::ReportWhenDue(int inputIndex) {
  const std::int64_t now = lib::av_gettime();
  if (now - lastReport_ > job_.ProgressInterval) {
    lastReport_ = now;
    Report(inputIndex, false);
  }
}

// Only the first slot's file is measured. avio_size fails on outputs that cannot report a size,
// such as pipes; the write position then stands in, and 0 when both fail.
std::int64_t TRunProgress::OutputSize() const {
  AVIOContext* pb = plan_.Slots[0].Context->pb;
  if (pb == nullptr) return 0;
  std::int64_t size = lib::avio_size(pb);
  if (size < 0) size = lib::avio_seek(pb, 0, SEEK_CUR);
  return size < 0 ? 0 : size;
}

// The video figures come from the first video stream that is not cover art; each later one adds
// only its q. While that stream has no frame the method returns before reporting anything, the
// final report included.
void TRunProgress::Report(int inputIndex, bool last) {
  // The size written and the video figures.
  const std::int64_t size = OutputSize();
  int frameNumber = -1, fps = -1;
  float quantizer = -1.0f;
  double t = 1e10;
  std::string text;
  text.reserve(1024);
  bool firstVideo = true;
  // The figures of each output stream.
  for (const TOutputRun& o : tables_.Outputs) {
    const bool encoding = o.Out->EncodingNeeded;
    // CodedQuality is in lambda units; dividing by FF_QP2LAMBDA gives the quantiser, and -1 marks
    // a copied stream.
    const float q = encoding ? static_cast<float>(o.Stats.CodedQuality) / FF_QP2LAMBDA : -1.0f;
    // Cover art is no video: a job of sound with a cover reports no frames.
    if (o.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !o.Out->CoverArt) {
      if (!firstVideo) {
        text += Format("q=%2.1f ", q);
      } else {
        frameNumber = o.Out->FrameNumber;
        if (frameNumber < 1) return;
        const double seconds = static_cast<double>(lib::av_gettime() - timerStart_) / 1000000.0;
        // Rounded to the nearest whole number: 250 frames after 10 s give 25; during the first
        // second the rate shows 0.
        fps = seconds > 1 ? static_cast<int>(frameNumber / seconds + 0.5) : 0;
        quantizer = q;
        text += Format("frame=%5d fps=%3d q=%3.1f ", frameNumber, fps, q);
        if (last) text += "L";
        if (p_.QpHistogram && encoding) {
          // Each report, not each picture, counts once into the bin of its rounded q when q lies
          // in 0 to 51; bins 0 to 31 then show as one hex digit each, floor(log2(count + 1)), so a
          // bin of 100 shows 6.
          const int qp = static_cast<int>(std::lround(q));
          if (qp >= 0 && qp < static_cast<int>(qpHistogram_.size())) ++qpHistogram_[qp];
          for (int j = 0; j < 32; ++j)
            text += Format("%X", static_cast<int>(std::log2(qpHistogram_[j] + 1)));
        }
        if (encoding && (o.Encoder->flags & AV_CODEC_FLAG_PSNR) != 0) {
          // One full luma plane at peak level; each chroma plane below takes a quarter of it. The
          // final report measures the accumulated errors against every frame, the others the last
          // frame's error against one.
          const double scaleBase =
              static_cast<double>(o.Encoder->width) * o.Encoder->height * 255.0 * 255.0;
          double errorSum = 0, scaleSum = 0;
          text += "PSNR=";
          for (int j = 0; j < 3; ++j) {
            const double error = last ? static_cast<double>(o.Stats.Error[j])
                                      : static_cast<double>(o.Stats.FrameError[j]);
            double scale = last ? scaleBase * frameNumber : scaleBase;
            if (j > 0) scale /= 4;
            errorSum += error;
            scaleSum += scale;
            text += Format("%c:%2.2f ", "YUV"[j], Psnr(error / scale));
          }
          // Summed errors over summed scales, so luma weighs twice as much as both chroma planes
          // together.
          text += Format("*:%2.2f ", Psnr(errorSum / scaleSum));
        }
        firstVideo = false;
      }
    }
    const double position = tables_.Position(o);
    // t ends as the smallest positive position of all output streams, the one furthest behind.
    if (position > 0 && position < t) t = position;
  }
  // No stream has written anything yet: the time is the smallest, not the starting value.
  if (t >= 1e10 || t < 0.01) t = 0.01;
  // Size, time and bitrate.
  if (job_.DoProgress || p_.Verbose > 0 || last) {
    // Bytes to kbit/s: 1,250,000 bytes at t = 10 s give 1000.
    const float bitRate = static_cast<float>(size * 8 / t / 1000);
    text += Format("size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s", size / 1024.0, t, bitRate);
    if (dupFrames_ != 0 || dropFrames_ != 0)
      text += Format(" dup=%d drop=%d", dupFrames_, dropFrames_);
    if (text.size() > 1023) text.resize(1023);
    // Logged here only when a progress event is set and the dup or drop count changed since;
    // without an event the branch below logs every line anyway.
    if (dupDropChanged_ && p_.Verbose >= 0 && job_.DoProgress) {
      dupDropChanged_ = false;
      GetLogger().Log(&job_, llVerbose, "%s", text.c_str());
    }
    if (job_.DoProgress) {
      TProgressInfo info;
      info.InputIndex = inputIndex;
      info.FrameNumber = frameNumber;
      info.FramesPerSecond = fps;
      info.Quantizer = quantizer;
      info.BitRate = bitRate;
      info.CurrentSize = size;
      // OutputTime is in microseconds, so speed is output time over wall time: 20 s written in 10
      // s gives 2.0.
      info.OutputTime = static_cast<std::int64_t>(t * 1000000);
      info.TotalDuration = plan_.TotalDuration;
      const std::int64_t wall = lib::av_gettime() - timerStart_;
      info.Speed =
          wall > 0 ? static_cast<double>(info.OutputTime) / static_cast<double>(wall) : 0.0;
      job_.DoProgress(&job_, info);
    } else if (p_.Verbose >= 0)
      GetLogger().Log(&job_, llVerbose, "%s", text.c_str());
  }
  // Final statistics; with nothing encoded the overhead is 0 instead of a division by zero.
  if (last && p_.Verbose >= 0) {
    const double total = videoBytes_ + audioBytes_ + extraBytes_;
    // The container's share beyond the payload: 1,050,000 bytes written for 1,000,000 bytes of
    // streams and headers give 5%.
    const double overhead = total > 0 ? 100.0 * (static_cast<double>(size) - total) / total : 0.0;
    GetLogger().Log(&job_, llVerbose,
                    "video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%\r\n",
                    videoBytes_ / 1024, audioBytes_ / 1024, extraBytes_ / 1024, overhead);
  }
}

// The file is opened on the first picture to write, truncating any earlier one, and stays open as
// long as this object; failing to open it throws.
void TRunProgress::WriteVideoStats(const TOutputRun& o, int frameSize) {
  if (p_.VStatsFileName.empty() || frameSize <= 0 || !o.Out->EncodingNeeded) return;
  if (!vstats_) {
    vstats_.reset(std::fopen(p_.VStatsFileName.c_str(), "w"));
    if (!vstats_) throw FFmpegException("fopen fail: " + p_.VStatsFileName);
  }
  const AVCodecContext* enc = o.Encoder;
  std::FILE* f = vstats_.get();
  const int frameNumber = o.Out->FrameNumber;
  std::fprintf(f, "frame= %5d q= %2.1f ", frameNumber,
               static_cast<double>(o.Stats.CodedQuality) / FF_QP2LAMBDA);
  if ((enc->flags & AV_CODEC_FLAG_PSNR) != 0)
    std::fprintf(f, "PSNR= %6.2f ",
                 Psnr(static_cast<double>(o.Stats.FrameError[0]) /
                      (enc->width * enc->height * 255.0 * 255.0)));
  std::fprintf(f, "f_size= %6d ", frameSize);
  // Elapsed time is the frame count times the encoder time base, floored at 0.01 s so the average
  // below never divides by zero.
  double ti = frameNumber * av_q2d(enc->time_base);
  if (ti < 0.01) ti = 0.01;
  // The picture's own rate: its bits over its duration (over the whole time it would be a
  // meaningless figure).
  const double bitrate = frameSize * 8 / av_q2d(enc->time_base) / 1000.0;
  // Running average of all video bytes so far: 500,000 bytes after 4 s give 1000 kbit/s.
  const double average = videoBytes_ * 8 / ti / 1000.0;
  std::fprintf(f, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
               videoBytes_ / 1024, ti, bitrate, average);
  std::fprintf(f, "type= %c\n", o.Stats.PictureType);
}

}  // namespace qv
