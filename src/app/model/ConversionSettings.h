// The main window's settings for the file being added: the picker writes the output type, the
// options dialog everything else; the add flow turns them into a task's two option records.
#pragma once

#include <cstdint>
#include <string>

namespace qv::app {

inline constexpr int kAutomaticBitrate = -1000;
inline constexpr int kAutomaticAudioBitrate2 = -2000;  // also means automatic for audio
inline constexpr const char* kUnchangedVolume = "256";
inline constexpr const char* kCutSelect = "Select";
inline constexpr const char* kCutNoSelect = "NoSelect";

// Default member values are those ResetSettings gives; fields it keeps start empty or 0.
struct ConversionSettings {
  std::string SourceFile;                      // kept by ResetSettings
  std::string OutputFile;                      // proposed output path
  std::string OutputExt;                       // the type's extension tag, e.g. ".psp.mp4"
  std::string AudioChannels;                   // "2", "1"; empty = keep
  std::string AudioSampleRate;                 // decimal Hz; "AUTO" or empty = keep
  std::string FrameSize;                       // as chosen, remark included; empty = keep
  std::string FrameRate;                       // as chosen; empty = keep
  std::string TvNorm;                          // "PAL", "NTSC" or empty
  std::string VideoFilters;                    // "hflip", "vflip", "negate" joined by ","
  std::string AudioVolume = kUnchangedVolume;  // engine volume, "0" to "2048"
  std::string AspectRatio;                     // "4:3", "16:9" or empty
  std::string VideoCodec;          // engine encoder name; empty = the container's default
  std::string AudioCodec;          // engine encoder name; "AUTO" or empty = default
  std::string FormatName;          // forced container, e.g. "asf", "mov"
  std::string Target;              // "vcd", "svcd", "dvd" or empty
  std::string VideoTag;            // "DX50", "XVID" or empty
  std::int32_t VideoBitrate = -1;  // bit/s; kAutomaticBitrate = automatic
  std::int32_t AudioBitrate = -1;  // bit/s; kAutomaticBitrate or -2000 = automatic
  bool AudioOnly = false;
  std::int64_t CutStart = -1;        // ms; 0 = no cut
  std::int64_t CutLength = -1;       // ms
  std::string CutMode;               // kCutSelect or kCutNoSelect; kept by ResetSettings
  std::int32_t OutputTypeIndex = 0;  // kept by ResetSettings
  std::string OutputFolder;          // kept by ResetSettings
};

// The per-add reset: every setting but SourceFile, OutputTypeIndex, OutputFolder and CutMode
// goes back to its default.
void ResetSettings(ConversionSettings& settings);

}  // namespace qv::app
