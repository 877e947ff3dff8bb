/*
 * Finds, opens and binds the media libraries, and reports where they came from and their versions.
 * LoadKinds walks the requested kinds in ascending order through LoadKind. LoadKind opens the file
 * through OpenLibrary, which first preloads dependencies found beside it in LibraryPath, then
 * binds the entry points. On success it installs the log callback for avutil or the Unicode
 * protocol for avformat. Any failure records LastError and unloads that kind. Handles, dependency
 * handles and bind state live in status_, which UnloadKind reverses.
 */
#include "FFmpegLoader.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cassert>
#include <stdexcept>

#include "EntryBinding.h"
#include "FFmpegLogger.h"
#include "LibraryEntries.h"
#include "StringFormat.h"
#include "UnicodeProtocol.h"

namespace qv {
namespace {

// One row per library kind, located by its position in kLibraries.
struct TLibraryItem {
  const char* baseName;
  int majorVersion;            // -1: no version suffix
  TLibraryKinds dependencies;  // taken from LibraryPath first when present there
};

// Indexed by TLibraryKind, so row order has to match the kind enumeration.
const TLibraryItem kLibraries[LibraryKindCount] = {
    {"avcodec", LIBAVCODEC_VERSION_MAJOR, {lkAVUtil, lkSwResample}},
    {"avdevice",
     LIBAVDEVICE_VERSION_MAJOR,
     {lkAVUtil, lkSwResample, lkSwScale, lkAVCodec, lkAVFormat, lkAVFilter}},
    {"avfilter",
     LIBAVFILTER_VERSION_MAJOR,
     {lkAVUtil, lkSwResample, lkSwScale, lkAVCodec, lkAVFormat}},
    {"avformat", LIBAVFORMAT_VERSION_MAJOR, {lkAVUtil, lkSwResample, lkAVCodec}},
    {"avutil", LIBAVUTIL_VERSION_MAJOR, {}},
    {"swscale", LIBSWSCALE_VERSION_MAJOR, {lkAVUtil}},
    {"swresample", LIBSWRESAMPLE_VERSION_MAJOR, {lkAVUtil}},
    {"c", 6, {}},
    {"SDL2-2.0", 0, {}},
    {"opencore-amrnb", 0, {}},
};

// Dependencies in the order they must be loaded: a library before those that need it.
constexpr TLibraryKind kDependencyOrder[] = {lkAVUtil,  lkSwResample, lkSwScale,
                                             lkAVCodec, lkAVFormat,   lkAVFilter};

// Unloading unmaps the entry points' module but not its memory: FFmpeg's own dependencies
// (hardware-acceleration and codec libraries) keep process-wide state that cannot be torn down
// cleanly, so a module once loaded stays mapped and is reused by the next load.
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;

// stat follows links, so a link to a regular file counts; a missing path or a folder gives false.
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// dlerror can return null when no error is pending.
std::string DlErrorText() {
  const char* e = dlerror();
  return e ? e : "unknown error";
}

// Splits the packed version number into major, minor and micro with the library's macros.
std::string VersionOf(unsigned v) {
  return Format("%u.%u.%u", AV_VERSION_MAJOR(v), AV_VERSION_MINOR(v), AV_VERSION_MICRO(v));
}

}  // namespace

std::string TFFmpegLoader::LibraryFileName(TLibraryKind kind) {
  const TLibraryItem& item = kLibraries[kind];
  // For example, {"c", 6} gives libc.so.6 and {"SDL2-2.0", 0} gives libSDL2-2.0.so.0.
  std::string name = std::string("lib") + item.baseName + ".so";
  // Version 0 is a real suffix; only a negative version is left out.
  if (item.majorVersion >= 0) name += "." + std::to_string(item.majorVersion);
  return name;
}

int TFFmpegLoader::EntryCount(TLibraryKind kind) { return detail::EntryCount(kind); }

bool TFFmpegLoader::OpenLibrary(TLibraryKind kind) {
  const std::string name = LibraryFileName(kind);
  // The table's names carry no folder, so folder starts empty here and LibraryPath supplies it,
  // with a slash appended when missing.
  const size_t slash = name.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  if (folder.empty() && !libraryPath_.empty()) {
    folder = libraryPath_;
    if (folder.back() != '/') folder += '/';
  }

  TLibraryStatus& st = status_[kind];
  // Dependencies are preloaded from the folder only when the library file itself is there;
  // otherwise the bare name goes to the dynamic loader's own search.
  if (!folder.empty() && IsRegularFile(folder + file)) {
    // The copies in the folder, not the system's, must satisfy this library's dependencies:
    // the dynamic loader matches a needed name against libraries already loaded.
    for (TLibraryKind dep : kDependencyOrder) {
      // Only this kind's dependencies are walked, in load order; any not present in the folder is
      // left to the system.
      if (!kLibraries[kind].dependencies.Contains(dep)) continue;
      const std::string depPath = folder + LibraryFileName(dep);
      if (!IsRegularFile(depPath)) continue;
      void* h = dlopen(depPath.c_str(), kOpenFlags);
      // A failing dependency closes the ones already opened for this kind, leaving no partial
      // state.
      if (h == nullptr) {
        lastError_ =
            Format("Load library %s error: %s", (folder + file).c_str(), DlErrorText().c_str());
        for (void* d : st.Dependencies) dlclose(d);
        st.Dependencies.clear();
        return false;
      }
      st.Dependencies.push_back(h);
    }
    st.Handle = dlopen((folder + file).c_str(), kOpenFlags);
  } else {
    st.Handle = dlopen(file.c_str(), kOpenFlags);
  }
  // A failure of the library itself also closes its preloaded dependencies.
  if (st.Handle == nullptr) {
    lastError_ =
        Format("Load library %s error: %s", (folder + file).c_str(), DlErrorText().c_str());
    for (void* d : st.Dependencies) dlclose(d);
    st.Dependencies.clear();
    return false;
  }
  return true;
}

bool TFFmpegLoader::LoadKind(TLibraryKind kind) {
  TLibraryStatus& st = status_[kind];
  // An open handle is reused; only a kind that is not yet bound gets bound.
  if (st.Handle == nullptr && !OpenLibrary(kind)) return false;
  if (!st.Bound) {
    try {
      // BindEntries throws at a missing symbol, after clearing the kind's entries; its message
      // becomes LastError.
      detail::BindEntries(kind, st.Handle, LibraryFileName(kind));
      st.Bound = true;
      ++st.BindCount;
    } catch (const std::exception& e) {
      lastError_ = e.what();
    }
  }
  // A failed open or bind leaves the kind fully unloaded.
  if (!st.Bound) UnloadKind(kind);
  const bool result = st.Bound;
  // Both set-up steps run on every successful load, also of a library already loaded.
  if (result && kind == lkAVUtil) GetLogger().InstallLogCallback();
  if (result && kind == lkAVFormat) RegisterUnicodeProtocol();
  return result;
}

bool TFFmpegLoader::LoadKinds(TLibraryKinds kinds) {
  // The kind set must not be empty.
  assert(!kinds.Empty());
  for (int k = 0; k < LibraryKindCount; ++k) {
    const auto kind = static_cast<TLibraryKind>(k);
    if (kinds.Contains(kind) && !LoadKind(kind)) {
      // Unloads every kind in the set, including kinds loaded before this call and kinds not yet
      // reached.
      UnloadKinds(kinds);
      return false;
    }
  }
  return true;
}

bool TFFmpegLoader::KindLoaded(TLibraryKind kind) const {
  // A kind counts as loaded only when it is both open and bound.
  return status_[kind].Handle != nullptr && status_[kind].Bound;
}

bool TFFmpegLoader::KindsLoaded(TLibraryKinds kinds) const {
  assert(!kinds.Empty());
  for (int k = 0; k < LibraryKindCount; ++k) {
    const auto kind = static_cast<TLibraryKind>(k);
    if (kinds.Contains(kind) && !KindLoaded(kind)) return false;
  }
  return true;
}

void TFFmpegLoader::UnloadKind(TLibraryKind kind) {
  TLibraryStatus& st = status_[kind];
  if (st.Bound) {
    detail::UnbindEntries(kind);
    st.Bound = false;
  }
  if (st.Handle != nullptr) {
    dlclose(st.Handle);
    st.Handle = nullptr;
  }
  // Dependencies are closed in the reverse of their load order.
  for (auto it = st.Dependencies.rbegin(); it != st.Dependencies.rend(); ++it) dlclose(*it);
  st.Dependencies.clear();
}

void TFFmpegLoader::UnloadKinds(TLibraryKinds kinds) {
  assert(!kinds.Empty());
  for (int k = 0; k < LibraryKindCount; ++k) {
    const auto kind = static_cast<TLibraryKind>(k);
    if (kinds.Contains(kind)) UnloadKind(kind);
  }
}

std::string TFFmpegLoader::LoadedFrom(TLibraryKind kind) const {
  if (status_[kind].Handle == nullptr) return {};
  link_map* map = nullptr;
  // The link map holds the path the dynamic loader resolved; a failed dlinfo gives an empty text.
  if (dlinfo(status_[kind].Handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return {};
  return map->l_name ? map->l_name : "";
}

std::string TFFmpegLoader::VersionText(TLibraryKind kind) const {
  if (!KindLoaded(kind)) return {};
  switch (kind) {
    case lkAVCodec:
      return VersionOf(lib::avcodec_version());
    case lkAVDevice:
      return VersionOf(lib::avdevice_version());
    case lkAVFilter:
      return VersionOf(lib::avfilter_version());
    case lkAVFormat:
      return VersionOf(lib::avformat_version());
    case lkAVUtil:
      // avutil also appends the FFmpeg build's version string.
      return VersionOf(lib::avutil_version()) + " (FFmpeg " + lib::av_version_info() + ")";
    case lkSwScale:
      return VersionOf(lib::swscale_version());
    case lkSwResample:
      return VersionOf(lib::swresample_version());
    case lkMSVCRT:
      // lkMSVCRT is the C library here and reports the glibc version.
      return std::string("glibc ") + lib::gnu_get_libc_version();
    case lkSDL: {
      SDL_version v{};
      lib::SDL_GetVersion(&v);
      return Format("%u.%u.%u", v.major, v.minor, v.patch);
    }
    case lkAmrNb:
      return {};  // the library reports no version
  }
  return {};
}

// One loader for the process, created on first call.
TFFmpegLoader& LibraryLoader() {
  static TFFmpegLoader loader;
  return loader;
}

}  // namespace qv
