// Target presets: the settings of a VCD, SVCD, DVD or DV output for a television norm.
#include <cmath>

#include "engine/job/CustomFFmpeg.h"
#include "runtime/FFmpegLogger.h"

namespace qv {
namespace {

// The order is significant because the values index kFrameRates.
enum TNorm { nmPAL, nmNTSC, nmFILM };

// Indexed by TNorm: PAL is 25, NTSC is 30000/1001 and FILM is 24000/1001.
constexpr const char* kFrameRates[] = {"25", "30000/1001", "24000/1001"};

// Returns the rate in thousandths, rounded: 30000/1001 gives 29970 and 24000/1001 gives 23976.
// Both callers make sure den is nonzero first.
long MilliRate(int num, int den) { return std::lround(num * 1000.0 / den); }

}  // namespace

void TCustomFFmpeg::SetTarget(const std::string& type, const std::string& norm,
                              const std::string& fallbackNorm) {
  RequireLibraries();
  TNorm n;
  if (norm == "pal") {
    n = nmPAL;
  } else if (norm == "ntsc") {
    n = nmNTSC;
  } else if (norm == "film") {
    n = nmFILM;
  } else {
    // Guessing needs a pending frame rate with a nonzero denominator. Without one it throws before
    // any input is examined.
    if (pending_.FrameRate.Den == 0) throw FFmpegException("frame_rate is invalid.");
    int detected = -1;
    auto judge = [&](long rate) {
      if (rate == 25000)
        detected = nmPAL;
      else if (rate == 29970 || rate == 23976)
        detected = nmNTSC;
    };
    // The pending rate is judged first, then the video streams of the inputs opened so far,
    // stopping at the first match. 25 fps means PAL and 29.97 or 23.976 means NTSC; any other
    // rate, such as 30, decides nothing.
    judge(MilliRate(pending_.FrameRate.Num, pending_.FrameRate.Den));
    for (int i = 0; i < inputCount_ && detected < 0; ++i) {
      const AVFormatContext* ic = inputFiles_[i].get();
      for (unsigned s = 0; ic != nullptr && s < ic->nb_streams && detected < 0; ++s) {
        const AVStream* st = ic->streams[s];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        // avg_frame_rate is preferred, and r_frame_rate is used when its denominator is 0. A
        // stream with neither is skipped.
        const AVRational rate = st->avg_frame_rate.den != 0 ? st->avg_frame_rate : st->r_frame_rate;
        if (rate.den != 0) judge(MilliRate(rate.num, rate.den));
      }
    }
    if (detected < 0)
      detected = fallbackNorm == "film" ? nmFILM : fallbackNorm == "ntsc" ? nmNTSC : nmPAL;
    n = static_cast<TNorm>(detected);
    if (pending_.Verbose > 0)
      GetLogger().Log(this, llVerbose, "Assuming %s for target.", n == nmPAL ? "PAL" : "NTSC");
  }
  const bool pal = n == nmPAL;

  // The aspect ratio is filled only when none is pending, so an -aspect given before -target
  // survives.
  auto aspectWhenNone = [this](const char* aspect) {
    if (pending_.FrameAspectRatio != 0) return;
    SetFrameAspectRatio(aspect);
    GetLogger().Log(this, llInfo, "Assuming %s for aspect ratio", aspect);
  };
  // svcd and dvd only raise mono to stereo, while vcd and dv force 2 channels whatever was set.
  auto twoChannelsForMono = [this] {
    if (pending_.AudioChannels == 1) SetAudioChannels(2);
  };

  // Each branch sets codec, format, size and rate through the same setters as the command-line
  // options, and encoder settings through SetOptionDefault.
  if (type == "vcd") {
    SetVideoCodec("mpeg1video");
    SetAudioCodec("mp2");
    SetFormat("vcd");
    SetFrameSize(pal ? "352x288" : "352x240");
    SetFrameRate(kFrameRates[n]);
    SetOptionDefault("g", pal ? "15" : "18");
    SetOptionDefault("b", "1150000");
    SetOptionDefault("maxrate", "1150000");
    SetOptionDefault("minrate", "1150000");
    SetOptionDefault("bufsize", "327680");
    SetOptionDefault("ab", "224000");
    SetAudioSampleRate(44100);
    SetAudioChannels(2);
    SetOptionDefault("packetsize", "2324");
    SetOptionDefault("muxrate", "1411200");
    // Room for the VCD's fixed audio and video buffering: (36000 + 3 * 1200) / 90000 s.
    SetMuxPreload(0.44f);
    aspectWhenNone("4:3");
  } else if (type == "svcd") {
    SetVideoCodec("mpeg2video");
    SetAudioCodec("mp2");
    SetFormat("svcd");
    SetFrameSize(pal ? "480x576" : "480x480");
    SetFrameRate(kFrameRates[n]);
    SetOptionDefault("g", pal ? "15" : "18");
    SetOptionDefault("b", "2040000");
    SetOptionDefault("maxrate", "2516000");
    SetOptionDefault("minrate", "0");
    SetOptionDefault("bufsize", "1835008");
    SetOptionDefault("flags", "+scan_offset");
    SetOptionDefault("ab", "224000");
    SetAudioSampleRate(44100);
    twoChannelsForMono();
    SetOptionDefault("packetsize", "2324");
    aspectWhenNone("4:3");
  } else if (type == "dvd") {
    SetVideoCodec("mpeg2video");
    SetAudioCodec("ac3");
    SetFormat("dvd");
    SetFrameSize(pal ? "720x576" : "720x480");
    SetFrameRate(kFrameRates[n]);
    SetOptionDefault("g", pal ? "15" : "18");
    SetOptionDefault("b", "6000000");
    SetOptionDefault("maxrate", "9000000");
    SetOptionDefault("minrate", "0");
    SetOptionDefault("bufsize", "1835008");
    SetOptionDefault("ab", "448000");
    SetAudioSampleRate(48000);
    twoChannelsForMono();
    SetOptionDefault("packetsize", "2048");
    SetOptionDefault("muxrate", "10080000");
    aspectWhenNone("16:9");
  } else if (type == "dv" || type == "dv50") {
    SetFormat("dv");
    SetFrameSize(pal ? "720x576" : "720x480");
    // dv50 uses 4:2:2. Plain dv uses 4:2:0 for PAL and 4:1:1 for NTSC and FILM. The format is
    // written directly instead of going through SetPixelFormat's name lookup.
    pending_.FramePixFmt = type == "dv50" ? AV_PIX_FMT_YUV422P
                           : pal          ? AV_PIX_FMT_YUV420P
                                          : AV_PIX_FMT_YUV411P;
    SetFrameRate(kFrameRates[n]);
    SetAudioSampleRate(48000);
    SetAudioChannels(2);
  } else {
    // By this point the norm has already been resolved and possibly logged.
    throw FFmpegException("Unknown target type");
  }
}

}  // namespace qv
