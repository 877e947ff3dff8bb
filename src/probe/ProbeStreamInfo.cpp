// The probe's record getters.
#include <climits>
#include <cstdlib>

#include "AVProbe.h"
#include "MetadataText.h"
#include "StreamText.h"
#include "runtime/LibraryEntries.h"
#include "runtime/StringFormat.h"

namespace qv {
namespace {

// One-microsecond time base (AV_TIME_BASE ticks per second), the target of every stream-time
// rescale here.
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

// Saturates instead of wrapping: a 3000000000 bit rate becomes INT_MAX.
int ClampToInt(std::int64_t value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// The number a text starts with ("2010-05-01" -> 2010, "3/12" -> 3); 0 when none.
int LeadingNumber(const std::string& text) {
  // strtoll stops at the first non-digit and gives 0 when the text starts with no number; leading
  // blanks and a sign are accepted.
  return ClampToInt(std::strtoll(text.c_str(), nullptr, 10));
}

// Seconds since 1970 of the container's "creation_time"; 0 when it has none.
std::int64_t CreationTime(const AVDictionary* metadata) {
  const std::string text = MetadataValue(metadata, "creation_time");
  std::int64_t us = 0;
  // av_parse_time with flag 0 reads a date into microseconds; an unparsable text counts as
  // missing. The result is cut to whole seconds.
  if (text.empty() || lib::av_parse_time(&us, text.c_str(), 0) < 0) return 0;
  return us / 1000000;
}

// Any type other than audio is named "video"; the name only appears in error texts.
const char* KindName(AVMediaType type) { return type == AVMEDIA_TYPE_AUDIO ? "audio" : "video"; }

// Fills the fields common to audio and video records. StartTime and Duration keep stream ticks;
// the US fields are set only when the stream has a value, otherwise they keep the record's
// default.
void FillCommon(AVStream* st, TMediaStreamInfo& info) {
  info.Language = MetadataValue(st->metadata, "language");
  info.Codec = CodecName(st);
  info.StartTime = st->start_time;
  info.Duration = st->duration;
  // Repairs the stream's own record, so later rescaling by anyone cannot divide by zero.
  if (st->time_base.den == 0) st->time_base.den = st->time_base.num != 0 ? st->time_base.num : 1;
  // Rescale example: start 90000 in 1/90000 becomes 1000000 microseconds.
  if (st->start_time != AV_NOPTS_VALUE)
    info.StartTimeUS = lib::av_rescale_q(st->start_time, st->time_base, kMicroseconds);
  if (st->duration != AV_NOPTS_VALUE)
    info.DurationUS = lib::av_rescale_q(st->duration, st->time_base, kMicroseconds);
  // The 64-bit parameter bit rate is clamped into int.
  info.BitRate = ClampToInt(st->codecpar->bit_rate);
}

}  // namespace

void TCustomAVProbe::GetFileStreamInfo(TFileStreamInfo& info) {
  // The record is reset first, so the early return leaves only defaults.
  info = TFileStreamInfo{};
  const AVFormatContext* ctx = Context();
  if (ctx == nullptr) {
    ReportError(24, "file not loaded.");
    return;
  }
  // AV_NOPTS_VALUE becomes -1, which FileInfoText treats as absent.
  info.StartTime = ctx->start_time == AV_NOPTS_VALUE ? -1 : ctx->start_time;
  info.Duration = ctx->duration == AV_NOPTS_VALUE ? -1 : ctx->duration;
  info.BitRate = ClampToInt(ctx->bit_rate);
  info.Timestamp = CreationTime(ctx->metadata);
  std::string year = MetadataValue(ctx->metadata, "year");
  // "date" is the fallback for the year, e.g. "2010-05-01" gives 2010.
  if (year.empty()) year = MetadataValue(ctx->metadata, "date");
  info.Year = LeadingNumber(year);
  // A track such as "3/12" gives 3.
  info.Track = LeadingNumber(MetadataValue(ctx->metadata, "track"));
  info.Title = MetadataValue(ctx->metadata, "title");
  info.Author = MetadataValue(ctx->metadata, "author");
  info.Copyright = MetadataValue(ctx->metadata, "copyright");
  info.Comment = MetadataValue(ctx->metadata, "comment");
  info.Album = MetadataValue(ctx->metadata, "album");
  info.Genre = MetadataValue(ctx->metadata, "genre");
}

// Resolves index to a stream of the wanted type. A negative index picks the first stream of that
// type; otherwise the index must be below StreamCount. In every case the stream's type must match.
// Each failure reports an error and returns null.
AVStream* TCustomAVProbe::SelectStream(int index, AVMediaType type) {
  if (Context() == nullptr) {
    ReportError(24, "file not loaded.");
    return nullptr;
  }
  if (index < 0) {
    index = type == AVMEDIA_TYPE_AUDIO ? FirstAudioStream() : FirstVideoStream();
    if (index < 0) {
      ReportError(16, Format("no %s stream.", KindName(type)));
      return nullptr;
    }
  } else if (index >= StreamCount()) {
    ReportError(16, Format("stream index #%d is invalid.", index));
    return nullptr;
  }
  AVStream* st = Context()->streams[index];
  // An explicit index of the other kind is refused rather than read as this kind.
  if (st->codecpar->codec_type != type) {
    ReportError(16, Format("stream #%d is not %s stream.", index, KindName(type)));
    return nullptr;
  }
  return st;
}

void TCustomAVProbe::GetAudioStreamInfo(int index, TAudioStreamInfo& info) {
  // Reset before selecting, so a failed selection yields an empty record.
  info = TAudioStreamInfo{};
  AVStream* st = SelectStream(index, AVMEDIA_TYPE_AUDIO);
  if (st == nullptr) return;
  FillCommon(st, info);
  const AVCodecParameters* par = st->codecpar;
  info.Channels = par->ch_layout.nb_channels;
  info.SampleRate = par->sample_rate;
  info.SampleFormat = par->format;
}

void TCustomAVProbe::GetVideoStreamInfo(int index, TVideoStreamInfo& info) {
  // Reset before selecting, so a failed selection yields an empty record.
  info = TVideoStreamInfo{};
  AVStream* st = SelectStream(index, AVMEDIA_TYPE_VIDEO);
  if (st == nullptr) return;
  FillCommon(st, info);
  const AVCodecParameters* par = st->codecpar;
  info.Width = par->width;
  info.Height = par->height;
  // Display aspect is sample aspect times width over height, left at the default when height is 0.
  // For example, 720x576 at 16:15 gives about 1.333, and an unknown 0:1 sample aspect gives 0.
  if (par->height > 0)
    info.DisplayAspect =
        static_cast<float>(av_q2d(par->sample_aspect_ratio) * par->width / par->height);
  info.PixelFormat = par->format;
  // The real base frame rate is stored as its fraction, not as a float.
  info.FrameRateNum = st->r_frame_rate.num;
  info.FrameRateDen = st->r_frame_rate.den;
}

}  // namespace qv
