/*
 * Parses the quorvex-convert command line into TConvertArgs, working on the words produced by
 * SplitWords. A first pass finds --type, because it changes how later options are read; a second
 * pass handles each word, and final checks reject combinations that do not fit. With --type,
 * caption options and --size become (list, text) pairs and engine options are refused; without it
 * they fill TOutputOptions directly. ResolveWithLibraries later turns the size, time and codec
 * texts into library values, and the remaining functions give the listings, the version and
 * output-name tests.
 */
#include "ConvertArgs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <stdexcept>

#include "runtime/LibraryEntries.h"
#include "runtime/LogLevel.h"

namespace qv::cli {
namespace {

std::optional<double> ParseNumber(const std::string& text) {
  // Only digits and dots pass, which rules out signs, exponents, spaces and words like "inf";
  // "1.2.3" passes this filter, but strtod stops at the second dot, so the end check rejects it.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
    return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

int ParseCount(const std::string& option, const std::string& text, int min) {
  const std::optional<double> value = ParseNumber(text);
  // "4" and "4.0" give 4; "4.5", "0" with min 1, and "2000000" throw; the cap of 1e6 keeps the
  // cast to int in range.
  if (!value || *value != std::floor(*value) || *value < min || *value > 1e6)
    throw std::invalid_argument(option + ": not a whole number of at least " + std::to_string(min) +
                                ": " + text);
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
  // Any trailing "-pal" or "-ntsc" is stripped and sets TargetNorm, and 0 means no norm was given;
  // "dvd-pal" gives Target 3 with norm 1. The length test needs text before the suffix, so "-pal"
  // alone is kept whole and then rejected.
  std::string type = text;
  o.TargetNorm = 0;
  for (const auto& [suffix, norm] : {std::pair{"-pal", 1}, {"-ntsc", 2}}) {
    const std::string s = suffix;
    if (type.size() > s.size() && type.compare(type.size() - s.size(), s.size(), s) == 0) {
      type.resize(type.size() - s.size());
      o.TargetNorm = norm;
    }
  }
  if (type == "vcd")
    o.Target = 1;
  else if (type == "svcd")
    o.Target = 2;
  else if (type == "dvd")
    o.Target = 3;
  else
    throw std::invalid_argument("--target: vcd, svcd or dvd, optionally with -pal or -ntsc, not " +
                                text);
}

// The extension a muxer name suggests for outputs named in a folder.
std::string ExtensionOfFormat(const std::string& format) {
  // Any other muxer name is used as its own extension, so "mp4" gives "mp4" and "avi" gives "avi".
  if (format == "matroska") return "mkv";
  if (format == "mpegts") return "ts";
  if (format == "mpeg" || format == "vob" || format == "dvd" || format == "svcd" || format == "vcd")
    return "mpg";
  if (format == "ipod") return "m4v";
  return format;
}

// "HH:MM:SS-HH:MM:SS", or whole seconds "5-15", into the six clip boxes.
std::array<std::string, 6> ParseCut(const std::string& text) {
  // The first branch takes whole seconds: "5-15" gives 0,0,5 and 0,0,15, and "3725-4000" gives
  // 1,2,5 and 1,6,40. The limit of nine digits per side keeps atoll in range.
  std::array<std::string, 6> boxes;
  const std::size_t dash = text.find('-');
  if (dash != std::string::npos && dash > 0 && dash + 1 < text.size() &&
      text.find_first_not_of("0123456789-") == std::string::npos &&
      text.find('-', dash + 1) == std::string::npos && dash <= 9 && text.size() - dash - 1 <= 9) {
    const long long range[] = {std::atoll(text.substr(0, dash).c_str()),
                               std::atoll(text.substr(dash + 1).c_str())};
    for (int k = 0; k < 2; ++k) {
      boxes[3 * k] = std::to_string(range[k] / 3600);
      boxes[3 * k + 1] = std::to_string(range[k] / 60 % 60);
      boxes[3 * k + 2] = std::to_string(range[k] % 60);
    }
    for (const std::string& b : boxes)
      if (b.size() > 6)
        throw std::invalid_argument("--cut: HH:MM:SS-HH:MM:SS or seconds like 5-15, not " + text);
    return boxes;
  }
  // Otherwise the text is read as HH:MM:SS-HH:MM:SS. Digits join the current box, ':' moves on
  // except after a seconds box, and '-' is allowed only after the first seconds box. "1:2:3-4:5:6"
  // ends at box 5; every box needs 1 to 6 digits, and any other character or separator count
  // throws.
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
  if (!ok || box != 5)
    throw std::invalid_argument("--cut: HH:MM:SS-HH:MM:SS or seconds like 5-15, not " + text);
  return boxes;
}

// The options that choose an entry of the type's lists by its caption.
constexpr std::pair<const char*, app::DialogList> kCaptionOptions[] = {
    {"--vc", app::DialogList::VideoEncoder},
    {"--vb", app::DialogList::VideoBitrate},
    {"--fs", app::DialogList::FrameSize},
    {"--fr", app::DialogList::FrameRate},
    {"--acodec-caption", app::DialogList::AudioEncoder},
    {"--ab", app::DialogList::AudioBitrate},
    {"--ar", app::DialogList::SampleRate},
    {"--aspect", app::DialogList::Aspect},
    {"--volume", app::DialogList::Volume},
    {"--channels", app::DialogList::Channels},
};

}  // namespace

// A k or K suffix multiplies by 1000 and m or M by 1000000; "816k" gives 816000, "1.5M" gives
// 1500000 and "64000" gives 64000. A lone "k", or a result below 1 or above INT_MAX, gives
// nullopt; "0.5" is refused for that reason.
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
  std::int64_t us = 0;
  // The last argument 1 asks av_parse_time for a duration, so "12.5", "2s", "1500ms" and
  // "HH:MM:SS[.mmm]" all give microseconds; negative results are refused.
  if (text.empty() || lib::av_parse_time(&us, text.c_str(), 1) < 0 || us < 0) return std::nullopt;
  // Far beyond any medium, and safe to add to another time in microseconds.
  if (static_cast<double>(us) > kMaxTimeSeconds * 1e6) return std::nullopt;
  return us;
}

namespace {

// "--opt=value" as two words, and everything after "--" an input (marked by a leading NUL,
// which no option and no file name holds).
std::vector<std::string> SplitWords(const std::vector<std::string>& args) {
  // {"--vb=816k", "--", "-x.mp4"} gives "--vb", "816k" and a marked "-x.mp4". Only the first '='
  // splits, so "--set=a=b" gives "--set" and "a=b"; any "--" after the first is an input.
  std::vector<std::string> words;
  bool options = true;
  for (const std::string& arg : args) {
    if (options && arg == "--") {
      options = false;
    } else if (!options) {
      words.push_back(std::string(1, '\0') + arg);
    } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0 &&
               arg.find('=') != std::string::npos) {
      const std::size_t eq = arg.find('=');
      words.push_back(arg.substr(0, eq));
      words.push_back(arg.substr(eq + 1));
    } else {
      words.push_back(arg);
    }
  }
  return words;
}

// The level names listed in the --loglevel error message.
constexpr const char* kLogLevels =
    "quiet, panic, fatal, error, warning, info, verbose, debug or a number";

}  // namespace

TConvertArgs ParseConvertArgs(const std::vector<std::string>& rawArgs) {
  TConvertArgs a;
  TOutputOptions& o = a.Options;
  if (rawArgs.empty()) throw std::invalid_argument("no input file");
  // Before the main loop, every --type followed by a word sets Type, and the last one wins; its
  // value may also be a marked input word, which ParseCount rejects because of the NUL.
  const std::vector<std::string> args = SplitWords(rawArgs);
  // With --type the model's lists give the options: --vb, --ab and --ar take captions then.
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--type") a.Type = ParseCount("--type", args[i + 1], 1);
  // The if-chain below sets this through comma expressions, keeping the last engine option seen,
  // only so that the --type error can name it.
  std::string engineOption;  // an engine option given, which --type does not take
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Marked words come from after "--" and are inputs even when they begin with '-'.
    if (!arg.empty() && arg[0] == '\0') {
      a.Inputs.push_back(arg.substr(1));
      continue;
    }
    // Takes the next word and strips an input's mark, so "-o -- out" still sets the output to
    // "out".
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw std::invalid_argument(arg + ": a value is missing");
      const std::string& v = args[++i];
      return !v.empty() && v[0] == '\0' ? v.substr(1) : v;
    };
    auto bits = [&]() {
      const std::string v = value();
      const std::optional<int> b = ParseBits(v);
      if (!b)
        throw std::invalid_argument(arg + ": bits per second like 64000, 816k or 1M, not " + v);
      return *b;
    };
    const auto caption = std::find_if(std::begin(kCaptionOptions), std::end(kCaptionOptions),
                                      [&](const auto& c) { return arg == c.first; });
    // With --type, caption options and --size are stored as pairs in the order given, to be
    // matched against the type's lists later.
    if (a.Type != 0 && caption != std::end(kCaptionOptions)) {
      a.Captions.emplace_back(caption->second, value());
      continue;
    }
    if (a.Type != 0 && arg == "--size") {  // the frame size list, by value
      a.Captions.emplace_back(app::DialogList::FrameSize, value());
      continue;
    }
    if (arg == "--type") {
      // The value was parsed in the first pass; here it is only skipped.
      value();
      continue;
    }
    if (arg == "--list-types")
      a.ListTypes = true;
    else if (arg == "--hflip")
      a.HFlip = true;
    else if (arg == "--vflip")
      a.VFlip = true;
    else if (arg == "--negate")
      a.Negate = true;
    else if (arg == "--cut") {
      a.Cut = ParseCut(value());
      a.CutGiven = true;
    } else if (caption != std::end(kCaptionOptions) && arg != "--vb" && arg != "--ab" &&
               arg != "--ar")
      throw std::invalid_argument(arg + ": only with --type");
    else if (arg == "-h" || arg == "--help")
      a.Help = true;
    else if (arg == "--version")
      a.Version = true;
    else if (arg == "--list-encoders")
      a.ListEncoders = true;
    else if (arg == "--json")
      a.Json = true;
    else if (arg == "--list-formats")
      a.ListFormats = true;
    else if (arg == "-o" || arg == "--output")
      a.Output = value();
    else if (arg == "--info")
      a.Info = true;
    else if (arg == "--vcodec" && (engineOption = arg, true))
      o.VideoCodec = value();
    else if (arg == "--acodec" && (engineOption = arg, true))
      o.AudioCodec = value();
    else if (arg == "--vn" && (engineOption = arg, true))
      o.DisableVideo = true;
    else if (arg == "--an" && (engineOption = arg, true))
      o.DisableAudio = true;
    else if (arg == "--size" && (engineOption = arg, true))
      a.SizeText = value();
    else if (arg == "--rate" && (engineOption = arg, true))
      o.FrameRate = value();
    else if (arg == "--vb" && (engineOption = arg, true))
      o.VideoBitrate = bits();
    else if (arg == "--ab" && (engineOption = arg, true))
      o.AudioBitrate = bits();
    else if (arg == "--ar" && (engineOption = arg, true))
      o.AudioSampleRate = ParseCount(arg, value(), 1);
    else if (arg == "--ac" && (engineOption = arg, true))
      o.AudioChannels = ParseCount(arg, value(), 1);
    else if (arg == "--start" && (engineOption = arg, true))
      a.StartText = value();
    else if (arg == "--duration" && (engineOption = arg, true))
      a.DurationText = value();
    else if (arg == "--target" && (engineOption = arg, true))
      ParseTarget(value(), o);
    else if (arg == "--format" && (engineOption = arg, true))
      o.FileFormat = value();
    else if (arg == "--ext" && (engineOption = arg, true))
      a.Extension = value();
    else if (arg == "--set" && (engineOption = arg, true)) {
      const std::string v = value();
      // The value needs an '=' that is not its first character: "crf=23" passes, while "=23" and
      // "crf" throw.
      if (v.find('=') == std::string::npos || v.front() == '=')
        throw std::invalid_argument("--set: name=value, not " + v);
      a.Sets.push_back(v);
    } else if (arg == "--jobs")
      a.Jobs = ParseCount(arg, value(), 1);
    else if (arg == "--priority")
      a.Priority = ParsePriority(value());
    else if (arg == "--overwrite")
      a.Overwrite = true;
    else if (arg == "--skip-existing")
      a.SkipExisting = true;
    else if (arg == "--no-progress")
      a.NoProgress = true;
    else if (arg == "--progress-json")
      a.ProgressJson = true;
    else if (arg == "--loglevel") {
      a.LogLevel = value();
      try {
        // Called only to validate the name; its own message is replaced with the list of accepted
        // levels.
        LibraryLevelFromName(a.LogLevel);
      } catch (const std::invalid_argument&) {
        throw std::invalid_argument("--loglevel: " + std::string(kLogLevels) + ", not " +
                                    a.LogLevel);
      }
    } else if (arg.size() > 1 && arg[0] == '-')
      throw std::invalid_argument("unknown option " + arg);
    else
      a.Inputs.push_back(arg);
  }
  if (a.Json && !a.ListTypes)
    throw std::invalid_argument("--json: only with --list-types (see --progress-json)");
  if (a.Overwrite && a.SkipExisting)
    throw std::invalid_argument("--overwrite and --skip-existing: one or the other");
  // Help, version and listing requests need neither inputs nor an output.
  if (a.Help || a.Version || a.ListTypes || a.ListEncoders || a.ListFormats) return a;
  if (a.Inputs.empty()) throw std::invalid_argument(a.Info ? "--info: no file" : "no input file");
  if (a.Info) return a;
  // Picture filters and --cut exist only for typed conversions.
  if (a.Type == 0 && (a.HFlip || a.VFlip || a.Negate || a.CutGiven))
    throw std::invalid_argument("--hflip, --vflip, --negate and --cut: only with --type");
  if (a.Type != 0) {
    // Any engine option is refused with --type, and the error names the last one given.
    if (!engineOption.empty())
      throw std::invalid_argument(engineOption +
                                  ": not with --type (the type's entries are chosen by caption)");
    return a;
  }
  if (a.Output.empty()) throw std::invalid_argument("no output: -o FILE (one input) or -o FOLDER");
  if (o.DisableVideo && o.DisableAudio)
    throw std::invalid_argument("--vn and --an: nothing would be left to convert");
  // The --set values are joined by newlines, so {"a=1", "b=2"} gives "a=1\nb=2".
  for (std::size_t k = 0; k < a.Sets.size(); ++k) o.ExtOptions += (k ? "\n" : "") + a.Sets[k];
  // ".mp4" becomes "mp4"; an empty extension comes from --format, so matroska gives "mkv", and
  // with no format it is "mkv".
  if (!a.Extension.empty() && a.Extension.front() == '.') a.Extension.erase(0, 1);
  if (a.Extension.empty())
    a.Extension = o.FileFormat.empty() ? "mkv" : ExtensionOfFormat(o.FileFormat);
  return a;
}

std::string ConvertUsage() {
  return "usage: quorvex-convert [options] INPUT... -o OUTPUT_OR_FOLDER\n"
         "       quorvex-convert --type N [entries] INPUT... [-o FOLDER]\n"
         "       quorvex-convert --list-types | --list-encoders | --list-formats | --version\n"
         "       quorvex-convert --info FILE...\n"
         "\n"
         "One input and -o NAME.EXT: the output file. Otherwise -o names a folder (created when\n"
         "missing) and each output takes its input's name with the extension of --ext (default:\n"
         "from --format, else mkv). Options also take --name=value; -- ends the options.\n"
         "\n"
         "  --vcodec NAME      video encoder or codec (libx264, h264, mpeg4; copy: keep the "
         "stream)\n"
         "  --acodec NAME      audio encoder or codec (libmp3lame, mp3, aac; copy: keep the "
         "stream)\n"
         "  --vn, --an         no video, no audio (outputs of mp3, m4a, wav, flac, ogg, wma, ac3,\n"
         "                     amr and mp2 get no video unless --vcodec asks for it)\n"
         "  --size SIZE        picture size, WxH or a name (hd720, vga, pal ...)\n"
         "  --rate R           frame rate (25, 30000/1001, pal ...)\n"
         "  --vb BITS          video bit rate, bits per second (816k, 1M)\n"
         "  --ab BITS          audio bit rate, bits per second (128k)\n"
         "  --ar HZ            audio sample rate\n"
         "  --ac N             audio channels\n"
         "  --start TIME       start position: seconds (12.5, 2s, 1500ms) or HH:MM:SS[.mmm]\n"
         "  --duration TIME    length to convert\n"
         "  --target T         vcd, svcd or dvd, optionally -pal or -ntsc\n"
         "  --format NAME      output container (--list-formats)\n"
         "  --ext EXT          extension of outputs named in a folder\n"
         "  --set NAME=VALUE   any engine option for the outputs (repeatable); a refused one is an "
         "error\n"
         "  --jobs N           files converted at once (default 1)\n"
         "  --priority P       idle, lowest, lower or normal (default normal)\n"
         "  --overwrite        replace existing outputs (default: name(New_n).ext)\n"
         "  --skip-existing    leave existing outputs and skip their inputs\n"
         "                     (an input is never replaced: its name gets name(New_n).ext)\n"
         "  --loglevel L       quiet, panic, fatal, error, warning, info, verbose, debug\n"
         "  --no-progress      no progress lines (the result of each file is still printed)\n"
         "  --progress-json    one JSON object per progress report on standard output\n"
         "  --info FILE...     print each file's format and streams\n"
         "\n"
         "--type N converts as output type N of --list-types does, with the type's default\n"
         "entries; outputs go to FOLDER (default: the OutPath of system.ini), named after the\n"
         "input with the type's extension. Entries are chosen by exact caption or by value\n"
         "(--vb 768, --ab 128k, --fs 480x272, --fr 29.97, --ar 24000):\n"
         "  --vc, --vb, --fs, --fr, --acodec-caption, --ab, --ar, --aspect, --volume, --channels\n"
         "  --hflip, --vflip, --negate   picture filters\n"
         "  --size WxH                   the frame size entry by value (as --fs 1280x720)\n"
         "  --cut HH:MM:SS-HH:MM:SS       convert only this range (one input); also seconds: 5-15\n"
         "  --list-types [--json]        the output types, their encoders, size and rates, and\n"
         "                               whether they can be converted here\n"
         "\n"
         "Ctrl+C stops every task cleanly (outputs stay playable); a second Ctrl+C aborts.\n"
         "Exit status: 0 every task finished, 3 finished but with warnings (an input ended\n"
         "early or held damaged data), 1 a task failed, 2 a wrong command line, 130 stopped by\n"
         "Ctrl+C, 143 stopped by SIGTERM.\n";
}

// Turns the texts kept by ParseConvertArgs into library values, and throws invalid_argument naming
// the option on failure; "hd720" becomes "1280x720", and the times become microseconds.
void ResolveWithLibraries(TConvertArgs& a) {
  TOutputOptions& o = a.Options;
  if (!a.SizeText.empty()) {
    int w = 0, h = 0;
    if (lib::av_parse_video_size(&w, &h, a.SizeText.c_str()) < 0)
      throw std::invalid_argument("--size: WIDTHxHEIGHT or a size name (hd720, vga ...), not " +
                                  a.SizeText);
    o.FrameSize = std::to_string(w) + "x" + std::to_string(h);
  }
  const std::pair<const char*, std::string*> times[] = {{"--start", &a.StartText},
                                                        {"--duration", &a.DurationText}};
  for (const auto& [option, text] : times) {
    if (text->empty()) continue;
    const std::optional<std::int64_t> t = ParseTime(*text);
    if (!t)
      throw std::invalid_argument(
          std::string(option) + ": seconds (12.5, 2s, 1500ms) or HH:MM:SS[.mmm], at most " +
          std::to_string(static_cast<long long>(kMaxTimeSeconds)) + " seconds, not " + *text);
    (text == &a.StartText ? o.StartTime : o.RecordingTime) = *t;
  }
  // A codec's name ("h264", "mp3") means the encoder the library prefers for it, as in
  // ffmpeg; an encoder's own name, "copy" and anything the engine knows otherwise stay.
  for (std::string* name : {&o.VideoCodec, &o.AudioCodec}) {
    // Empty names, "copy" and real encoder names stay; "h264" is not an encoder name, so the
    // encoder for its descriptor's id replaces it, and a name known to neither stays as given.
    if (name->empty() || *name == "copy" ||
        lib::avcodec_find_encoder_by_name(name->c_str()) != nullptr)
      continue;
    const AVCodecDescriptor* codec = lib::avcodec_descriptor_get_by_name(name->c_str());
    const AVCodec* encoder = codec != nullptr ? lib::avcodec_find_encoder(codec->id) : nullptr;
    if (encoder != nullptr) *name = encoder->name;
  }
}

// One line per encoder: its kind letter (V, A, S, or '.' for others), its name padded to 20
// columns, the codec name or "?", then the long name.
std::string EncoderListText() {
  std::string text;
  void* it = nullptr;
  while (const AVCodec* c = lib::av_codec_iterate(&it)) {
    if (!lib::av_codec_is_encoder(c)) continue;
    const char kind = c->type == AVMEDIA_TYPE_VIDEO      ? 'V'
                      : c->type == AVMEDIA_TYPE_AUDIO    ? 'A'
                      : c->type == AVMEDIA_TYPE_SUBTITLE ? 'S'
                                                         : '.';
    const AVCodecDescriptor* d = lib::avcodec_descriptor_get(c->id);
    text += std::string(1, kind) + "  " + c->name;
    // A name of 20 or more characters gets a single space, so its later columns shift to the
    // right.
    text.append(c->name && std::strlen(c->name) < 20 ? 20 - std::strlen(c->name) : 1, ' ');
    text += std::string(d != nullptr ? d->name : "?") + "  " + (c->long_name ? c->long_name : "") +
            "\n";
  }
  return "   encoder             codec  description\n" + text;
}

// One line per muxer: the name padded to 20 columns, the extensions or "-" padded to 12, then the
// long name.
std::string FormatListText() {
  std::string text = "   format              extensions  description\n";
  void* it = nullptr;
  while (const AVOutputFormat* f = lib::av_muxer_iterate(&it)) {
    std::string name = f->name;
    name.append(name.size() < 20 ? 20 - name.size() : 1, ' ');
    std::string ext = f->extensions ? f->extensions : "-";
    ext.append(ext.size() < 12 ? 12 - ext.size() : 1, ' ');
    text += "   " + name + ext + (f->long_name ? f->long_name : "") + "\n";
  }
  return text;
}

// "out.mp4" names a file. "out" has no extension, ".mkv" has no extension as a whole stem, "x.1"
// has no letter, "a.toolong1" has an extension longer than 6 with its dot, and an existing folder
// "clip.mp4" is a directory, so all of these give false.
bool NamesAFile(const std::string& output) {
  const std::filesystem::path path(output);
  const std::string stem = path.stem().string(), ext = path.extension().string();
  if (stem.empty() || stem == "." || ext.size() < 2 || ext.size() > 6) return false;
  bool letter = false;
  for (std::size_t i = 1; i < ext.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(ext[i]);
    if (!std::isalnum(c)) return false;
    letter = letter || std::isalpha(c);
  }
  std::error_code error;
  return letter && !std::filesystem::is_directory(path, error);
}

// Only the last dot counts, and it must be in the final path part; the test ignores case, so
// "Song.MP3" is true while "dir.mp3/video" and "clip.mp4" are false.
bool IsAudioOnlyExtension(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos) return false;
  std::string ext = fileName.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* e :
       {"mp3", "m4a", "wav", "flac", "ogg", "oga", "wma", "ac3", "amr", "mp2", "aac", "opus"})
    if (ext == e) return true;
  return false;
}

std::string ConvertVersion() {
#ifdef QV_VERSION
  // QV_VERSION is joined to the literals at compile time, so it must be a string literal.
  return "quorvex-convert " QV_VERSION "\n";
#else
  return "quorvex-convert 1.0\n";
#endif
}

}  // namespace qv::cli
