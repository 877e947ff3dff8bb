// A queue of demuxed packets between the reading thread and one decoder.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "runtime/LibraryPtr.h"

namespace qv {

struct TQueuedPacket {
  PacketPtr Packet;    // null for the flush and end markers
  bool Flush = false;  // "FLUSH": the decoder is to be flushed (after a seek, at start)
};

class TPacketQueue {
 public:
  TPacketQueue() = default;
  TPacketQueue(const TPacketQueue&) = delete;
  TPacketQueue& operator=(const TPacketQueue&) = delete;
  ~TPacketQueue() { Flush(); }

  void Start();  // clears the abort flag and puts the flush marker
  // Takes the packet (a null packet is the end marker). -1 once aborted.
  int Put(PacketPtr packet);
  int PutFlush();
  // 1 with an entry, 0 when not blocking and empty, -1 once aborted.
  int Get(TQueuedPacket& out, bool block);
  void Abort();
  void Flush();

  int Count() const;
  int Size() const;
  bool Aborted() const;

 private:
  int PutEntry(TQueuedPacket entry);

  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  std::deque<TQueuedPacket> entries_;
  int size_ = 0;  // data bytes plus 72 per entry
  bool abort_ = false;
};

}  // namespace qv
