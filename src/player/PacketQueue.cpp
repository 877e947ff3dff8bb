/*
 * A mutex-guarded deque of packets and flush markers passed from the reading thread to one
 * decoder. Put and PutFlush append an entry and wake one waiter. Get takes entries from the front
 * and may block until one arrives or until Abort wakes every waiter with -1. Start clears the
 * abort and queues a flush marker, so the decoder begins by flushing.
 */
#include "PacketQueue.h"

#include <utility>

#include "runtime/LibraryEntries.h"

namespace qv {

namespace {
constexpr int kNodeBytes = 72;
}

void TPacketQueue::Start() {
  {
    std::lock_guard lock(mutex_);
    abort_ = false;
  }
  PutFlush();
}

int TPacketQueue::PutEntry(TQueuedPacket entry) {
  std::lock_guard lock(mutex_);
  if (abort_) return -1;
  // size_ adds 72 bookkeeping bytes per entry on top of the packet's data, so a flush or end
  // marker adds just 72.
  size_ += (entry.Packet ? entry.Packet->size : 0) + kNodeBytes;
  entries_.push_back(std::move(entry));
  changed_.notify_one();
  return 0;
}

int TPacketQueue::Put(PacketPtr packet) { return PutEntry({std::move(packet), false}); }
int TPacketQueue::PutFlush() { return PutEntry({nullptr, true}); }

int TPacketQueue::Get(TQueuedPacket& out, bool block) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Abort is checked before the entries, so once aborted no queued packet is handed out.
    if (abort_) return -1;
    if (!entries_.empty()) {
      out = std::move(entries_.front());
      entries_.pop_front();
      size_ -= (out.Packet ? out.Packet->size : 0) + kNodeBytes;
      return 1;
    }
    if (!block) return 0;
    changed_.wait(lock);
  }
}

void TPacketQueue::Abort() {
  std::lock_guard lock(mutex_);
  abort_ = true;
  changed_.notify_all();
}

void TPacketQueue::Flush() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  size_ = 0;
}

int TPacketQueue::Count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(entries_.size());
}
int TPacketQueue::Size() const {
  std::lock_guard lock(mutex_);
  return size_;
}
bool TPacketQueue::Aborted() const {
  std::lock_guard lock(mutex_);
  return abort_;
}

}  // namespace qv
