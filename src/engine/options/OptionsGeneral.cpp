// Do-nothing options, refusals and general options.
#include <cmath>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "OptionHandlers.h"
#include "OptionValues.h"
#include "runtime/FFmpegLogger.h"

namespace qv {
namespace {

using J = TCustomFFmpeg;
using S = const std::string&;

void DoNothing(J& job, S name, S) { GetLogger().Log(&job, llInfo, "Do nothing: option - " + name); }

std::string ExecutableDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string() + "/";
}

}  // namespace

void TCustomFFmpeg::SetFormat(const std::string& name) {
  if (name.empty()) return;
  if (name == "pgmyuv") {
    pending_.FormatName = "image2";
    pending_.PgmYuvCompatibility = true;
    GetLogger().Log(this, llInfo, "pgmyuv format is deprecated, use image2");
    return;
  }
  pending_.FormatName = name;
}

void TCustomFFmpeg::SetRecordingTime(std::int64_t us) {
  pending_.RecordingTime = us;
  totalDuration_ = us;
}

void TCustomFFmpeg::AddMetadata(const std::string& key, const std::string& value) {
  pending_.Metadata.emplace_back(key, value);
}

void TCustomFFmpeg::AddStreamMap(const std::string& value) {
  if (static_cast<int>(streamMaps_.size()) >= maxFiles_ * kMaxStreams)
    throw FFmpegException(Format("Too many stream maps (at most %d)", maxFiles_ * kMaxStreams));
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
    m.SyncFileIndex = m.FileIndex;
    m.SyncStreamIndex = m.StreamIndex;
  }
  streamMaps_.push_back(m);
}

void TCustomFFmpeg::AddMetaDataMap(const std::string& value) {
  if (static_cast<int>(metaDataMaps_.size()) >= maxFiles_)
    throw FFmpegException(Format("Too many metadata maps (at most %d)", maxFiles_));
  const char* p = value.c_str();
  TMetaDataMap m;
  m.OutFile = static_cast<int>(CStyleInteger(&p));
  if (*p) ++p;
  m.InFile = static_cast<int>(CStyleInteger(&p));
  metaDataMaps_.push_back(m);
}

void TCustomFFmpeg::SetInputTsScale(const std::string& value) {
  const char* p = value.c_str();
  const long stream = CStyleInteger(&p);
  if (*p) ++p;
  const double scale = std::strtod(p, nullptr);
  if (stream >= kMaxStreams)
    throw FFmpegException(Format("stream index over MAX_STREAMS(%d)", kMaxStreams));
  if (stream < 0)
    throw FFmpegException(Format("Invalid stream index %ld for option itsscale", stream));
  // The scale belongs to the next input file.
  if (inputCount_ >= maxFiles_)
    throw FFmpegException(Format("max input files %d reached", maxFiles_));
  inputTsScale_[inputCount_ * kMaxStreams + stream] = scale;
}

void TCustomFFmpeg::SetTargetOption(const std::string& value) {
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
  localtime_r(&now, &local);
  pending_.VStatsFileName = ExecutableDir() + Format("vstats_%02d%02d%02d.log", local.tm_hour,
                                                     local.tm_min, local.tm_sec);
}

void TCustomFFmpeg::SetPass(const std::string& value) {
  const int pass = IntegerValue(value);
  if (pass != 1 && pass != 2) throw FFmpegException("pass number can be only 1 or 2");
  pending_.Pass = pass;
}

std::vector<TOptionEntry> TOptionHandlers::General() {
  return {
      {"L", DoNothing},
      {"h", DoNothing},
      {"version", DoNothing},
      {"formats", DoNothing},
      {"codecs", DoNothing},
      {"bsfs", DoNothing},
      {"protocols", DoNothing},
      {"filters", DoNothing},
      {"i", DoNothing},
      {"y", DoNothing},
      {"benchmark", DoNothing},
      {"timelimit",
       [](J& j, S, S) {
         GetLogger().Log(&j, llWarning, "Warning: -timelimit not implemented on Windows");
       }},
      {"threads", [](J&, S n, S) { throw FFmpegException("TODO: option - " + n); }},
      {"padtop", [](J&, S, S) { throw FFmpegException("Please use vfilters=pad"); }},
      {"padbottom", [](J&, S, S) { throw FFmpegException("Please use vfilters=pad"); }},
      {"padleft", [](J&, S, S) { throw FFmpegException("Please use vfilters=pad"); }},
      {"padright", [](J&, S, S) { throw FFmpegException("Please use vfilters=pad"); }},
      {"padcolor", [](J&, S, S) { throw FFmpegException("Please use vfilters=pad"); }},
      {"loglevel",
       [](J&, S, S v) {
         try {
           GetLogger().SetLogLevelByName(v);
         } catch (const std::invalid_argument& e) {
           throw FFmpegException(e.what());
         }
       }},
      {"f", [](J& j, S, S v) { j.SetFormat(v); }},
      {"map", [](J& j, S, S v) { j.AddStreamMap(v); }},
      {"map_meta_data", [](J& j, S, S v) { j.AddMetaDataMap(v); }},
      {"t", [](J& j, S n, S v) { j.SetRecordingTime(DurationValue(n, v)); }},
      {"fs",
       [](J& j, S, S v) {
         const std::int64_t limit = Int64Value(v);
         j.pending_.FileSizeLimit = limit > 0 ? static_cast<std::uint64_t>(limit) : 0;
       }},
      {"ss", [](J& j, S n, S v) { j.pending_.StartTime = DurationValue(n, v); }},
      {"itsoffset", [](J& j, S n, S v) { j.pending_.InputTsOffset = DurationValue(n, v); }},
      {"itsscale", [](J& j, S, S v) { j.SetInputTsScale(v); }},
      {"timestamp",
       [](J& j, S n, S v) {
         j.pending_.RecordTimestamp = std::llround(DateValue(n, v) / 1000000.0);
       }},
      {"metadata",
       [](J& j, S, S v) {
         const auto eq = v.find('=');
         if (eq == std::string::npos) throw FFmpegException("Missing =");
         j.AddMetadata(v.substr(0, eq), v.substr(eq + 1));
       }},
      {"dframes", [](J& j, S, S v) { j.pending_.MaxFrames[fkData] = IntegerValue(v); }},
      {"dump", [](J& j, S, S v) { j.pending_.PacketDump = FlagValue(v); }},
      {"hex", [](J& j, S, S v) { j.pending_.HexDump = FlagValue(v); }},
      {"re", [](J& j, S, S v) { j.pending_.RateEmulation = FlagValue(v); }},
      {"loop_input", [](J& j, S, S v) { j.pending_.LoopInput = FlagValue(v); }},
      {"loop_output", [](J& j, S, S v) { j.pending_.LoopOutput = IntegerValue(v); }},
      {"v", [](J& j, S, S v) { j.pending_.Verbose = IntegerValue(v); }},
      {"target", [](J& j, S, S v) { j.SetTargetOption(v); }},
      {"vsync", [](J& j, S, S v) { j.SetVideoSyncMethod(IntegerValue(v)); }},
      {"async", [](J& j, S, S v) { j.SetAudioSyncMethod(IntegerValue(v)); }},
      {"adrift_threshold",
       [](J& j, S, S v) { j.pending_.AudioDriftThreshold = static_cast<float>(RealValue(v)); }},
      {"copyts", [](J& j, S, S) { j.SetCopyTs(true); }},
      {"shortest", [](J& j, S, S v) { j.pending_.Shortest = FlagValue(v); }},
      {"dts_delta_threshold",
       [](J& j, S, S v) { j.pending_.DtsDeltaThreshold = static_cast<float>(RealValue(v)); }},
      {"programid", [](J& j, S, S v) { j.SetProgramId(IntegerValue(v)); }},
      {"xerror", [](J& j, S, S) { j.pending_.ExitOnError = true; }},
      {"copyinkf", [](J& j, S, S v) { j.pending_.CopyInitialNonKeyFrames = IntegerValue(v); }},
      {"isync", [](J& j, S, S v) { j.SetInputSync(FlagValue(v)); }},
      {"muxdelay", [](J& j, S, S v) { j.SetMuxMaxDelay(static_cast<float>(RealValue(v))); }},
      {"muxpreload", [](J& j, S, S v) { j.SetMuxPreload(static_cast<float>(RealValue(v))); }},
      {"vstats", [](J& j, S, S) { j.SetVStatsDefaultName(); }},
      {"vstats_file", [](J& j, S, S v) { j.pending_.VStatsFileName = v; }},
      {"pass", [](J& j, S, S v) { j.SetPass(v); }},
      {"passlogfile", [](J& j, S, S v) { j.pending_.PassLogFilePrefix = v; }},
      {"apre", [](J& j, S n, S v) { j.ApplyPreset(n, v); }},
      {"vpre", [](J& j, S n, S v) { j.ApplyPreset(n, v); }},
      {"spre", [](J& j, S n, S v) { j.ApplyPreset(n, v); }},
      {"fpre", [](J& j, S n, S v) { j.ApplyPreset(n, v); }},
  };
}

}  // namespace qv
