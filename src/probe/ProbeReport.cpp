// The probe's text report.
#include <ctime>
#include <vector>

#include "AVProbe.h"
#include "MediaText.h"
#include "MetadataText.h"
#include "StreamText.h"
#include "runtime/StringFormat.h"

namespace qv {
namespace {

// Every line the report builds itself ends in CR LF.
constexpr char kLineEnd[] = "\r\n";

// "yyyy-mm-dd hh:nn:ss" in local standard time: daylight saving is never applied.
std::string LocalStandardTimeText(std::int64_t unixSeconds) {
  // tzset fills the global timezone (seconds west of UTC), which is subtracted so that gmtime_r of
  // the shifted time yields local standard-time fields. For example, with timezone -3600 (UTC+1),
  // 0 becomes 1970-01-01 01:00:00.
  tzset();
  const std::time_t local = static_cast<std::time_t>(unixSeconds - timezone);
  std::tm parts{};
  // A time gmtime_r cannot convert gives "N/A" instead of an empty buffer.
  if (gmtime_r(&local, &parts) == nullptr) return "N/A";
  char buffer[32] = {};
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &parts);
  return buffer;
}

// A program's provider or name; FFmpeg 5.1 keeps them under the "service_" keys.
std::string ProgramValue(const AVDictionary* metadata, const char* key, const char* currentKey) {
  std::string value = MetadataValue(metadata, key);
  // The plain key wins; the "service_" key is read only when the plain one gives nothing, and
  // "N/A" is returned when both are empty.
  if (value.empty()) value = MetadataValue(metadata, currentKey);
  return value.empty() ? "N/A" : value;
}

// A stream's summary line, then its metadata indented by two spaces.
std::string StreamText(const AVFormatContext* ctx, int index) {
  return StreamLineText(ctx, index) + kLineEnd +
         MetadataBlockText(ctx->streams[index]->metadata, "  ");
}

}  // namespace

std::string TCustomAVProbe::FileInfoText() {
  const AVFormatContext* ctx = Context();
  // Without an opened context, the error is reported and the report is empty.
  if (ctx == nullptr) {
    ReportError(24, "file not loaded.");
    return {};
  }
  TFileStreamInfo info;
  GetFileStreamInfo(info);

  std::string text;
  auto line = [&text](const std::string& s) { text += s + kLineEnd; };
  line("File Name: " + FileName());
  line("Format Name: " + FormatName());
  line("Format Long Name: " + FormatLongName());
  line("File Size: " + FormatFileSize(FileSize()));
  // A negative duration is how GetFileStreamInfo marks a missing value.
  line(info.Duration < 0 ? std::string("Duration: N/A")
                         : "Duration: " + DurationText(info.Duration));
  // Start time is in microseconds, so 1500000 prints as 1.500000; the negative "absent" value is
  // left out.
  if (info.StartTime >= 0)
    line(Format("StartTime: %lld.%.6lld", static_cast<long long>(info.StartTime / 1000000),
                static_cast<long long>(info.StartTime % 1000000)));
  // A rate below 1 counts as unknown; 128000 prints as 128 kb/s.
  line(info.BitRate < 1 ? std::string("Bit Rate: N/A")
                        : Format("Bit Rate: %d kb/s", info.BitRate / 1000));
  // Timestamp is 0 when the container has no usable creation_time.
  if (info.Timestamp > 0) line("Time Stamp: " + LocalStandardTimeText(info.Timestamp));
  text += MetadataBlockText(ctx->metadata, "");

  // Streams listed under a program are marked, so the closing loop prints only those that belong
  // to no program.
  std::vector<bool> printed(ctx->nb_streams, false);
  for (unsigned p = 0; p < ctx->nb_programs; ++p) {
    const AVProgram* program = ctx->programs[p];
    line(Format("Program %d %s@%s", program->id,
                ProgramValue(program->metadata, "provider_name", "service_provider").c_str(),
                ProgramValue(program->metadata, "name", "service_name").c_str()));
    text += MetadataBlockText(program->metadata, "  ");
    for (unsigned k = 0; k < program->nb_stream_indexes; ++k) {
      const unsigned index = program->stream_index[k];
      // A program index past the stream count is skipped, not read.
      if (index >= ctx->nb_streams) continue;
      text += StreamText(ctx, static_cast<int>(index));
      printed[index] = true;
    }
  }
  // The remaining streams follow in index order.
  for (unsigned i = 0; i < ctx->nb_streams; ++i)
    if (!printed[i]) text += StreamText(ctx, static_cast<int>(i));
  return text;
}

}  // namespace qv
