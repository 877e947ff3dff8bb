#include "Threads.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qv {

std::uint32_t CurrentThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

void SetCurrentThreadName(const std::string& name) {
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace qv
