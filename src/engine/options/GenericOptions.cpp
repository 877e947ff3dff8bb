// The generic path: an option name the table does not know set on the option holders.
#include <string>

#include "LegacyVocabulary.h"
#include "OptionValues.h"
#include "engine/job/CustomFFmpeg.h"
#include "runtime/FFmpegLogger.h"
#include "runtime/StringFormat.h"

namespace qv {

// The hint stands in for the video codec only when no video codec is pending. Audio, subtitle and
// format names are passed on unchanged.
TPendingEncoders TCustomFFmpeg::PendingEncoderNames(const std::string& hint) const {
  TPendingEncoders names;
  names.Video = pending_.VideoCodecName.empty() ? hint : pending_.VideoCodecName;
  names.Audio = pending_.AudioCodecName;
  names.Subtitle = pending_.SubtitleCodecName;
  names.Format = pending_.FormatName;
  return names;
}

bool TCustomFFmpeg::SetOptionDefault(const std::string& name, const std::string& value) {
  return SetOptionDefaultFor(name, value, "");
}

// The number is passed on as decimal text, so it goes through the same checks as a text value.
bool TCustomFFmpeg::SetOptionDefault(const std::string& name, int value) {
  return SetOptionDefault(name, std::to_string(value));
}

bool TCustomFFmpeg::SetOptionDefaultFor(const std::string& name, const std::string& value,
                                        const std::string& encoderHint) {
  // The refusal message is set before any check, so every false return leaves a message. It is
  // replaced only when the holders report the name as unknown.
  lastRefusal_ = Format("Invalid value \"%s\" for option \"%s\"", value.c_str(), name.c_str());
  if (TrimText(name).empty() || TrimText(value).empty() || !holders_ || !LibrariesLoaded())
    return false;
  const TPendingEncoders encoders = PendingEncoderNames(encoderHint);
  // One legacy pair can expand into several current pairs. They are set in order, the first
  // failure stops the loop, and pairs set before it stay set. An empty translation sets nothing
  // and still returns true.
  for (const auto& [n, v] : TranslateLegacyOption(name, value, CurrentCodecName(encoders.Video))) {
    const TOptionResult result = holders_->Set(n, v, encoders);
    if (result == TOptionResult::NotFound)
      lastRefusal_ = Format("Unrecognized option \"%s\"", n.c_str());
    if (result != TOptionResult::Set) return false;
  }

  // A nonzero video "debug" or format "fdebug" value, from this call or an earlier one, switches
  // the logger to debug level.
  std::int64_t debug = 0, formatDebug = 0;
  lib::av_opt_get_int(holders_->Codec(htVideo), "debug", 0, &debug);
  lib::av_opt_get_int(holders_->Format(), "fdebug", 0, &formatDebug);
  if (debug != 0 || formatDebug != 0) GetLogger().SetLogLevel(llDebug);
  return true;
}

}  // namespace qv
