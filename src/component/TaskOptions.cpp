/*
 * Turns the encoder component's input and output option records into calls on an engine job.
 * ApplyInputOptions runs before an input opens. ApplyOutputOptions builds the default list from
 * the record's extended text, applies the target, then codecs and presets from that list, then the
 * text's first pass, then the record's own fields, and finally frame size and filters; it hands
 * the list back. ApplyOutputExtraStreams later runs the second pass with that same list. Most
 * fields are applied only when set, so an unset field leaves the job's own value in place.
 */
#include "TaskOptions.h"

#include <ctime>

#include "engine/job/CustomFFmpeg.h"

namespace qv {
namespace {

// Maps the record's target code: 1 is vcd, 2 svcd and 3 dvd. Any other value gives null, and
// ApplyOutputOptions then sets no target.
const char* TargetName(int target) {
  switch (target) {
    case 1:
      return "vcd";
    case 2:
      return "svcd";
    case 3:
      return "dvd";
  }
  return nullptr;
}

// 1 gives pal, 2 gives ntsc, and anything else gives auto.
const char* NormName(int norm) {
  switch (norm) {
    case 1:
      return "pal";
    case 2:
      return "ntsc";
  }
  return "auto";
}

// Zero and negative values mean unset, so the option keeps the job's default.
void SetIfPositive(TCustomFFmpeg& job, const char* name, int value) {
  if (value > 0) job.SetOptionDefault(name, value);
}

void ApplyMetadata(TCustomFFmpeg& job, const TStreamInfo& info) {
  // A timestamp of exactly 0 stamps the record with the current time, and a positive one is
  // converted to Unix seconds. A negative one sets no timestamp.
  if (info.Timestamp == 0.0)
    job.SetRecordTimestamp(static_cast<std::int64_t>(std::time(nullptr)));
  else if (info.Timestamp > 0.0)
    job.SetRecordTimestamp(StreamInfoTimestampToUnix(info.Timestamp));
  // Year and track are added only when positive, as decimal text; Track 7 becomes "7".
  if (info.Year > 0) job.AddMetadata("year", std::to_string(info.Year));
  if (info.Track > 0) job.AddMetadata("track", std::to_string(info.Track));
  // Text tags are added in this fixed order, and an empty string adds nothing.
  const std::pair<const char*, const std::string*> texts[] = {
      {"title", &info.Title},     {"author", &info.Author}, {"copyright", &info.Copyright},
      {"comment", &info.Comment}, {"album", &info.Album},   {"genre", &info.Genre}};
  for (const auto& [key, value] : texts)
    if (!value->empty()) job.AddMetadata(key, *value);
}

// The record's fields from FileFormat to Metadata; codecs, presets, frame size and filters
// come from the default list instead.
void ApplyOutputFields(TCustomFFmpeg& job, const TOutputOptions& o) {
  if (!o.FileFormat.empty()) job.SetFormat(o.FileFormat);
  SetIfPositive(job, "packetsize", o.PacketSize);
  SetIfPositive(job, "muxrate", o.MuxRate);
  if (o.MuxMaxDelay > 0) job.SetMuxMaxDelay(o.MuxMaxDelay);
  if (o.MuxPreload > 0) job.SetMuxPreload(o.MuxPreload);
  if (o.DisableAudio) job.SetAudioDisable(true);
  // Unlike the other numbers, a volume of 0 is applied; only a negative volume means unset.
  if (o.AudioVolume >= 0) job.SetAudioVolume(o.AudioVolume);
  if (o.AudioChannels > 0) job.SetAudioChannels(o.AudioChannels);
  if (o.AudioSampleRate > 0) job.SetAudioSampleRate(o.AudioSampleRate);
  SetIfPositive(job, "ab", o.AudioBitrate);
  SetIfPositive(job, "abt", o.AudioBitrateTolerance);
  // Languages, sync methods and input sync are passed on every call, empty or not.
  job.SetAudioLanguage(o.AudioLanguage);
  job.SetAudioSyncMethod(o.AudioSyncMethod);
  if (!o.AudioTag.empty()) job.SetAudioTag(o.AudioTag);
  if (o.DisableVideo) job.SetVideoDisable(true);
  if (!o.FrameRate.empty()) job.SetFrameRate(o.FrameRate);
  if (!o.FrameAspectRatio.empty()) job.SetFrameAspectRatio(o.FrameAspectRatio);
  if (o.CropTop > 0) job.SetCropTop(o.CropTop);
  if (o.CropBottom > 0) job.SetCropBottom(o.CropBottom);
  if (o.CropLeft > 0) job.SetCropLeft(o.CropLeft);
  if (o.CropRight > 0) job.SetCropRight(o.CropRight);
  SetIfPositive(job, "g", o.GopSize);
  SetIfPositive(job, "vb", o.VideoBitrate);
  SetIfPositive(job, "maxrate", o.VideoMaxRate);
  SetIfPositive(job, "minrate", o.VideoMinRate);
  SetIfPositive(job, "bt", o.VideoBitrateTolerance);
  SetIfPositive(job, "bufsize", o.VideoBufSize);
  job.SetVideoSyncMethod(o.VideoSyncMethod);
  if (!o.VideoTag.empty()) job.SetVideoTag(o.VideoTag);
  job.SetVideoLanguage(o.VideoLanguage);
  if (o.DisableSubtitle) job.SetSubtitleDisable(true);
  job.SetSubtitleLanguage(o.SubtitleLanguage);
  job.SetInputSync(o.InputSync);
  if (o.CopyTs) job.SetCopyTs(true);
  if (o.StartTime != kNotSet) job.SetStartTime(o.StartTime);
  if (o.RecordingTime != kNotSet) job.SetRecordingTime(o.RecordingTime);
  ApplyMetadata(job, o.Metadata);
}

}  // namespace

void ApplyInputOptions(TCustomFFmpeg& job, const TInputOptions& options) {
  // The extended text goes first, so the format, start time and program id below are applied after
  // it.
  if (!options.ExtOptions.empty()) ApplyInputOptionText(job, options.ExtOptions);
  job.SetFormat(options.FileFormat);
  if (options.StartTime != kNotSet) job.SetStartTime(options.StartTime);
  if (options.ProgramID >= 0) job.SetProgramId(options.ProgramID);
}

TOptionList ApplyOutputOptions(TCustomFFmpeg& job, const TOutputOptions& options) {
  TOptionList list = BuildOutputDefaultList(options);
  // With a target set, the norm comes from NormName. The fallback norm is pal only for 1 and ntsc
  // for any other value.
  if (const char* target = TargetName(options.Target))
    job.SetTarget(target, NormName(options.TargetNorm),
                  options.TargetFallbackNorm == 1 ? "pal" : "ntsc");
  job.SetAudioCodec(DefaultListValue(list, "acodec"));
  job.SetVideoCodec(DefaultListValue(list, "vcodec"));
  job.SetSubtitleCodec(DefaultListValue(list, "scodec"));
  job.ApplyPreset("apre", DefaultListValue(list, "apre"));
  job.ApplyPreset("vpre", DefaultListValue(list, "vpre"));
  job.ApplyPreset("spre", DefaultListValue(list, "spre"));
  if (!options.ExtOptions.empty()) ApplyOutputOptionTextFirstPass(job, options.ExtOptions);
  ApplyOutputFields(job, options);
  const std::string size = DefaultListValue(list, "s");
  // An empty frame size from the list sets nothing, but the video filter text is set even when
  // empty.
  if (!size.empty()) job.SetFrameSize(size);
  job.SetVideoFilters(DefaultListValue(list, "vf"));
  return list;
}

void ApplyOutputExtraStreams(TCustomFFmpeg& job, const TOutputOptions& options, TOptionList& list) {
  if (!options.ExtOptions.empty()) ApplyOutputOptionTextSecondPass(job, options.ExtOptions, list);
}

}  // namespace qv
