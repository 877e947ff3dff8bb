/*
 * Reports how far each output stream has got, in seconds of output, and gives media types a name
 * for messages. Stream copy, audio, video and other encoded streams each measure that position in
 * their own unit.
 */
#include "RunTables.h"

namespace qv {

double TRunTables::Position(const TOutputRun& o) const {
  if (!o.Out->EncodingNeeded) return o.CopyEnd;
  const AVCodecContext* enc = o.Encoder;
  if (enc->codec_type == AVMEDIA_TYPE_AUDIO)
    return enc->sample_rate > 0 ? static_cast<double>(o.Out->SyncPosition) / enc->sample_rate : 0.0;
  if (enc->codec_type == AVMEDIA_TYPE_VIDEO)
    return static_cast<double>(o.Out->SyncPosition) * av_q2d(enc->time_base);
  // Any other encoded type falls back to the source input's clock, in microseconds.
  return static_cast<double>(Inputs[o.Source].In->Pts) / 1000000.0;
}

const char* MediaTypeName(AVMediaType type) {
  switch (type) {
    case AVMEDIA_TYPE_VIDEO:
      return "Video";
    case AVMEDIA_TYPE_AUDIO:
      return "Audio";
    case AVMEDIA_TYPE_DATA:
      return "Data";
    case AVMEDIA_TYPE_SUBTITLE:
      return "Subtitle";
    case AVMEDIA_TYPE_ATTACHMENT:
      return "Attachment";
    default:
      return "Unknown";
  }
}

}  // namespace qv
