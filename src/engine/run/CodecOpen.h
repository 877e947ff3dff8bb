// Opening a codec context of a run, encoder or decoder.
#pragma once

#include <string>

#include "runtime/LibraryPtr.h"

namespace qv {

// Opens Ctx with the private options kept for it; what it leaves unused is reported. A
// second pass the library would refuse (and crash on) is refused here with *Refusal set.
int OpenCodec(AVCodecContext* ctx, const AVCodec* codec, const DictionaryPtr& options,
              std::string* refusal = nullptr);

}  // namespace qv
