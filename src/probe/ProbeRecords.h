// What the probe tells about a file's container and its streams. Times are microseconds
// unless a field says otherwise; -1 (and empty text) means "not known".
#pragma once

#include <cstdint>
#include <string>

namespace qv {

struct TFileStreamInfo {
  std::int64_t StartTime = -1;
  std::int64_t Duration = -1;
  int BitRate = -1;             // bits per second; 0 when the container does not know
  std::int64_t Timestamp = -1;  // creation time, seconds since 1970-01-01 UTC; 0 when none
  int Year = -1;
  int Track = -1;
  std::string Title;
  std::string Author;
  std::string Copyright;
  std::string Comment;
  std::string Album;
  std::string Genre;
};

// Fields shared by both stream records.
struct TMediaStreamInfo {
  std::string Language;
  std::string Codec;
  std::int64_t StartTime = -1;  // stream time-base units, as the library gives it
  std::int64_t StartTimeUS = -1;
  std::int64_t Duration = -1;  // stream time-base units
  std::int64_t DurationUS = -1;
  int BitRate = -1;
};

struct TAudioStreamInfo : TMediaStreamInfo {
  int Channels = -1;
  int SampleRate = -1;
  int SampleFormat = -1;  // the library's AVSampleFormat number
};

struct TVideoStreamInfo : TMediaStreamInfo {
  int Height = -1;
  int Width = -1;
  float DisplayAspect = -1.0f;  // sample aspect ratio x Width / Height
  int PixelFormat = -1;         // the library's AVPixelFormat number
  int FrameRateNum = -1;        // the stream's real base frame rate
  int FrameRateDen = -1;
};

}  // namespace qv
