/*
 * Describes one stream of an opened input as text. CodecName tries the decoder's names, then a
 * fixed name for the MPEG-2 TS id, then the codec descriptor, and finally the raw codec tag.
 * StreamLineText builds a single line from the stream's id, language and reduced time base, plus
 * the codec library's own description. It then adds an aspect term, frame and time-base rates for
 * video, and start and duration rescaled to microseconds. The helpers in the unnamed namespace
 * only format pieces of that line.
 */
#include "StreamText.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "MediaText.h"
#include "MetadataText.h"
#include "runtime/LibraryEntries.h"
#include "runtime/LibraryPtr.h"
#include "runtime/StringFormat.h"

namespace qv {
namespace {

constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

// Strips spaces, tabs, CR and LF from both ends; null or all-blank text gives an empty string.
std::string Trimmed(const char* text) {
  if (text == nullptr) return {};
  std::string s(text);
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// What the codec library says of the stream's parameters, decoding side.
std::string CodecDescription(const AVStream* stream) {
  // A scratch decoding context is filled from the stream's parameters only so that avcodec_string
  // can describe them; failing to allocate or copy is reported as out of memory.
  CodecContextPtr ctx(lib::avcodec_alloc_context3(nullptr));
  if (!ctx || lib::avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0)
    return "Unknown: out of memory";
  char buffer[256] = {};
  lib::avcodec_string(buffer, sizeof buffer, ctx.get(), 0);
  return buffer;
}

// ", 25 fps", ", 29.97 tbr", ", 90k tbn".
std::string RateTerm(AVRational rate, const char* name) {
  // A rate with a zero numerator or denominator adds nothing to the line.
  if (rate.num == 0 || rate.den == 0) return {};
  const double value = static_cast<double>(rate.num) / rate.den;
  // Rounding to hundredths picks the form. 30000/1001 gives 2997, not whole, so "29.97". 25/1
  // gives 2500, whole, so "25". 90000/1 gives 9000000, a multiple of 100000, so "90k".
  const long long hundredths = std::llround(value * 100);
  if (hundredths % 100 != 0) return Format(", %3.2f %s", value, name);
  if (hundredths % 100000 != 0) return Format(", %1.0f %s", value, name);
  return Format(", %1.0fk %s", value / 1000, name);
}

// "%d.%.6d" of a time in microseconds, with the sign in front of a negative time
// (the division alone would give "0.-500000").
std::string SecondsText(std::int64_t us) {
  const char* sign = us < 0 ? "-" : "";
  // -(us + 1) + 1 takes the magnitude without overflowing on the most negative int64 value.
  const unsigned long long magnitude =
      us < 0 ? static_cast<unsigned long long>(-(us + 1)) + 1 : static_cast<unsigned long long>(us);
  return Format("%s%llu.%.6llu", sign, magnitude / 1000000, magnitude % 1000000);
}

}  // namespace

std::string CodecName(const AVStream* stream) {
  const AVCodecParameters* par = stream->codecpar;
  // A decoder gives its short name, with its trimmed long name in parentheses when that is not
  // blank.
  if (const AVCodec* decoder = lib::avcodec_find_decoder(par->codec_id)) {
    const std::string longName = Trimmed(decoder->long_name);
    return longName.empty() ? decoder->name : Format("%s(%s)", decoder->name, longName.c_str());
  }
  // The MPEG-2 TS id gets a fixed name before the descriptor lookup.
  if (par->codec_id == AV_CODEC_ID_MPEG2TS) return "mpeg2ts";
  // The codec's descriptor stands in for the old codec context's name field.
  if (par->codec_id != AV_CODEC_ID_NONE) {
    if (const AVCodecDescriptor* desc = lib::avcodec_descriptor_get(par->codec_id)) {
      const std::string name = Trimmed(desc->name);
      if (!name.empty()) return name;
    }
  }
  const unsigned tag = par->codec_tag;
  // Tag bytes are taken lowest first, the order in which a four-character code is written.
  const char c[4] = {static_cast<char>(tag & 0xff), static_cast<char>(tag >> 8 & 0xff),
                     static_cast<char>(tag >> 16 & 0xff), static_cast<char>(tag >> 24 & 0xff)};
  bool printable = true;
  for (char ch : c) printable = printable && ch >= 32 && ch <= 126;
  // The characters are shown only when all four are printable ASCII; otherwise only the hex value
  // is shown.
  if (printable) return Format("%c%c%c%c / 0x%04X", c[0], c[1], c[2], c[3], tag);
  return Format("0x%04x", tag);
}

std::string StreamLineText(const AVFormatContext* context, int index) {
  const AVStream* st = context->streams[index];
  const AVCodecParameters* par = st->codecpar;

  std::string line = Format("Stream #%d", index);
  // Stream ids are shown only for input formats that set AVFMT_SHOW_IDS.
  if (context->iformat != nullptr && (context->iformat->flags & AVFMT_SHOW_IDS) != 0)
    line += Format("[0x%x]", static_cast<unsigned>(st->id));
  const std::string language = MetadataValue(st->metadata, "language");
  if (!language.empty()) line += "(" + language + ")";

  // The time base is reduced for display; a gcd of 0 (both terms zero) is replaced by 1 so the
  // division is defined.
  long long divisor = lib::av_gcd(st->time_base.num, st->time_base.den);
  if (divisor == 0) divisor = 1;
  line += Format(", %lld/%lld", st->time_base.num / divisor, st->time_base.den / divisor);
  line += ": " + CodecDescription(st);

  const AVRational sar = st->sample_aspect_ratio;
  // PAR/DAR is added only when the stream's own sample aspect is set and differs from the codec
  // parameters'. DAR is width*num : height*den, reduced with terms up to 1048576. For example,
  // 720x576 at 16:15 gives 11520:8640, which is 4:3.
  if (sar.num != 0 && av_cmp_q(sar, par->sample_aspect_ratio) != 0) {
    int darNum = 0, darDen = 0;
    lib::av_reduce(&darNum, &darDen, static_cast<int64_t>(par->width) * sar.num,
                   static_cast<int64_t>(par->height) * sar.den, 1024 * 1024);
    line += Format(", PAR %d:%d DAR %d:%d", sar.num, sar.den, darNum, darDen);
  }

  if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
    line += RateTerm(st->avg_frame_rate, "fps");
    line += RateTerm(st->r_frame_rate, "tbr");
    // tbn is the inverted time base: 1/90000 shows as "90k tbn".
    line += RateTerm(AVRational{st->time_base.den, st->time_base.num}, "tbn");
    // The old codec time base ("tbc") has no counterpart in a stream's parameters.
  }

  // Both times are rescaled from stream ticks to microseconds before formatting.
  if (st->start_time != AV_NOPTS_VALUE)
    line += ", StartTime: " +
            SecondsText(lib::av_rescale_q(st->start_time, st->time_base, kMicroseconds));
  if (st->duration == AV_NOPTS_VALUE)
    line += ", Duration: N/A";
  else
    line += ", Duration: " +
            DurationText(lib::av_rescale_q(st->duration, st->time_base, kMicroseconds));
  return line;
}

}  // namespace qv
