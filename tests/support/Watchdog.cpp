/*
 * TWatchdog's own thread waits on a condition variable until the stretch armed by Arm reaches its
 * deadline; Arm, Disarm and the destructor change the shared state under one mutex and wake it. On
 * expiry ReportHang installs a SIGUSR2 handler and signals every other thread, so that each prints
 * its own name and stack, then ends the process with status 3.
 */
#include "Watchdog.h"

#include <dirent.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

// Present in sanitizer builds: a symbolised stack of the calling thread.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace qv::test {
namespace {

// Counts handlers that have finished, so ReportHang can tell when a signalled thread has answered.
std::atomic<int> gAnswered{0};

void WriteText(const char* text) {
  // Writes straight to the descriptor without stdio buffering, so text from signal handlers goes
  // out at once.
  const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// Runs in each thread the watchdog signals: its name, id and stack.
void PrintOwnStack(int) {
  // comm holds at most 15 characters and a line feed, so 16 bytes are enough; the line feed is cut
  // below.
  char name[16] = {};
  char head[64];
  std::FILE* f = nullptr;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%ld/comm",
                static_cast<long>(::syscall(SYS_gettid)));
  if ((f = std::fopen(path, "r")) != nullptr) {
    if (std::fgets(name, sizeof name, f) == nullptr) name[0] = 0;
    std::fclose(f);
  }
  name[std::strcspn(name, "\n")] = 0;
  std::snprintf(head, sizeof head, "\n--- thread %ld (%s)\n",
                static_cast<long>(::syscall(SYS_gettid)), name);
  WriteText(head);
  // The weak symbol is null unless a sanitizer runtime provides it; otherwise backtrace_symbols_fd
  // writes the frames straight to standard error.
  if (__sanitizer_print_stack_trace != nullptr) {
    __sanitizer_print_stack_trace();
  } else {
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
  }
  ++gAnswered;
}

std::vector<long> ThreadIds() {
  std::vector<long> ids;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    // Skips . and ..; every other entry is a thread id.
    while (const dirent* entry = ::readdir(dir))
      if (entry->d_name[0] != '.') ids.push_back(std::atol(entry->d_name));
    ::closedir(dir);
  }
  return ids;
}

[[noreturn]] void ReportHang(const std::string& what, std::chrono::seconds limit) {
  std::fprintf(stderr,
               "\nWATCHDOG: %s took longer than %lld s; the stack of every thread follows.\n",
               what.c_str(), static_cast<long long>(limit.count()));
  std::fflush(stderr);
  struct sigaction action {};
  action.sa_handler = &PrintOwnStack;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR2, &action, nullptr);
  const long self = ::syscall(SYS_gettid);
  for (long tid : ThreadIds()) {
    if (tid == self) continue;
    // The count before the signal is the baseline, and the wait below allows up to 200 × 10 ms = 2
    // s for it to rise.
    const int before = gAnswered.load();
    // A thread that could not be signalled is skipped without waiting.
    if (::syscall(SYS_tgkill, ::getpid(), tid, SIGUSR2) != 0) continue;
    // A thread that cannot take the signal (inside a sanitizer's own wait) is passed over.
    for (int i = 0; i < 200 && gAnswered.load() == before; ++i) ::usleep(10000);
  }
  // _exit then ends the process with status 3 without running destructors or atexit handlers.
  std::fprintf(stderr, "\nWATCHDOG: %s hung; failing.\n", what.c_str());
  std::fflush(stderr);
  ::_exit(3);
}

}  // namespace

TWatchdog::TWatchdog() : thread_([this] { Run(); }) {}

TWatchdog::~TWatchdog() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  // closing_ is set under the lock before the notify, so Run sees it on waking and leaves its loop
  // before the join.
  thread_.join();
}

void TWatchdog::Arm(std::chrono::seconds limit, std::string what) {
  {
    std::lock_guard lock(mutex_);
    armed_ = true;
    deadline_ = std::chrono::steady_clock::now() + limit;
    limit_ = limit;
    what_ = std::move(what);
  }
  changed_.notify_all();
}

void TWatchdog::Disarm() {
  {
    std::lock_guard lock(mutex_);
    armed_ = false;
  }
  changed_.notify_all();
}

void TWatchdog::Run() {
  std::unique_lock lock(mutex_);
  while (!closing_) {
    if (!armed_) {
      changed_.wait(lock);
      continue;
    }
    const auto deadline = deadline_;
    // Wakes at the deadline or on any change.
    changed_.wait_until(lock, deadline);
    // A hang is reported only if the same stretch is still armed and its deadline really passed:
    // Arm(10 s) followed after 5 s by Arm(20 s) changes deadline_, so the loop starts over with
    // the new one, and a spurious wake before the deadline changes nothing.
    if (armed_ && !closing_ && deadline_ == deadline &&
        std::chrono::steady_clock::now() >= deadline)
      ReportHang(what_, limit_);
  }
}

}  // namespace qv::test
