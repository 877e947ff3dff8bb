// Audio, subtitle and bitstream-filter options.
#include "OptionValues.h"
#include "engine/job/CustomFFmpeg.h"
#include "runtime/FFmpegLogger.h"

namespace qv {
namespace {

using J = TCustomFFmpeg;
using S = const std::string&;

}  // namespace

void TCustomFFmpeg::SetAudioCodec(const std::string& name) {
  // The stream copy flag's field is passed along with the name.
  SetCodecName(name, &pending_.AudioCodecName, &pending_.AudioStreamCopy);
}

void TCustomFFmpeg::SetSubtitleCodec(const std::string& name) {
  SetCodecName(name, &pending_.SubtitleCodecName, &pending_.SubtitleStreamCopy);
}

void TCustomFFmpeg::SetAudioChannels(int channels) {
  // Zero or negative counts are ignored and the earlier setting stays.
  if (channels <= 0) return;
  RequireLibraries();
  pending_.AudioChannels = channels;
  // A count alone is refused by several encoders (aac, mp2, mp3, ac3): give it a layout.
  AVChannelLayout layout{};
  // The library's default layout for that count; only a native-order layout has a mask, so any
  // other order leaves ChannelLayout at 0.
  lib::av_channel_layout_default(&layout, channels);
  pending_.ChannelLayout = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
  // Releases the layout in every case, whatever order it ended up with.
  lib::av_channel_layout_uninit(&layout);
}

void TCustomFFmpeg::SetAudioSampleRate(int rate) {
  // Zero or negative rates are ignored.
  if (rate > 0) pending_.AudioSampleRate = rate;
}

void TCustomFFmpeg::SetSampleFormat(const std::string& value) {
  // "list" only logs each sample format's name and bit depth and leaves the pending format
  // unchanged.
  if (value == "list") {
    GetLogger().Log(this, llInfo, "%s", "name   depth");
    for (int i = 0; i < AV_SAMPLE_FMT_NB; ++i) {
      const auto format = static_cast<AVSampleFormat>(i);
      GetLogger().Log(this, llInfo, "%-6s   %2d", lib::av_get_sample_fmt_name(format),
                      lib::av_get_bytes_per_sample(format) * 8);
    }
    return;
  }
  // An unknown name gives AV_SAMPLE_FMT_NONE; no error is raised here.
  pending_.AudioSampleFmt = lib::av_get_sample_fmt(value.c_str());
}

void TCustomFFmpeg::AddBitstreamFilter(const std::string& option, const std::string& value) {
  // Empty text and text with no name before '=' are ignored without error; only the name before
  // the first '=' is looked up, and the rest is not kept.
  if (value.empty() || value[0] == '=') return;
  const auto eq = value.find('=');
  const std::string name = eq == std::string::npos ? value : value.substr(0, eq);
  const AVBitStreamFilter* filter = lib::av_bsf_get_by_name(name.c_str());
  if (filter == nullptr)
    throw FFmpegException(Format("Unknown bitstream filter %s", TrimText(value).c_str()));
  // The option's first letter picks the kind: 'v' video, 'a' audio, anything else subtitle.
  const TFrameKind kind = option[0] == 'v' ? fkVideo : option[0] == 'a' ? fkAudio : fkSubtitle;
  // Video and audio are stored at their kind's value while PendingBitstreamFilters reads them at 0
  // and 1, so the two agree only while fkVideo is 0 and fkAudio is 1.
  pendingBsf_[kind == fkSubtitle ? 2 : kind].push_back(filter);
}

const std::vector<const AVBitStreamFilter*>& TCustomFFmpeg::PendingBitstreamFilters(
    TFrameKind kind) const {
  return pendingBsf_[kind == fkVideo ? 0 : kind == fkAudio ? 1 : 2];
}

std::vector<TOptionRow> TCustomFFmpeg::AudioSubtitleOptions() {
  using P = TPendingOptions;
  // Handler rows are the options that do more than store a value; "ab", "absf" and "sbsf" receive
  // the option name, the new-stream rows ignore the value.
  return {
      HandlerRow("ab", okText, [](J& j, S n, S v) { j.SetBitrateOption(n, v, htAudio); }),
      FrameLimitRow("aframes", fkAudio),
      RealRow("aq", &P::AudioQScale),
      HandlerRow("ar", okInteger, [](J& j, S, S v) { j.SetAudioSampleRate(IntegerValue(v)); }),
      HandlerRow("ac", okInteger, [](J& j, S, S v) { j.SetAudioChannels(IntegerValue(v)); }),
      FlagRow("an", &P::AudioDisable),
      HandlerRow("acodec", okText, [](J& j, S, S v) { j.SetAudioCodec(v); }),
      HandlerRow("atag", okText, [](J& j, S, S v) { j.SetAudioTag(v); }),
      IntegerRow("vol", &P::AudioVolume),
      HandlerRow("newaudio", okAny, [](J& j, S, S) { j.NewStreamOption(AVMEDIA_TYPE_AUDIO); }),
      TextRow("alang", &P::AudioLanguage),
      HandlerRow("sample_fmt", okText, [](J& j, S, S v) { j.SetSampleFormat(v); }),
      HandlerRow("absf", okText, [](J& j, S n, S v) { j.AddBitstreamFilter(n, v); }),
      FlagRow("sn", &P::SubtitleDisable),
      HandlerRow("scodec", okText, [](J& j, S, S v) { j.SetSubtitleCodec(v); }),
      HandlerRow("newsubtitle", okAny,
                 [](J& j, S, S) { j.NewStreamOption(AVMEDIA_TYPE_SUBTITLE); }),
      TextRow("slang", &P::SubtitleLanguage),
      HandlerRow("stag", okText, [](J& j, S, S v) { j.SetSubtitleTag(v); }),
      HandlerRow("sbsf", okText, [](J& j, S n, S v) { j.AddBitstreamFilter(n, v); }),
  };
}

}  // namespace qv
