// The records through which the encoder component describes one input file and one output
// file to a conversion job. Strings are UTF-8.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace qv {

// Time values are microseconds; this value means "not set".
inline constexpr std::int64_t kNotSet = std::numeric_limits<std::int64_t>::min();

struct TInputOptions {
  std::string FileName;    // filled by AddTask with its own file name when empty
  std::string FileFormat;  // forced input format (option "f")
  std::int64_t StartTime = kNotSet;
  int ProgramID = -1;      // applied only when 0 or more
  std::string ExtOptions;  // extended option text for the input
  int Reserved1 = 0;
  int Reserved2 = 0;
};

// The metadata block of an output.
struct TStreamInfo {
  // Date-time as days since 30 Dec 1899, local time. 0: now; above 0: that moment; below 0:
  // not set.
  double Timestamp = -1.0;
  int Year = -1;                                                // "year" when above 0
  int Track = -1;                                               // "track" when above 0
  std::string Title, Author, Copyright, Comment, Album, Genre;  // each when not empty
};

// Seconds since 1 Jan 1970 UTC of a TStreamInfo date-time: round((value - 25569 +
// bias/1440) * 86400), bias being the time zone's standard-time offset in minutes
// (UTC = local + bias; daylight saving not applied).
std::int64_t StreamInfoTimestampToUnix(double timestamp);
// The time zone's standard-time bias in minutes (UTC = local + bias).
int TimeZoneBiasMinutes();

struct TOutputOptions {
  std::string FileName;  // filled by SetOutputFile with its file name when empty
  std::string FileExt;   // not read
  std::string FileFormat;
  int PacketSize = -1;
  int MuxRate = -1;
  float MuxMaxDelay = -1.0f;  // seconds
  float MuxPreload = -1.0f;   // seconds
  std::string AudioCodec;
  std::string AudioPreset;
  bool DisableAudio = false;
  int AudioVolume = -1;
  int AudioChannels = -1;
  int AudioSampleRate = -1;
  int AudioBitrate = -1;  // bits/s
  int AudioBitrateTolerance = -1;
  std::string AudioLanguage;
  int AudioSyncMethod = 0;
  std::string AudioTag;
  std::string VideoCodec;
  std::string VideoPreset;
  bool DisableVideo = false;
  std::string FrameRate;
  std::string FrameSize;
  std::string FrameAspectRatio;
  int CropTop = -1;
  int CropBottom = -1;
  int CropLeft = -1;
  int CropRight = -1;
  int GopSize = -1;
  int VideoBitrate = -1;  // bits/s
  int VideoMaxRate = -1;
  int VideoMinRate = -1;
  int VideoBitrateTolerance = -1;
  int VideoBufSize = -1;
  int VideoSyncMethod = -1;
  std::string VideoTag;
  std::string VideoFilters;
  std::string VideoLanguage;
  std::string SubtitleCodec;
  std::string SubtitlePreset;
  bool DisableSubtitle = false;
  std::string SubtitleLanguage;
  bool InputSync = false;
  bool CopyTs = false;
  std::int64_t StartTime = kNotSet;
  std::int64_t RecordingTime = kNotSet;
  TStreamInfo Metadata;
  int Target = 0;              // 1 "vcd", 2 "svcd", 3 "dvd"
  int TargetNorm = 0;          // 0 "auto", 1 "pal", 2 "ntsc"; other values "auto"
  int TargetFallbackNorm = 1;  // 1 "pal", anything else "ntsc"
  bool CustomHook = false;
  bool Join = false;
  std::string ExtOptions;
  int Reserved1 = 0;
  int Reserved2 = 0;
};

}  // namespace qv
