/*
 * Loads the AMR-NB encoder library on demand and encodes mono 16-bit audio with it, one packet per
 * frame. AmrNbMode maps a requested bit rate to the nearest of the eight mode rates. TAmrNbEncoder
 * keeps the library's encoder state and that mode for its whole life. The constructor calls into
 * the library at once, so LoadAmrNbLibrary has to have succeeded before an encoder is built.
 */
#include "AmrNbEncoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/job/FFmpegException.h"
#include "runtime/FFmpegLoader.h"
#include "runtime/FFmpegLogger.h"

namespace qv {
namespace {

constexpr std::int64_t kModeRates[] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
// The largest storage-format frame: MR122's TOC byte and 31 bytes of speech bits.
constexpr int kMaxFrameBytes = 32;

}  // namespace

bool LoadAmrNbLibrary(std::string* why) {
  // Stream setup may run on several jobs' threads at once; the loader has no lock of its own.
  static std::mutex mutex;
  // The lock covers both the loaded check and the load, so two threads cannot both start loading
  // the same library.
  std::lock_guard lock(mutex);
  TFFmpegLoader& loader = LibraryLoader();
  if (loader.KindLoaded(lkAmrNb) || loader.LoadKind(lkAmrNb)) return true;
  GetLogger().Log(nullptr, llError, "The AMR-NB encoder library is not available: %s",
                  loader.LastError().c_str());
  if (why != nullptr) *why = loader.LastError();
  return false;
}

Mode AmrNbMode(std::int64_t bitRate) {
  if (bitRate <= 0) return MR122;  // none asked for: the best quality
  // The nearest rate wins, and because the comparison is strict a tie keeps the lower mode. For
  // example, 7000 is 300 from 6700 and 400 from 7400, so index 3 is chosen.
  int best = 0;
  for (int m = 1; m < static_cast<int>(std::size(kModeRates)); ++m)
    if (std::llabs(kModeRates[m] - bitRate) < std::llabs(kModeRates[best] - bitRate)) best = m;
  return static_cast<Mode>(best);
}

TAmrNbEncoder::TAmrNbEncoder(std::int64_t bitRate)
    : state_(lib::Encoder_Interface_init(0)), mode_(AmrNbMode(bitRate)) {
  if (!state_) throw FFmpegException("Encoder_Interface_init failed");
  // A request is only reported when it had to be rounded. 12200 passes silently, while 8000 warns
  // and uses 7950.
  if (bitRate > 0 && kModeRates[mode_] != bitRate)
    GetLogger().Log(nullptr, llWarning, "AMR-NB has no %lld bit/s mode, using %lld bit/s",
                    static_cast<long long>(bitRate), static_cast<long long>(kModeRates[mode_]));
}

void TAmrNbEncoder::Encode(const AVFrame* frame, AVPacket* packet) {
  // Only mono signed 16-bit frames with 1 to kAmrNbFrameSamples samples are accepted. Any other
  // frame fails as an encoding error.
  if (frame->format != AV_SAMPLE_FMT_S16 || frame->ch_layout.nb_channels != 1 ||
      frame->nb_samples <= 0 || frame->nb_samples > kAmrNbFrameSamples)
    throw FFmpegException("Audio encoding failed");
  // The buffer is zero-initialised, so a short last frame is padded with silence up to the full
  // frame the library expects.
  short speech[kAmrNbFrameSamples] = {};
  std::memcpy(speech, frame->data[0], static_cast<std::size_t>(frame->nb_samples) * sizeof(short));
  unsigned char out[kMaxFrameBytes + 32] = {};
  const int size = lib::Encoder_Interface_Encode(state_.get(), mode_, speech, out, 0);
  // The result must fit the largest storage-format frame. Anything larger, or a zero or negative
  // size, is refused before the packet is touched.
  if (size <= 0 || size > kMaxFrameBytes) throw FFmpegException("Audio encoding failed");
  lib::av_packet_unref(packet);
  if (lib::av_new_packet(packet, size) < 0) throw FFmpegException("Out of memory");
  std::memcpy(packet->data, out, static_cast<std::size_t>(size));
  packet->pts = packet->dts = frame->pts;
  // The duration is always a whole frame of samples, even when the input frame was shorter and
  // padded.
  packet->duration = kAmrNbFrameSamples;
  packet->flags |= AV_PKT_FLAG_KEY;
}

}  // namespace qv
