/*
 * Looks up the engine's own encoder adapters by name and media type, and returns one only when
 * libavcodec has no encoder of that name.
 */
#include "EncoderAdapter.h"

namespace qv {

extern const TEncoderAdapter kAmrNbAdapter;  // AmrNbOutput.cpp

const TEncoderAdapter* EncoderAdapterFor(const std::string& name, AVMediaType type) {
  static const TEncoderAdapter* const adapters[] = {&kAmrNbAdapter};
  for (const TEncoderAdapter* a : adapters)
    if (a->Type == type && name == a->Name)
      return lib::avcodec_find_encoder_by_name(name.c_str()) == nullptr ? a : nullptr;
  return nullptr;
}

}  // namespace qv
