#include "CodecOpen.h"

#include "PassTwoCheck.h"
#include "engine/options/OptionHolders.h"
#include "runtime/CodecLock.h"

namespace qv {

int OpenCodec(AVCodecContext* ctx, const AVCodec* codec, const DictionaryPtr& options,
              std::string* refusal) {
  AVDictionary* opts = nullptr;
  if (options) lib::av_dict_copy(&opts, options.get(), 0);
  int r = 0;
  {
    // Tried under the lock: no other task of ours is inside the library when the child forks.
    TCodecLockGuard lock;
    if (refusal != nullptr) *refusal = PassTwoRefusal(ctx, codec, options.get());
    if (refusal != nullptr && !refusal->empty()) {
      lib::av_dict_free(&opts);
      return AVERROR(EINVAL);
    }
    r = lib::avcodec_open2(ctx, codec, &opts);
  }
  DictionaryPtr left(opts);
  if (r >= 0) TOptionHolders::ReportRefused(left.get(), codec->name);
  return r;
}

}  // namespace qv
