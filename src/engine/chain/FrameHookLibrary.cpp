#include "FrameHookLibrary.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "engine/job/FFmpegException.h"
#include "runtime/LibraryEntries.h"

namespace qv {
namespace {

// Loaded frame-hook libraries of the process, by file name. Linux file names are case
// sensitive, so two names that differ in case are two libraries. Never unloaded: a hook's
// code may still be referenced by a job that has not released its list.
struct TLoadedHooks {
  std::mutex Mutex;  // guards Modules
  std::map<std::string, void*> Modules;
};

TLoadedHooks& LoadedHooks() {
  static TLoadedHooks hooks;
  return hooks;
}

void LogLibraryError(const std::string& text) {
  lib::av_log(nullptr, AV_LOG_ERROR, "%s", text.c_str());
}

// Null with the reason logged when the library cannot be loaded.
void* LoadModule(const std::string& name) {
  TLoadedHooks& hooks = LoadedHooks();
  std::lock_guard lock(hooks.Mutex);
  if (auto it = hooks.Modules.find(name); it != hooks.Modules.end()) return it->second;
  // A bare name is searched the usual way; a name with a folder is opened as given.
  void* module = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = ::dlerror();
    LogLibraryError(std::string(reason ? reason : "cannot load library") + "\n");
    return nullptr;
  }
  hooks.Modules.emplace(name, module);
  return module;
}

template <typename Fn>
Fn Entry(void* module, const char* name) {
  return reinterpret_cast<Fn>(::dlsym(module, name));
}

// False with the reason logged.
bool AddHook(std::vector<TFrameHookEntry>& entries, const std::string& value) {
  std::vector<std::string> tokens = SplitFrameHookArguments(value);
  if (tokens.empty()) return false;
  if (static_cast<int>(tokens.size()) > kMaxFrameHookArguments) {
    LogLibraryError("Too many arguments for " + tokens[0] + " (at most " +
                    std::to_string(kMaxFrameHookArguments - 1) + ")\n");
    return false;
  }
  const std::string& name = tokens[0];
  void* module = LoadModule(name);
  if (module == nullptr) return false;

  TFrameHookEntry entry;
  entry.Configure = Entry<TFrameHookConfigure>(module, "Configure");
  entry.Process = Entry<TFrameHookProcess>(module, "Process");
  entry.Release = Entry<TFrameHookRelease>(module, "Release");
  if (entry.Process == nullptr) {
    LogLibraryError("Failed to find Process entrypoint in " + name + "\n");
    return false;
  }
  if (entry.Configure == nullptr && tokens.size() > 1) {
    LogLibraryError("Failed to find Configure entrypoint in " + name + "\n");
    return false;
  }
  if (entry.Configure != nullptr) {
    std::vector<char*> argv;
    for (std::string& t : tokens) argv.push_back(t.data());
    argv.push_back(nullptr);
    if (entry.Configure(&entry.Context, static_cast<int>(tokens.size()), argv.data()) != 0) {
      LogLibraryError("Failed to Configure " + name + "\n");
      return false;
    }
  }
  entries.push_back(entry);
  return true;
}

}  // namespace

std::vector<std::string> SplitFrameHookArguments(const std::string& value) {
  const char* separators = value.find('|') != std::string::npos ? "|" : " \t";
  std::vector<std::string> tokens;
  std::size_t at = value.find_first_not_of(separators);
  while (at != std::string::npos) {
    const std::size_t end = value.find_first_of(separators, at);
    tokens.push_back(value.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? end : value.find_first_not_of(separators, end);
  }
  return tokens;
}

void TFrameHookList::Add(const std::string& value) {
  if (!AddHook(entries_, value))
    throw FFmpegException("Failed to add video hook function: " + value);
}

void TFrameHookList::Process(TFrameHookPicture& picture, int pixFmt, int width, int height,
                             std::int64_t pts) const {
  for (const TFrameHookEntry& e : entries_)
    e.Process(e.Context, &picture, pixFmt, width, height, pts);
}

void TFrameHookList::Clear() {
  for (const TFrameHookEntry& e : entries_)
    if (e.Release != nullptr) e.Release(e.Context);
  entries_.clear();
}

}  // namespace qv
