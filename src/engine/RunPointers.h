// Owning pointers for the media-library objects that live only during a run.
#pragma once

#include <memory>

#include "runtime/LibraryEntries.h"

namespace qv {

// Deleters for the run-only pointer aliases. Each library call here frees the object, and those
// taking an address null only the deleter's copy.
struct TSwrFree {
  void operator()(SwrContext* ctx) const { lib::swr_free(&ctx); }
};
// av_audio_fifo_free takes the pointer itself, not its address.
struct TAudioFifoFree {
  void operator()(AVAudioFifo* fifo) const { lib::av_audio_fifo_free(fifo); }
};
struct TBsfFree {
  void operator()(AVBSFContext* ctx) const { lib::av_bsf_free(&ctx); }
};
struct TPacketFree {
  void operator()(AVPacket* packet) const { lib::av_packet_free(&packet); }
};

using SwrContextPtr = std::unique_ptr<SwrContext, TSwrFree>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, TAudioFifoFree>;
using BsfContextPtr = std::unique_ptr<AVBSFContext, TBsfFree>;
using PacketPtr = std::unique_ptr<AVPacket, TPacketFree>;

}  // namespace qv
