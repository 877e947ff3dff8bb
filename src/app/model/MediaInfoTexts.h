// The short texts the media-information dialog shows, cut out of the probe's report and its
// first audio and video stream records.
#pragma once

#include <string>

#include "probe/ProbeRecords.h"

namespace qv::app {

// What the probe gave for one file (empty texts and -1 fields when it could not read it).
struct MediaProbeResult {
  std::string report;  // FileInfoText
  std::string fileName;
  std::string formatName;
  std::string formatLongName;
  TAudioStreamInfo audio;  // first audio stream
  TVideoStreamInfo video;  // first video stream
};

struct MediaInfoTexts {
  std::string report;
  std::string fileName;   // as the probe has it, folder included
  std::string baseName;   // without its folder
  std::string extension;  // with its dot; empty when the name has none
  std::string formatName;
  std::string formatLongName;
  std::string fileSize;   // the report's text after "File Size:" up to "Duration:"
  std::string duration;   // after "Duration:" up to "StartTime:", less its last 6 characters
  std::string bitRate;    // after "Bit Rate:" up to "Stream #0", at most 10 characters
  std::string videoLine;  // from "Video:" up to its ", StartTime:"
  std::string audioLine;  // from "Audio:" up to its ", StartTime:"
  std::string sampleRate, channels, audioKbps, videoKbps, width, height, frameRate;
};

MediaInfoTexts CutMediaInfo(const MediaProbeResult& probe);

// The texts of the dialog's value labels that are not plain copies of the cuts.
std::string StreamLineLabel(const std::string& line, const char* key);  // the line, or "无"
std::string ChannelsLabel(const std::string& channels);  // "单声道", "立体声", "6声道", ""

}  // namespace qv::app
