// Codecs chosen by name for the next input or output stream.
#include <mutex>
#include <set>

#include "engine/job/CustomFFmpeg.h"
#include "engine/options/LegacyVocabulary.h"
#include "runtime/FFmpegLogger.h"

namespace qv {
namespace {

// Chooses the encoder or the decoder lookup by name. The result is null when no codec of that name
// is registered.
const AVCodec* ByName(const std::string& name, bool encoder) {
  return encoder ? lib::avcodec_find_encoder_by_name(name.c_str())
                 : lib::avcodec_find_decoder_by_name(name.c_str());
}

// Each substitution is worth one line per process, not one per task of a batch.
void LogSubstitutionOnce(const std::string& legacy, const std::string& current, const char* kind) {
  // The mutex and the set are static, so every TCustomFFmpeg object and every thread shares them.
  // The set gains one entry per distinct legacy name and is never cleared.
  static std::mutex mutex;
  static std::set<std::string> logged;
  {
    std::lock_guard lock(mutex);
    // A repeated name makes insert return false, so it returns here. The key is the legacy name
    // alone, so one name that falls back as both encoder and decoder is logged only once.
    if (!logged.insert(legacy).second) return;
  }
  GetLogger().Log(nullptr, llInfo, "The %s '%s' is not available, using its successor '%s'", kind,
                  legacy.c_str(), current.c_str());
}

}  // namespace

// An empty name returns null without touching lastError_. The lookup tries the exact name, then
// its successor name, and then checks the media type and the experimental flag.
const AVCodec* TCustomFFmpeg::FindCodec(const std::string& name, AVMediaType type, bool encoder,
                                        int strict) {
  if (name.empty()) return nullptr;
  const char* kind = encoder ? "encoder" : "decoder";
  const AVCodec* codec = ByName(name, encoder);
  if (codec == nullptr) {
    const std::string current = CurrentCodecName(name);
    // The second lookup runs only when CurrentCodecName gives a different name. The substitution
    // is logged only when that name resolves.
    if (current != name && (codec = ByName(current, encoder)) != nullptr)
      LogSubstitutionOnce(name, current, kind);
  }
  if (codec == nullptr) {
    lastError_ = Format("Unknown %s '%s'", kind, name.c_str());
    return nullptr;
  }
  if (codec->type != type) {
    lastError_ = Format("Invalid %s type '%s'", kind, name.c_str());
    return nullptr;
  }
  // With strict left at 0, an experimental codec is refused. Passing FF_COMPLIANCE_EXPERIMENTAL
  // (-2) lets it through.
  if ((codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) != 0 &&
      strict > FF_COMPLIANCE_EXPERIMENTAL) {
    lastError_ = Format(
        "%s '%s' is experimental and might produce bad results.\r\n"
        "Add '-strict experimental' if you want to use it.",
        kind, codec->name);
    // The hint names the default codec of the same id, and only if that one is not experimental.
    const AVCodec* standard =
        encoder ? lib::avcodec_find_encoder(codec->id) : lib::avcodec_find_decoder(codec->id);
    if (standard != nullptr && (standard->capabilities & AV_CODEC_CAP_EXPERIMENTAL) == 0)
      lastError_ += Format("\r\nOr use the non experimental %s '%s'.", kind, standard->name);
    return nullptr;
  }
  return codec;
}

}  // namespace qv
