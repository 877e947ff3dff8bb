// The pending option state of a job: what the options set and the next input file, output
// file or stream created consumes. The member initialisers are the defaults SetDefaults
// writes.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

inline constexpr int kMaxStreams = 20;  // streams per file slot

using TQuantMatrix = std::array<std::uint16_t, 64>;
using TMetadataList = std::vector<std::pair<std::string, std::string>>;

struct TFrameRate {
  int Num = 0;
  int Den = 0;
};

enum TFrameKind { fkVideo, fkAudio, fkData, fkSubtitle };

struct TPendingOptions {
  std::string FormatName;  // forced format, consumed by the next file
  int FrameWidth = 0;
  int FrameHeight = 0;
  float FrameAspectRatio = 0.0f;
  int FramePixFmt = -1;
  int AudioSampleFmt = -1;
  int CropTop = 0, CropBottom = 0, CropLeft = 0, CropRight = 0;
  std::array<int, 4> MaxFrames{INT_MAX, INT_MAX, INT_MAX, INT_MAX};  // by TFrameKind
  TFrameRate FrameRate;
  float VideoQScale = 0.0f;
  std::optional<TQuantMatrix> IntraMatrix, InterMatrix;
  std::optional<std::string> RcOverride;
  bool VideoDisable = false;
  int VideoDiscard = 0;
  std::string VideoCodecName;
  std::uint32_t VideoCodecTag = 0;
  std::string VideoLanguage;
  bool SameQuality = false;
  bool Deinterlace = false;
  int TopFieldFirst = -1;
  int MeThreshold = 0;
  int IntraDcPrecision = 8;
  bool LoopInput = false;
  int LoopOutput = -1;  // no loop
  bool QpHistogram = false;
  std::string VideoFilters;
  bool UseFilterGraph = false;
  bool IntraOnly = false;
  int AudioSampleRate = 44100;
  std::uint64_t ChannelLayout = 0;  // native channel mask; 0 none
  float AudioQScale = -99999.0f;    // none
  bool AudioDisable = false;
  int AudioChannels = 2;
  std::string AudioCodecName;
  std::uint32_t AudioCodecTag = 0;
  std::string AudioLanguage;
  bool SubtitleDisable = false;
  std::string SubtitleCodecName;
  std::string SubtitleLanguage;
  std::uint32_t SubtitleCodecTag = 0;
  float MuxPreload = 0.5f;                 // seconds
  float MuxMaxDelay = 0.7f;                // seconds
  std::int64_t RecordingTime = INT64_MAX;  // microseconds, unlimited
  std::int64_t StartTime = 0;              // microseconds
  std::int64_t RecordTimestamp = 0;        // seconds since 1970
  std::int64_t InputTsOffset = 0;          // microseconds
  TMetadataList Metadata;
  bool PacketDump = false;
  bool HexDump = false;
  bool Psnr = false;
  int Pass = 0;
  std::string PassLogFilePrefix;  // empty means "ffmpeg2pass"
  bool AudioStreamCopy = false;
  bool VideoStreamCopy = false;
  bool SubtitleStreamCopy = false;
  int VideoSyncMethod = -1;  // automatic
  int AudioSyncMethod = 0;
  float AudioDriftThreshold = 0.1f;
  bool CopyTs = false;
  bool Shortest = false;
  int VideoGlobalHeader = 0;
  std::string VStatsFileName;
  int ProgramId = 0;
  int CopyInitialNonKeyFrames = 0;
  bool RateEmulation = false;
  int VideoChannel = 0;
  std::string VideoStandard;
  int AudioVolume = 256;  // unity
  bool ExitOnError = false;
  bool UsingFrameHooks = false;
  int Verbose = 1;
  // The library's automatic count: the legacy single thread would leave every core but one
  // idle now that codecs thread by frames.
  int ThreadCount = 0;
  bool InputSync = false;
  std::uint64_t FileSizeLimit = 0;  // bytes, 0 none
  bool ForceFrameRate = false;
  bool PgmYuvCompatibility = false;
  float DtsDeltaThreshold = 10.0f;  // seconds
  int ScalerFlags = 4;              // bicubic
};

}  // namespace qv
