/*
 * Turns quorvex-play's argument list into a TPlayArgs and gives the usage text printed for --help.
 * ParsePlayArgs walks the arguments once: options that take a value pull the next argument through
 * a small helper, and numbers go through Number so that any parse failure is reported with the
 * option's name. The first argument that is not an option becomes the file. Checks that span
 * several options run only after the whole list has been read.
 */
#include "PlayArgs.h"

#include <cstdio>
#include <stdexcept>

namespace qv::cli {

namespace {

// Accepts the text only if std::stod used all of it: "1.5s" stops after three of four characters
// and is refused. The exceptions std::stod throws (no digits, out of range) are swallowed so the
// single message names the option.
double Number(const std::string& option, const std::string& text) {
  try {
    std::size_t used = 0;
    const double v = std::stod(text, &used);
    if (used == text.size()) return v;
  } catch (const std::exception&) {
  }
  throw std::invalid_argument(option + " takes a number, not \"" + text + "\"");
}

}  // namespace

std::string PlayUsage() {
  return "usage: quorvex-play FILE [options]\n"
         "  --paused          open paused on the first picture\n"
         "  --seek SECONDS    start at that position\n"
         "  --mute            start muted\n"
         "  --volume 0..128   sound level (128 is full)\n"
         "  --nodisp          no window (sound only)\n"
         "  --noaudio         no sound\n"
         "  --novideo         no pictures\n"
         "  --autoexit        quit at the end of the file\n"
         "  --size WxH        window size\n"
         "  --aspect R        picture aspect (0: the file's own, -1: fill the window)\n"
         "  --loglevel L      quiet, panic, fatal, error, warning, info, verbose, debug\n"
         "  --stats           a status line about twice a second on standard error\n"
         "keys: space pause/resume, left/right seek 10 s, m mute, q or Escape quit;\n"
         "a click on the window seeks to that part of the file\n";
}

TPlayArgs ParsePlayArgs(const std::vector<std::string>& args) {
  TPlayArgs a;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& o = args[i];
    // Moves i on to the value, so the loop skips that value on its next turn. An option given last
    // with no value throws.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(o + " needs a value");
      return args[++i];
    };
    if (o == "--help" || o == "-h") {
      a.Help = true;
    } else if (o == "--paused") {
      a.Paused = true;
    } else if (o == "--seek") {
      a.SeekSeconds = Number(o, value());
      if (a.SeekSeconds < 0)
        throw std::invalid_argument("--seek takes a position of 0 seconds or more");
    } else if (o == "--mute") {
      a.Mute = true;
    } else if (o == "--volume") {
      const double v = Number(o, value());
      // The range test runs before the cast, so the cast never sees a value outside int. The
      // equality test refuses fractions: 64.5 differs from 64.
      if (v < 0 || v > 128 || v != static_cast<int>(v))
        throw std::invalid_argument("--volume takes 0 to 128");
      a.Volume = static_cast<int>(v);
    } else if (o == "--nodisp") {
      a.NoDisplay = true;
    } else if (o == "--noaudio") {
      a.NoAudio = true;
    } else if (o == "--novideo") {
      a.NoVideo = true;
    } else if (o == "--autoexit") {
      a.AutoExit = true;
    } else if (o == "--size") {
      const std::string& s = value();
      int w = 0, h = 0;
      char rest = 0;
      // %c catches trailing text. "640x480" gives 2 and is accepted, "640x480p" gives 3, and "640"
      // gives 1; the last two are refused.
      if (std::sscanf(s.c_str(), "%dx%d%c", &w, &h, &rest) != 2 || w <= 0 || h <= 0)
        throw std::invalid_argument("--size takes WIDTHxHEIGHT, not \"" + s + "\"");
      a.Width = w;
      a.Height = h;
    } else if (o == "--aspect") {
      a.Aspect = static_cast<float>(Number(o, value()));
    } else if (o == "--loglevel") {
      a.LogLevel = value();
    } else if (o == "--stats") {
      a.Stats = true;
    } else if (!o.empty() && o[0] == '-' && o != "-") {
      throw std::invalid_argument("unknown option " + o);
    } else if (a.File.empty()) {
      a.File = o;
    } else {
      throw std::invalid_argument("one file at a time (" + a.File + ", " + o + ")");
    }
  }
  // --help alone needs no file.
  if (!a.Help && a.File.empty()) throw std::invalid_argument("no file to play");
  // No sound together with no pictures or no window leaves nothing to play.
  if (a.NoAudio && (a.NoVideo || a.NoDisplay)) throw std::invalid_argument("nothing left to play");
  return a;
}

}  // namespace qv::cli
