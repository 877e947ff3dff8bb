/*
 * Decides, for each output type, whether the loaded media libraries can produce it, and why not.
 * It derives the type's default settings through the options dialog model on a fixed source path,
 * and turns them into an output record as a one-file task would. It then checks the record's
 * container, then its video encoder, then its audio encoder. The first problem found becomes the
 * reason, and an empty reason means the type is available.
 */
#include "app/model/TypeAvailability.h"

#include "app/model/OptionMapping.h"
#include "app/model/OptionsDialogModel.h"
#include "app/model/TaskRecords.h"
#include "engine/options/LegacyVocabulary.h"
#include "engine/run/EncoderAdapter.h"
#include "runtime/FFmpegLoader.h"
#include "runtime/LibraryEntries.h"
#include "runtime/LibraryKinds.h"
#include "runtime/StringFormat.h"

namespace qv::app {
namespace {

// The disc targets choose their own muxer and encoders.
struct DiscTarget {
  const char* Muxer;
  const char* Video;
  const char* Audio;
};

// Indexed by the record's Target minus one, so this order must match the codes vcd 1, svcd 2, dvd
// 3.
constexpr DiscTarget kDiscTargets[] = {
    {"vcd", "mpeg1video", "mp2"},
    {"svcd", "mpeg2video", "mp2"},
    {"dvd", "mpeg2video", "ac3"},
};

// Legacy names are looked up as the engine does: the name, then its successor.
const AVCodec* EncoderByName(const std::string& name) {
  // The successor name is tried only when it differs, so a second identical lookup is avoided.
  const AVCodec* codec = lib::avcodec_find_encoder_by_name(name.c_str());
  if (codec == nullptr) {
    const std::string current = CurrentCodecName(name);
    if (current != name) codec = lib::avcodec_find_encoder_by_name(current.c_str());
  }
  return codec;
}

// Why one stream cannot be encoded; empty when it can. An empty name means the muxer's
// default codec for that kind of stream.
std::string EncoderProblem(const std::string& name, AVMediaType type, const AVOutputFormat* muxer,
                           const std::string& fileName) {
  const char* kind = type == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
  // "copy" passes the stream through, so no encoder is needed.
  if (name == "copy") return "";
  if (!name.empty()) {
    const AVCodec* codec = EncoderByName(name);
    // The engine encodes some itself when their library can be loaded.
    const TEncoderAdapter* adapter = codec == nullptr ? EncoderAdapterFor(name, type) : nullptr;
    // An adapter is looked for only when the libraries lack the encoder, so a library encoder of
    // the same name always wins.
    if (adapter != nullptr) {
      std::string why;
      if (adapter->Load(&why)) return "";
      return Format("the %s encoder '%s' needs %s, which cannot be loaded: %s", kind, name.c_str(),
                    adapter->Library, why.c_str());
    }
    if (codec == nullptr)
      return Format("the %s encoder '%s' is not in the installed media libraries", kind,
                    name.c_str());
    // A name can find an encoder of the other kind, such as an audio encoder given as the video
    // codec.
    if (codec->type != type) return Format("'%s' is not a %s encoder", name.c_str(), kind);
    return "";
  }
  // With no name, the muxer's default codec for this file name decides. AV_CODEC_ID_NONE means the
  // container takes no stream of that kind.
  const AVCodecID id = lib::av_guess_codec(muxer, nullptr, fileName.c_str(), nullptr, type);
  if (id == AV_CODEC_ID_NONE) return Format("the container '%s' takes no %s", muxer->name, kind);
  if (lib::avcodec_find_encoder(id) == nullptr)
    return Format("the installed media libraries have no encoder for the %s codec of '%s'", kind,
                  muxer->name);
  return "";
}

}  // namespace

ConversionSettings DefaultSettingsOf(const OutputType& type, const std::string& sourceFile,
                                     const std::string& outputFolder) {
  ConversionSettings settings;
  settings.SourceFile = sourceFile;
  settings.OutputFolder = outputFolder;
  settings.OutputTypeIndex = type.Index;
  OptionsDialogState state;
  // Running the dialog model's show and confirm steps with no edits in between fills the settings
  // through the same code the options dialog uses.
  ShowOptionsDialog(state, settings);
  ConfirmOptionsDialog(state, settings);
  return settings;
}

std::string UnavailableReason(const TOutputOptions& output) {
  // Without the encoder libraries, every type gets this same reason before any lookup.
  if (!LibraryLoader().KindsLoaded(EncoderLibraries)) return "the media libraries are not loaded";
  std::string videoCodec = output.VideoCodec;
  std::string audioCodec = output.AudioCodec;
  std::string format = output.FileFormat;
  // Codes outside 1..3, including 0, mean no disc target, and the records' own choices stand.
  if (output.Target >= 1 && output.Target <= 3) {
    const DiscTarget& target = kDiscTargets[output.Target - 1];
    // The target's muxer; encoders the records name win over the target's.
    format = target.Muxer;
    if (videoCodec.empty()) videoCodec = target.Video;
    if (audioCodec.empty()) audioCodec = target.Audio;
  }
  // A named container must exist itself: the file name is no fallback for it.
  const AVOutputFormat* muxer =
      format.empty() ? lib::av_guess_format(nullptr, output.FileName.c_str(), nullptr)
                     : lib::av_guess_format(format.c_str(), nullptr, nullptr);
  // A named format that is missing is reported by its name. Only an unnamed one was guessed from
  // the file name.
  if (muxer == nullptr) {
    if (!format.empty())
      return Format("the container '%s' is not in the installed media libraries", format.c_str());
    return Format("no container is known for the file name '%s'", output.FileName.c_str());
  }
  // Video is checked before audio, so a type with both problems reports only the video one. An
  // audio-only record skips this check.
  if (!output.DisableVideo) {
    std::string problem = EncoderProblem(videoCodec, AVMEDIA_TYPE_VIDEO, muxer, output.FileName);
    if (!problem.empty()) return problem;
  }
  // The audio check's result is the final answer, empty when that stream can be encoded.
  if (!output.DisableAudio)
    return EncoderProblem(audioCodec, AVMEDIA_TYPE_AUDIO, muxer, output.FileName);
  return "";
}

TypeAvailability CheckOutputType(const OutputType& type) {
  const ConversionSettings settings = DefaultSettingsOf(type, "/source/clip.avi", "/output");
  const TOutputOptions output =
      MakeOutputOptions(settings, settings.OutputFile, AddKind::SingleFile);
  TypeAvailability result;
  result.Index = type.Index;
  result.Reason = UnavailableReason(output);
  result.Available = result.Reason.empty();
  return result;
}

std::vector<TypeAvailability> OutputTypeAvailability() {
  std::vector<TypeAvailability> all;
  // Each result carries its type's Index, in the order OutputTypes() gives.
  for (const OutputType& type : OutputTypes()) all.push_back(CheckOutputType(type));
  return all;
}

}  // namespace qv::app
