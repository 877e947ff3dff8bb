// AMR-NB encoding through libopencore-amrnb, standing in for the "libopencore_amrnb" encoder
// that libavcodec builds may lack. The library is loaded on demand through the loader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/LibraryEntries.h"
#include "runtime/LibraryPtr.h"

namespace qv {

inline constexpr char kAmrNbEncoderName[] = "libopencore_amrnb";
inline constexpr int kAmrNbSampleRate = 8000;
inline constexpr int kAmrNbFrameSamples = 160;  // 20 ms

// Loads libopencore-amrnb when it is not loaded yet. On failure logs the loader's reason
// and returns false with that reason in *why (when given).
bool LoadAmrNbLibrary(std::string* why = nullptr);

// The encoder mode for a bit rate in bit/s: the nearest of the eight AMR-NB rates, MR122
// when none is set.
Mode AmrNbMode(std::int64_t bitRate);

class TAmrNbEncoder {
 public:
  // The library must be loaded. Throws FFmpegException when its state cannot be made.
  explicit TAmrNbEncoder(std::int64_t bitRate);
  TAmrNbEncoder(const TAmrNbEncoder&) = delete;
  TAmrNbEncoder& operator=(const TAmrNbEncoder&) = delete;

  // One storage-format frame from Frame's mono s16 samples (at most 160; fewer are padded
  // with silence) into Packet: pts from the frame (1/8000), duration 160.
  void Encode(const AVFrame* frame, AVPacket* packet);

 private:
  AmrNbStatePtr state_;
  Mode mode_;
};

}  // namespace qv
