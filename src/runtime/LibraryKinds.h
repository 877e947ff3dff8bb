// The media libraries the loader knows, in load order, and sets of them.
#pragma once

#include <cassert>
#include <cstdint>
#include <initializer_list>

namespace qv {

enum TLibraryKind {
  lkAVCodec,
  lkAVDevice,
  lkAVFilter,
  lkAVFormat,
  lkAVUtil,
  lkSwScale,
  lkSwResample,
  lkMSVCRT,  // the C runtime the media libraries use (libc.so.6 here)
  lkSDL,
  // AMR-NB encoding, which libavcodec lacks; optional, loaded only when a stream asks for it.
  lkAmrNb,
};
inline constexpr int LibraryKindCount = lkAmrNb + 1;

class TLibraryKinds {
 public:
  constexpr TLibraryKinds() = default;
  constexpr TLibraryKinds(std::initializer_list<TLibraryKind> kinds) {
    for (TLibraryKind k : kinds) bits_ |= Bit(k);
  }
  constexpr bool Contains(TLibraryKind k) const { return (bits_ & Bit(k)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr TLibraryKinds operator+(TLibraryKind k) const {
    TLibraryKinds r = *this;
    r.bits_ |= Bit(k);
    return r;
  }
  constexpr bool operator==(const TLibraryKinds&) const = default;

 private:
  static constexpr std::uint32_t Bit(TLibraryKind k) { return std::uint32_t{1} << k; }
  std::uint32_t bits_ = 0;
};

// What the engine, the encoder component and the probe need.
inline constexpr TLibraryKinds EncoderLibraries{lkAVCodec, lkAVFilter,   lkAVFormat, lkAVUtil,
                                                lkSwScale, lkSwResample, lkMSVCRT};
// What the player needs.
inline constexpr TLibraryKinds PlayerLibraries = EncoderLibraries + lkSDL;

}  // namespace qv
