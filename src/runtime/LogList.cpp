#include "LogList.h"

#include <new>

namespace qv::detail {

std::vector<std::string> TLogList::Append(std::uint32_t threadId, const std::string& prefix,
                                          const std::string& piece) {
  std::vector<std::string> lines;
  std::lock_guard lock(mutex_);
  std::string& text = items_[threadId];
  if (text.empty())
    text = prefix + piece;
  else
    text += piece;
  size_t start = 0;
  for (size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
    lines.emplace_back(text, start, lf - start);
    start = lf + 1;
  }
  text.erase(0, start);
  return lines;
}

void TLogList::Drop(std::uint32_t threadId) {
  std::lock_guard lock(mutex_);
  items_.erase(threadId);
}

size_t TLogList::ItemCount() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

TLogList& LogList() {
  // Never destroyed: a thread that ends while the program exits (a detached notice, a
  // library's worker) still drops its item after static destructors have begun.
  alignas(TLogList) static unsigned char storage[sizeof(TLogList)];
  static TLogList* const list = ::new (storage) TLogList;
  return *list;
}

}  // namespace qv::detail
