// Do-nothing options, refusals and general options.
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "OptionValues.h"
#include "engine/job/CustomFFmpeg.h"
#include "runtime/FFmpegLogger.h"

namespace qv {
namespace {

using J = TCustomFFmpeg;
using S = const std::string&;

// Options routed here are accepted and logged under their own name, so a command line carrying
// them still parses. Their value is ignored.
void DoNothing(J& job, S name, S) { GetLogger().Log(&job, llInfo, "Do nothing: option - " + name); }
// Shared by all five pad options: each is refused and points to the filter syntax instead.
void RefusePadding(J&, S, S) { throw FFmpegException("Please use vfilters=pad"); }

std::string ExecutableDir() {
  std::error_code ec;
  // /proc/self/exe links to the running executable, and its parent directory becomes the prefix
  // for default file names. If the link cannot be read, the empty result makes those names
  // relative to the working directory.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string() + "/";
}

}  // namespace

void TCustomFFmpeg::SetFormat(const std::string& name) {
  // An empty name leaves any format forced earlier in place.
  if (name.empty()) return;
  if (name == "pgmyuv") {
    // pgmyuv is stored as image2 together with the PgmYuvCompatibility flag, for whatever consumes
    // the pending options.
    pending_.FormatName = "image2";
    pending_.PgmYuvCompatibility = true;
    GetLogger().Log(this, llInfo, "pgmyuv format is deprecated, use image2");
    return;
  }
  pending_.FormatName = name;
}

void TCustomFFmpeg::SetRecordingTime(std::int64_t us) {
  pending_.RecordingTime = us;
  // The same microsecond value also goes to totalDuration_, which lives outside the pending
  // options consumed by the next file.
  totalDuration_ = us;
}

void TCustomFFmpeg::AddMetadata(const std::string& key, const std::string& value) {
  pending_.Metadata.emplace_back(key, value);
}

void TCustomFFmpeg::AddStreamMap(const std::string& value) {
  // The limit is kMaxStreams maps per file slot, i.e. 20 * maxFiles_. One more map throws before
  // its text is parsed.
  if (static_cast<int>(streamMaps_.size()) >= maxFiles_ * kMaxStreams)
    throw FFmpegException(Format("Too many stream maps (at most %d)", maxFiles_ * kMaxStreams));
  // Fields are read as C-style integers, with one separator character skipped between them
  // whatever it is. "0:1" gives file 0 and stream 1; "0:1:2:3" also sets sync file 2 and sync
  // stream 3.
  const char* p = value.c_str();
  TStreamMap m;
  m.FileIndex = static_cast<int>(CStyleInteger(&p));
  if (*p) ++p;
  m.StreamIndex = static_cast<int>(CStyleInteger(&p));
  if (*p) {
    ++p;
    m.SyncFileIndex = static_cast<int>(CStyleInteger(&p));
    if (*p) ++p;
    m.SyncStreamIndex = static_cast<int>(CStyleInteger(&p));
  } else {
    // Without a sync part, the stream syncs to itself.
    m.SyncFileIndex = m.FileIndex;
    m.SyncStreamIndex = m.StreamIndex;
  }
  streamMaps_.push_back(m);
}

void TCustomFFmpeg::AddMetaDataMap(const std::string& value) {
  // At most one metadata map per file slot is allowed.
  if (static_cast<int>(metaDataMaps_.size()) >= maxFiles_)
    throw FFmpegException(Format("Too many metadata maps (at most %d)", maxFiles_));
  const char* p = value.c_str();
  TMetaDataMap m;
  // The output file comes first and the input second: "1:0" maps metadata into output 1 from input
  // 0.
  m.OutFile = static_cast<int>(CStyleInteger(&p));
  if (*p) ++p;
  m.InFile = static_cast<int>(CStyleInteger(&p));
  metaDataMaps_.push_back(m);
}

void TCustomFFmpeg::SetInputTsScale(const std::string& value) {
  const char* p = value.c_str();
  const long stream = CStyleInteger(&p);
  if (*p) ++p;
  // After one skipped separator the scale is read with strtod, so "1:0.5" scales stream 1 by 0.5.
  // Text that is not a number yields 0.
  const double scale = std::strtod(p, nullptr);
  if (stream >= kMaxStreams)
    throw FFmpegException(Format("stream index over MAX_STREAMS(%d)", kMaxStreams));
  if (stream < 0)
    throw FFmpegException(Format("Invalid stream index %ld for option itsscale", stream));
  // The scale belongs to the next input file.
  if (inputCount_ >= maxFiles_)
    throw FFmpegException(Format("max input files %d reached", maxFiles_));
  // The table is flat, with kMaxStreams entries per input slot. Input slot 1, stream 3 lands at 1
  // * 20 + 3 = 23.
  inputTsScale_[inputCount_ * kMaxStreams + stream] = scale;
}

void TCustomFFmpeg::SetTargetOption(const std::string& value) {
  // A norm prefix is split off, so "pal-dvd" calls SetTarget("dvd", "pal", "ntsc"). With no
  // prefix, "auto" makes SetTarget guess the norm from frame rates, falling back to NTSC.
  for (const char* norm : {"pal", "ntsc", "film"}) {
    const std::string prefix = std::string(norm) + "-";
    if (value.rfind(prefix, 0) == 0) {
      SetTarget(value.substr(prefix.size()), norm, "ntsc");
      return;
    }
  }
  SetTarget(value, "auto", "ntsc");
}

void TCustomFFmpeg::SetVStatsDefaultName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the local tm instead of the static buffer that localtime returns.
  localtime_r(&now, &local);
  // At 14:05:09 local time the name is "vstats_140509.log" in the executable's directory. Only the
  // time of day is used, so runs at the same second on different days get the same name.
  pending_.VStatsFileName = ExecutableDir() + Format("vstats_%02d%02d%02d.log", local.tm_hour,
                                                     local.tm_min, local.tm_sec);
}

// Each row ties an option name to a value kind and either a handler or a TPendingOptions member
// that receives the parsed value. Member rows change only pending state, which the next file or
// stream consumes; handler rows may act at once.
std::vector<TOptionRow> TCustomFFmpeg::GeneralOptions() {
  using P = TPendingOptions;
  // timestamp divides the parsed date by 1,000,000 and rounds to seconds, so 1,500,000 becomes 2.
  // pass refuses anything outside 1..2. The four preset options pass their own name to
  // ApplyPreset, whose first letter picks the preset kind.
  return {
      HandlerRow("L", okAny, DoNothing),
      HandlerRow("h", okAny, DoNothing),
      HandlerRow("version", okAny, DoNothing),
      HandlerRow("formats", okAny, DoNothing),
      HandlerRow("codecs", okAny, DoNothing),
      HandlerRow("bsfs", okAny, DoNothing),
      HandlerRow("protocols", okAny, DoNothing),
      HandlerRow("filters", okAny, DoNothing),
      HandlerRow("i", okAny, DoNothing),
      HandlerRow("y", okAny, DoNothing),
      HandlerRow("benchmark", okAny, DoNothing),
      HandlerRow("timelimit", okAny,
                 [](J& j, S, S) {
                   GetLogger().Log(&j, llWarning, "Warning: -timelimit not implemented on Windows");
                 }),
      HandlerRow("threads", okAny,
                 [](J&, S n, S) { throw FFmpegException("TODO: option - " + n); }),
      HandlerRow("padtop", okAny, RefusePadding),
      HandlerRow("padbottom", okAny, RefusePadding),
      HandlerRow("padleft", okAny, RefusePadding),
      HandlerRow("padright", okAny, RefusePadding),
      HandlerRow("padcolor", okAny, RefusePadding),
      HandlerRow("loglevel", okText,
                 [](J&, S, S v) {
                   // Converting invalid_argument into FFmpegException makes a bad level name fail
                   // the same way as every other option error.
                   try {
                     GetLogger().SetLogLevelByName(v);
                   } catch (const std::invalid_argument& e) {
                     throw FFmpegException(e.what());
                   }
                 }),
      HandlerRow("f", okText, [](J& j, S, S v) { j.SetFormat(v); }),
      HandlerRow("map", okText, [](J& j, S, S v) { j.AddStreamMap(v); }),
      HandlerRow("map_meta_data", okText, [](J& j, S, S v) { j.AddMetaDataMap(v); }),
      HandlerRow("t", okDuration, [](J& j, S n, S v) { j.SetRecordingTime(DurationValue(n, v)); }),
      // A size below 0 is no limit.
      Int64Row("fs", &P::FileSizeLimit, {rrClamp, 0, static_cast<double>(INT64_MAX)}),
      DurationRow("ss", &P::StartTime),
      DurationRow("itsoffset", &P::InputTsOffset),
      HandlerRow("itsscale", okText, [](J& j, S, S v) { j.SetInputTsScale(v); }),
      HandlerRow(
          "timestamp", okDate,
          [](J& j, S n, S v) { j.SetRecordTimestamp(std::llround(DateValue(n, v) / 1000000.0)); }),
      HandlerRow("metadata", okText,
                 [](J& j, S, S v) {
                   // The value is split at the first '=', so "title=a=b" gives key "title" and
                   // value "a=b". An empty key or value is still accepted.
                   const auto eq = v.find('=');
                   if (eq == std::string::npos) throw FFmpegException("Missing =");
                   j.AddMetadata(v.substr(0, eq), v.substr(eq + 1));
                 }),
      FrameLimitRow("dframes", fkData),
      FlagRow("dump", &P::PacketDump),
      FlagRow("hex", &P::HexDump),
      FlagRow("re", &P::RateEmulation),
      FlagRow("loop_input", &P::LoopInput),
      IntegerRow("loop_output", &P::LoopOutput),
      IntegerRow("v", &P::Verbose),
      HandlerRow("target", okText, [](J& j, S, S v) { j.SetTargetOption(v); }),
      IntegerRow("vsync", &P::VideoSyncMethod),
      IntegerRow("async", &P::AudioSyncMethod),
      RealRow("adrift_threshold", &P::AudioDriftThreshold),
      SetRow("copyts", &P::CopyTs),
      FlagRow("shortest", &P::Shortest),
      RealRow("dts_delta_threshold", &P::DtsDeltaThreshold),
      IntegerRow("programid", &P::ProgramId),
      SetRow("xerror", &P::ExitOnError),
      IntegerRow("copyinkf", &P::CopyInitialNonKeyFrames),
      FlagRow("isync", &P::InputSync),
      RealRow("muxdelay", &P::MuxMaxDelay),
      RealRow("muxpreload", &P::MuxPreload),
      HandlerRow("vstats", okAny, [](J& j, S, S) { j.SetVStatsDefaultName(); }),
      TextRow("vstats_file", &P::VStatsFileName),
      IntegerRow("pass", &P::Pass, {rrRefuse, 1, 2, false, "pass number can be only 1 or 2"}),
      TextRow("passlogfile", &P::PassLogFilePrefix),
      HandlerRow("apre", okText, [](J& j, S n, S v) { j.ApplyPreset(n, v); }),
      HandlerRow("vpre", okText, [](J& j, S n, S v) { j.ApplyPreset(n, v); }),
      HandlerRow("spre", okText, [](J& j, S n, S v) { j.ApplyPreset(n, v); }),
      HandlerRow("fpre", okText, [](J& j, S n, S v) { j.ApplyPreset(n, v); }),
  };
}

}  // namespace qv
