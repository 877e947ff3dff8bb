/*
 * Stages option values for a job in library objects before the real contexts exist: one codec
 * context per holder type, one format context, scaler flags kept as an int, and private-option
 * dictionaries per encoder or muxer. Set tries the destinations in a fixed order: codec holders,
 * format, scaler, private options of the pending encoders and muxer, then an a/v/s-prefixed codec
 * name. Every accepted name is recorded, so ApplyToCodec and ApplyToFormat later copy only those
 * names onto the real contexts and pass the private options on as dictionaries. ReportRefused logs
 * whatever a real open left unused.
 */
#include "OptionHolders.h"

#include <algorithm>

#include "LegacyVocabulary.h"
#include "engine/job/FFmpegException.h"
#include "runtime/FFmpegLogger.h"

namespace qv {
namespace {

// The media flag each codec holder matches with (0 matches every codec option).
constexpr int kHolderFlags[kHolderTypeCount] = {AV_OPT_FLAG_VIDEO_PARAM, AV_OPT_FLAG_AUDIO_PARAM, 0,
                                                AV_OPT_FLAG_SUBTITLE_PARAM, 0};
// Indexed like kHolderFlags; each holder's codec_type is set from here when it is allocated.
constexpr AVMediaType kHolderMedia[kHolderTypeCount] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO,
                                                        AVMEDIA_TYPE_DATA, AVMEDIA_TYPE_SUBTITLE,
                                                        AVMEDIA_TYPE_ATTACHMENT};

void LogRejected(const std::string& name, const std::string& value) {
  GetLogger().Log(nullptr, llError, "Invalid value \"%s\" for option \"%s\"\n", value.c_str(),
                  name.c_str());
}

// A linear search keeps the first insertion order and lets no name in twice.
void AddOnce(std::vector<std::string>& list, const std::string& name) {
  if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

// Copies the named options that carry Flags from one library object to another.
int CopyOptions(const std::vector<std::string>& names, void* from, void* to, int flags) {
  // Names that the target does not have under Flags are skipped without error. The first failing
  // get or set returns its negative code, and names copied before it stay copied.
  for (const std::string& name : names) {
    if (lib::av_opt_find(to, name.c_str(), nullptr, flags, 0) == nullptr) continue;
    std::uint8_t* text = nullptr;
    // av_opt_get hands back an allocated string, which is freed with av_free once it has been set
    // on the target.
    int r = lib::av_opt_get(from, name.c_str(), 0, &text);
    if (r < 0) return r;
    r = lib::av_opt_set(to, name.c_str(), reinterpret_cast<const char*>(text), 0);
    lib::av_free(text);
    if (r < 0) return r;
  }
  return 0;
}

}  // namespace

TOptionHolders::TOptionHolders(int scalerFlags) : scalerFlags_(scalerFlags) {
  for (int t = 0; t < kHolderTypeCount; ++t) {
    codecs_[t].reset(lib::avcodec_alloc_context3(nullptr));
    if (!codecs_[t]) throw FFmpegException("Could not allocate a codec option holder");
    codecs_[t]->codec_type = kHolderMedia[t];
  }
  format_.reset(lib::avformat_alloc_context());
  if (!format_) throw FFmpegException("Could not allocate a format option holder");
}

void TOptionHolders::Record(const std::string& name) { AddOnce(names_, name); }

void TOptionHolders::RecordCodec(THolderType type, const std::string& name) {
  AddOnce(codecNames_[type], name);
  Record(name);
}

TOptionResult TOptionHolders::SetOnCodecHolders(const std::string& name, const std::string& value) {
  const int scope = LegacyMediaScope(name);
  TOptionResult result = TOptionResult::NotFound;
  for (int t = 0; t < kHolderTypeCount; ++t) {
    // This filter applies only to names with a legacy scope. For "b", which is scoped to video,
    // the audio and subtitle holders are skipped, while the video holder and the two holders with
    // flag 0 still receive it.
    if (scope != 0 && kHolderFlags[t] != 0 && (kHolderFlags[t] & scope) == 0) continue;
    // Every holder is allocated the same way, so the video holder's option table is used to test
    // each holder's flag; the value is then set on holder t.
    const AVOption* o =
        lib::av_opt_find(codecs_[htVideo].get(), name.c_str(), nullptr, kHolderFlags[t], 0);
    if (o == nullptr) continue;
    // A rejection on one holder ends the call, and holders set earlier in the loop keep the value.
    if (lib::av_opt_set(codecs_[t].get(), name.c_str(), value.c_str(), 0) < 0) {
      LogRejected(name, value);
      return TOptionResult::Rejected;
    }
    RecordCodec(static_cast<THolderType>(t), o->name);
    result = TOptionResult::Set;
  }
  return result;
}

// A scaler context is 53 KB and a long task list keeps a job per task, so the value is checked
// on a context made for the call and only the flags, all a run takes, are kept.
TOptionResult TOptionHolders::SetOnScaler(const std::string& name, const std::string& value) {
  const AVClass* scaler = lib::sws_get_class();
  const AVOption* o = lib::av_opt_find(&scaler, name.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
  if (o == nullptr) return TOptionResult::NotFound;
  SwsContextPtr probe(lib::sws_alloc_context());
  if (!probe) throw FFmpegException("Could not allocate a scaler option holder");
  // Relative flags ("+accurate_rnd") build on what was set before.
  std::int64_t flags = scalerFlags_;
  // sws_flags is seeded with the current flags first so that a relative value applies to them.
  // Reading it back gives the combined result, which is kept only when all three calls succeed.
  if (lib::av_opt_set_int(probe.get(), "sws_flags", flags, 0) < 0 ||
      lib::av_opt_set(probe.get(), name.c_str(), value.c_str(), 0) < 0 ||
      lib::av_opt_get_int(probe.get(), "sws_flags", 0, &flags) < 0) {
    LogRejected(name, value);
    return TOptionResult::Rejected;
  }
  scalerFlags_ = static_cast<int>(flags);
  AddOnce(scalerNames_, o->name);
  Record(o->name);
  return TOptionResult::Set;
}

// Probes are cached per owner. An owner whose probe fails is not cached and is probed again on the
// next call. The returned pointer points into private_, so a later push_back may invalidate it;
// SetPrivate uses it straight away.
TOptionHolders::TPrivateSet* TOptionHolders::PrivateSetFor(const std::string& owner, bool muxer) {
  for (TPrivateSet& s : private_)
    if (s.Owner == owner) return &s;
  TPrivateSet set;
  set.Owner = owner;
  if (muxer) {
    const AVOutputFormat* format = lib::av_guess_format(owner.c_str(), nullptr, nullptr);
    if (format == nullptr || format->priv_class == nullptr) return nullptr;
    AVFormatContext* ctx = nullptr;
    if (lib::avformat_alloc_output_context2(&ctx, format, nullptr, nullptr) < 0 || ctx == nullptr)
      return nullptr;
    set.FormatProbe.reset(ctx);
    if (ctx->priv_data == nullptr) return nullptr;
  } else {
    // CurrentCodecName maps legacy encoder names, so "libfaac" probes "aac".
    const AVCodec* codec = lib::avcodec_find_encoder_by_name(CurrentCodecName(owner).c_str());
    if (codec == nullptr || codec->priv_class == nullptr) return nullptr;
    set.Probe.reset(lib::avcodec_alloc_context3(codec));
    if (!set.Probe || set.Probe->priv_data == nullptr) return nullptr;
  }
  private_.push_back(std::move(set));
  return &private_.back();
}

TOptionResult TOptionHolders::SetPrivate(const std::string& name, const std::string& value,
                                         const TPendingEncoders& pending) {
  // Owners are tried as video, audio, subtitle, then format. The first owner whose private options
  // contain the name takes the value, and the others never see it.
  const std::pair<const std::string*, bool> owners[] = {{&pending.Video, false},
                                                        {&pending.Audio, false},
                                                        {&pending.Subtitle, false},
                                                        {&pending.Format, true}};
  for (const auto& [owner, muxer] : owners) {
    if (owner->empty()) continue;
    TPrivateSet* set = PrivateSetFor(*owner, muxer);
    if (set == nullptr) continue;
    void* obj = muxer ? set->FormatProbe->priv_data : set->Probe->priv_data;
    const AVOption* o = lib::av_opt_find(obj, name.c_str(), nullptr, 0, 0);
    if (o == nullptr) continue;
    // The probe only checks that the value is valid. The dictionary entry is what later reaches
    // the real context through ApplyToCodec or ApplyToFormat.
    if (lib::av_opt_set(obj, name.c_str(), value.c_str(), 0) < 0) {
      LogRejected(name, value);
      return TOptionResult::Rejected;
    }
    // av_dict_set needs an AVDictionary** and may replace the dictionary, so ownership is taken
    // out of the holder and handed back afterwards.
    AVDictionary* dict = set->Options.release();
    const int r = lib::av_dict_set(&dict, name.c_str(), value.c_str(), 0);
    set->Options.reset(dict);
    if (r < 0) return TOptionResult::Rejected;
    Record(name);
    return TOptionResult::Set;
  }
  return TOptionResult::NotFound;
}

TOptionResult TOptionHolders::Set(const std::string& name, const std::string& value,
                                  const TPendingEncoders& pending) {
  // The order matters: a name that the codec holders know never reaches the format, scaler or
  // private options.
  TOptionResult r = SetOnCodecHolders(name, value);
  if (r != TOptionResult::NotFound) return r;

  if (const AVOption* o = lib::av_opt_find(format_.get(), name.c_str(), nullptr, 0, 0)) {
    if (lib::av_opt_set(format_.get(), name.c_str(), value.c_str(), 0) < 0) {
      LogRejected(name, value);
      return TOptionResult::Rejected;
    }
    AddOnce(formatNames_, o->name);
    Record(o->name);
    return TOptionResult::Set;
  }
  r = SetOnScaler(name, value);
  if (r != TOptionResult::NotFound) return r;

  r = SetPrivate(name, value, pending);
  if (r != TOptionResult::NotFound) return r;

  // This is the last resort for a prefixed name. For example, "ab=128k" sets "b" on the audio
  // holder and records it for htAudio. A prefix is stripped only when the rest of the name is
  // found on that holder.
  if (name.size() > 1 && (name[0] == 'a' || name[0] == 'v' || name[0] == 's')) {
    const THolderType type = name[0] == 'a' ? htAudio : name[0] == 'v' ? htVideo : htSubtitle;
    const std::string rest = name.substr(1);
    const AVOption* o = lib::av_opt_find(codecs_[type].get(), rest.c_str(), nullptr, 0, 0);
    if (o != nullptr) {
      if (lib::av_opt_set(codecs_[type].get(), rest.c_str(), value.c_str(), 0) < 0) {
        LogRejected(rest, value);
        return TOptionResult::Rejected;
      }
      RecordCodec(type, o->name);
      return TOptionResult::Set;
    }
  }
  return TOptionResult::NotFound;
}

int TOptionHolders::ApplyToCodec(AVCodecContext* target, THolderType type, int flags,
                                 const std::string& encoder, AVDictionary** privateOptions) const {
  // Only names recorded for this holder type are copied. Private options are merged into
  // *privateOptions only when the caller passes somewhere to put them.
  const int r = CopyOptions(codecNames_[type], codecs_[type].get(), target, flags);
  if (r < 0 || privateOptions == nullptr) return r;
  if (const AVDictionary* kept = PrivateOptions(encoder))
    return lib::av_dict_copy(privateOptions, kept, 0);
  return 0;
}

int TOptionHolders::ApplyToFormat(AVFormatContext* target, int flags, const std::string& muxer,
                                  AVDictionary** privateOptions) const {
  // This works like ApplyToCodec, but for the single format holder and the muxer's private
  // options.
  const int r = CopyOptions(formatNames_, format_.get(), target, flags);
  if (r < 0 || privateOptions == nullptr) return r;
  if (const AVDictionary* kept = PrivateOptions(muxer))
    return lib::av_dict_copy(privateOptions, kept, 0);
  return 0;
}

int TOptionHolders::ReportRefused(const AVDictionary* leftovers, const std::string& owner) {
  int count = 0;
  // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, so each leftover is logged as a
  // warning and counted. An empty dictionary gives 0.
  for (const AVDictionaryEntry* e = lib::av_dict_get(leftovers, "", nullptr, AV_DICT_IGNORE_SUFFIX);
       e != nullptr; e = lib::av_dict_get(leftovers, "", e, AV_DICT_IGNORE_SUFFIX), ++count)
    GetLogger().Log(nullptr, llWarning, "Option \"%s\" = \"%s\" was not accepted by %s", e->key,
                    e->value, owner.c_str());
  return count;
}

// Returns nullptr when the owner was never probed successfully or has no private options set.
const AVDictionary* TOptionHolders::PrivateOptions(const std::string& owner) const {
  for (const TPrivateSet& s : private_)
    if (s.Owner == owner) return s.Options.get();
  return nullptr;
}

}  // namespace qv
