#include "ConvertArgs.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <stdexcept>

namespace qv::cli {
namespace {

std::optional<double> ParseNumber(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

int ParseCount(const std::string& option, const std::string& text, int min) {
  const std::optional<double> value = ParseNumber(text);
  if (!value || *value != std::floor(*value) || *value < min || *value > 1e6)
    throw std::invalid_argument(option + ": not a whole number of at least " + std::to_string(min) + ": " + text);
  return static_cast<int>(*value);
}

TThreadPriority ParsePriority(const std::string& text) {
  if (text == "idle") return tpIdle;
  if (text == "lowest") return tpLowest;
  if (text == "lower") return tpLower;
  if (text == "normal") return tpNormal;
  throw std::invalid_argument("--priority: idle, lowest, lower or normal, not " + text);
}

// "vcd", "svcd" or "dvd", optionally with "-pal" or "-ntsc".
void ParseTarget(const std::string& text, TOutputOptions& o) {
  std::string type = text;
  o.TargetNorm = 0;
  for (const auto& [suffix, norm] : {std::pair{"-pal", 1}, {"-ntsc", 2}}) {
    const std::string s = suffix;
    if (type.size() > s.size() && type.compare(type.size() - s.size(), s.size(), s) == 0) {
      type.resize(type.size() - s.size());
      o.TargetNorm = norm;
    }
  }
  if (type == "vcd") o.Target = 1;
  else if (type == "svcd") o.Target = 2;
  else if (type == "dvd") o.Target = 3;
  else throw std::invalid_argument("--target: vcd, svcd or dvd, optionally with -pal or -ntsc, not " + text);
}

std::string FrameSizeOf(const std::string& text) {
  const auto x = text.find('x');
  const std::optional<double> w = x == std::string::npos ? std::nullopt : ParseNumber(text.substr(0, x));
  const std::optional<double> h = x == std::string::npos ? std::nullopt : ParseNumber(text.substr(x + 1));
  if (!w || !h || *w < 1 || *h < 1) throw std::invalid_argument("--size: WIDTHxHEIGHT, not " + text);
  return text;
}

// The extension a muxer name suggests for outputs named in a folder.
std::string ExtensionOfFormat(const std::string& format) {
  if (format == "matroska") return "mkv";
  if (format == "mpegts") return "ts";
  if (format == "mpeg" || format == "vob" || format == "dvd" || format == "svcd" || format == "vcd") return "mpg";
  if (format == "ipod") return "m4v";
  return format;
}

// "HH:MM:SS-HH:MM:SS" into the six clip boxes.
std::array<std::string, 6> ParseCut(const std::string& text) {
  std::array<std::string, 6> boxes;
  std::size_t box = 0;
  bool ok = !text.empty();
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (box < boxes.size()) boxes[box] += c;
    } else if ((c == ':' && box % 3 != 2) || (c == '-' && box == 2)) {
      ++box;
    } else {
      ok = false;
    }
  }
  for (const std::string& b : boxes) ok = ok && !b.empty() && b.size() <= 6;
  if (!ok || box != 5) throw std::invalid_argument("--cut: HH:MM:SS-HH:MM:SS, not " + text);
  return boxes;
}

// The options that choose an entry of the type's lists by its caption.
constexpr std::pair<const char*, app::DialogList> kCaptionOptions[] = {
    {"--vc", app::DialogList::VideoEncoder},   {"--vb", app::DialogList::VideoBitrate},
    {"--fs", app::DialogList::FrameSize},      {"--fr", app::DialogList::FrameRate},
    {"--acodec-caption", app::DialogList::AudioEncoder}, {"--ab", app::DialogList::AudioBitrate},
    {"--ar", app::DialogList::SampleRate},     {"--aspect", app::DialogList::Aspect},
    {"--volume", app::DialogList::Volume},     {"--channels", app::DialogList::Channels},
};

}  // namespace

std::optional<int> ParseBits(const std::string& text) {
  if (text.empty()) return std::nullopt;
  double factor = 1;
  std::string digits = text;
  const char last = text.back();
  if (last == 'k' || last == 'K') factor = 1000;
  if (last == 'm' || last == 'M') factor = 1000000;
  if (factor != 1) digits.pop_back();
  const std::optional<double> value = ParseNumber(digits);
  if (!value || *value * factor < 1 || *value * factor > 2147483647.0) return std::nullopt;
  return static_cast<int>(std::lround(*value * factor));
}

std::optional<std::int64_t> ParseTime(const std::string& text) {
  double seconds = 0;
  std::size_t start = 0;
  int parts = 0;
  for (;;) {
    const std::size_t colon = text.find(':', start);
    const std::string part = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    const std::optional<double> value = ParseNumber(part);
    if (!value) return std::nullopt;
    if (colon != std::string::npos && *value != std::floor(*value)) return std::nullopt;
    if (parts > 0 && *value >= 60) return std::nullopt;
    seconds = seconds * 60 + *value;
    if (++parts > 3) return std::nullopt;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  // Far beyond any medium, and safe to add to another time in microseconds.
  if (!(seconds <= kMaxTimeSeconds)) return std::nullopt;
  return static_cast<std::int64_t>(std::llround(seconds * 1000000.0));
}

TConvertArgs ParseConvertArgs(const std::vector<std::string>& args) {
  TConvertArgs a;
  TOutputOptions& o = a.Options;
  // With --type the model's lists give the options: --vb, --ab and --ar take captions then.
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--type") a.Type = ParseCount("--type", args[i + 1], 1);
  std::string engineOption;  // an engine option given, which --type does not take
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(arg + ": a value is missing");
      return args[++i];
    };
    auto bits = [&]() {
      const std::string& v = value();
      const std::optional<int> b = ParseBits(v);
      if (!b) throw std::invalid_argument(arg + ": bits per second like 64000, 816k or 1M, not " + v);
      return *b;
    };
    auto time = [&]() {
      const std::string& v = value();
      const std::optional<std::int64_t> t = ParseTime(v);
      if (!t)
        throw std::invalid_argument(arg + ": seconds or HH:MM:SS[.mmm], at most " +
                                    std::to_string(static_cast<long long>(kMaxTimeSeconds)) + " seconds, not " + v);
      return *t;
    };
    const auto caption = std::find_if(std::begin(kCaptionOptions), std::end(kCaptionOptions),
                                      [&](const auto& c) { return arg == c.first; });
    if (a.Type != 0 && caption != std::end(kCaptionOptions)) {
      a.Captions.emplace_back(caption->second, value());
      continue;
    }
    if (arg == "--type") {
      value();
      continue;
    }
    if (arg == "--list-types") a.ListTypes = true;
    else if (arg == "--hflip") a.HFlip = true;
    else if (arg == "--vflip") a.VFlip = true;
    else if (arg == "--negate") a.Negate = true;
    else if (arg == "--cut") {
      a.Cut = ParseCut(value());
      a.CutGiven = true;
    } else if (caption != std::end(kCaptionOptions) && arg != "--vb" && arg != "--ab" && arg != "--ar")
      throw std::invalid_argument(arg + ": only with --type");
    else if (arg == "-h" || arg == "--help") a.Help = true;
    else if (arg == "-o" || arg == "--output") a.Output = value();
    else if (arg == "--info") a.InfoFile = value();
    else if (arg == "--vcodec" && (engineOption = arg, true)) o.VideoCodec = value();
    else if (arg == "--acodec" && (engineOption = arg, true)) o.AudioCodec = value();
    else if (arg == "--size" && (engineOption = arg, true)) o.FrameSize = FrameSizeOf(value());
    else if (arg == "--rate" && (engineOption = arg, true)) o.FrameRate = value();
    else if (arg == "--vb" && (engineOption = arg, true)) o.VideoBitrate = bits();
    else if (arg == "--ab" && (engineOption = arg, true)) o.AudioBitrate = bits();
    else if (arg == "--ar" && (engineOption = arg, true)) o.AudioSampleRate = ParseCount(arg, value(), 1);
    else if (arg == "--ac" && (engineOption = arg, true)) o.AudioChannels = ParseCount(arg, value(), 1);
    else if (arg == "--start" && (engineOption = arg, true)) o.StartTime = time();
    else if (arg == "--duration" && (engineOption = arg, true)) o.RecordingTime = time();
    else if (arg == "--target" && (engineOption = arg, true)) ParseTarget(value(), o);
    else if (arg == "--format" && (engineOption = arg, true)) o.FileFormat = value();
    else if (arg == "--ext" && (engineOption = arg, true)) a.Extension = value();
    else if (arg == "--set" && (engineOption = arg, true)) {
      const std::string& v = value();
      if (v.find('=') == std::string::npos || v.front() == '=')
        throw std::invalid_argument("--set: name=value, not " + v);
      a.Sets.push_back(v);
    } else if (arg == "--jobs") a.Jobs = ParseCount(arg, value(), 1);
    else if (arg == "--priority") a.Priority = ParsePriority(value());
    else if (arg == "--overwrite") a.Overwrite = true;
    else if (arg == "--loglevel") a.LogLevel = value();
    else if (arg.size() > 1 && arg[0] == '-') throw std::invalid_argument("unknown option " + arg);
    else a.Inputs.push_back(arg);
  }
  if (a.Help || !a.InfoFile.empty() || a.ListTypes) return a;
  if (a.Inputs.empty()) throw std::invalid_argument("no input file");
  if (a.Type == 0 && (a.HFlip || a.VFlip || a.Negate || a.CutGiven))
    throw std::invalid_argument("--hflip, --vflip, --negate and --cut: only with --type");
  if (a.Type != 0) {
    if (!engineOption.empty())
      throw std::invalid_argument(engineOption + ": not with --type (the type's entries are chosen by caption)");
    return a;
  }
  if (a.Output.empty()) throw std::invalid_argument("no output: -o FILE (one input) or -o FOLDER");
  for (std::size_t k = 0; k < a.Sets.size(); ++k) o.ExtOptions += (k ? "\n" : "") + a.Sets[k];
  if (!a.Extension.empty() && a.Extension.front() == '.') a.Extension.erase(0, 1);
  if (a.Extension.empty()) a.Extension = o.FileFormat.empty() ? "mkv" : ExtensionOfFormat(o.FileFormat);
  return a;
}

std::string ConvertUsage() {
  return "usage: quorvex-convert [options] INPUT... -o OUTPUT_OR_FOLDER\n"
         "       quorvex-convert --type N [entries] INPUT... [-o FOLDER]\n"
         "       quorvex-convert --list-types\n"
         "       quorvex-convert --info FILE\n"
         "\n"
         "One input: -o names the output file. Several inputs: -o names a folder and each output\n"
         "takes its input's name with the extension of --ext (default: from --format, else mkv).\n"
         "\n"
         "  --vcodec NAME      video encoder (copy: keep the stream)\n"
         "  --acodec NAME      audio encoder (copy: keep the stream)\n"
         "  --size WxH         picture size\n"
         "  --rate R           frame rate (25, 30000/1001, pal ...)\n"
         "  --vb BITS          video bit rate, bits per second (816k, 1M)\n"
         "  --ab BITS          audio bit rate, bits per second (128k)\n"
         "  --ar HZ            audio sample rate\n"
         "  --ac N             audio channels\n"
         "  --start TIME       start position, seconds or HH:MM:SS[.mmm]\n"
         "  --duration TIME    length to convert\n"
         "  --target T         vcd, svcd or dvd, optionally -pal or -ntsc\n"
         "  --format NAME      output container\n"
         "  --ext EXT          extension of outputs named in a folder\n"
         "  --set NAME=VALUE   any engine option for the outputs (repeatable)\n"
         "  --jobs N           files converted at once (default 1)\n"
         "  --priority P       idle, lowest, lower or normal (default normal)\n"
         "  --overwrite        replace existing outputs (default: name(New_n).ext); an input is\n"
         "                     never replaced, its name gets name(New_n).ext in any case\n"
         "  --loglevel L       quiet, panic, fatal, error, warning, info, verbose, debug\n"
         "  --info FILE        print the file's format and streams\n"
         "\n"
         "\n"
         "--type N converts as output type N of --list-types does, with the type's default\n"
         "entries; outputs go to FOLDER (default: the OutPath of system.ini), named after the\n"
         "input with the type's extension. Entries are chosen by their exact caption:\n"
         "  --vc, --vb, --fs, --fr, --acodec-caption, --ab, --ar, --aspect, --volume, --channels\n"
         "  --hflip, --vflip, --negate   picture filters\n"
         "  --cut HH:MM:SS-HH:MM:SS       convert only this range (one input)\n"
         "  --list-types                 the output types and whether they can be converted here\n"
         "\n"
         "Ctrl+C stops every task cleanly (outputs stay playable); a second Ctrl+C aborts.\n"
         "Exit status: 0 every task finished, 3 finished but with warnings (an input ended\n"
         "early or held damaged data), 1 a task failed, 130 stopped by Ctrl+C, 2 a wrong command line.\n";
}

}  // namespace qv::cli
