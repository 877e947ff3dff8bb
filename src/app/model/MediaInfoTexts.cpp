#include "app/model/MediaInfoTexts.h"

#include <cstdio>
#include <string_view>

namespace qv::app {
namespace {

constexpr auto npos = std::string::npos;

// The text between `from` (excluded) and the first `to` after it; empty when either is missing.
std::string Between(const std::string& text, std::string_view from, std::string_view to) {
  const std::size_t start = text.find(from);
  if (start == npos) return {};
  const std::size_t begin = start + from.size();
  const std::size_t end = text.find(to, begin);
  return text.substr(begin, end == npos ? npos : end - begin);
}

// A stream line: from `key` ("Video:") up to the ", StartTime:" that follows it. Without the key
// the cut starts at the beginning of the report, so the line shows "File Name..." and the
// dialog says "无" for it.
std::string StreamLine(const std::string& report, std::string_view key) {
  std::size_t begin = report.find(key);
  if (begin == npos) begin = 0;
  std::size_t end = report.find(", StartTime:", begin);
  if (end == npos) end = report.find("\r\n", begin);  // a stream without a start time
  return report.substr(begin, end == npos ? npos : end - begin);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == npos ? path : path.substr(slash + 1);
}

std::string Extension(const std::string& path) {
  const std::string base = BaseName(path);
  const std::size_t dot = base.find_last_of('.');
  return dot == npos ? std::string() : base.substr(dot);
}

}  // namespace

MediaInfoTexts CutMediaInfo(const MediaProbeResult& probe) {
  MediaInfoTexts t;
  t.report = probe.report;
  t.fileName = probe.fileName;
  t.baseName = BaseName(probe.fileName);
  t.extension = Extension(probe.fileName);
  t.formatName = probe.formatName;
  t.formatLongName = probe.formatLongName;

  t.fileSize = Between(probe.report, "File Size:", "Duration:");
  t.duration = Between(probe.report, "Duration:", "StartTime:");
  t.duration.resize(t.duration.size() > 6 ? t.duration.size() - 6 : 0);
  t.bitRate = Between(probe.report, "Bit Rate:", "Stream #0").substr(0, 10);
  t.videoLine = StreamLine(probe.report, "Video:");
  t.audioLine = StreamLine(probe.report, "Audio:");

  t.sampleRate = std::to_string(probe.audio.SampleRate);
  t.channels = std::to_string(probe.audio.Channels);
  // Integer division truncates toward zero: a missing stream's -1 gives 0.
  t.audioKbps = std::to_string(probe.audio.BitRate / 1000);
  t.videoKbps = std::to_string(probe.video.BitRate / 1000);
  t.width = std::to_string(probe.video.Width);
  t.height = std::to_string(probe.video.Height);
  // A zero denominator (a stream that names no rate) shows 0.00 rather than infinity.
  const double rate =
      probe.video.FrameRateDen == 0
          ? 0.0
          : static_cast<double>(probe.video.FrameRateNum) / probe.video.FrameRateDen;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", rate);
  t.frameRate = buffer;
  return t;
}

std::string StreamLineLabel(const std::string& line, const char* key) {
  return line.rfind(key, 0) == 0 ? line : std::string("无");
}

std::string ChannelsLabel(const std::string& channels) {
  if (channels == "1") return "单声道";
  if (channels == "2") return "立体声";
  // More channels than two: their number, which the user can read; none known: nothing.
  if (!channels.empty() && channels[0] != '-' && channels != "0") return channels + "声道";
  return {};
}

}  // namespace qv::app
