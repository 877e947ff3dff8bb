// Loads the media libraries at run time and binds their entry points (LibraryEntries.h).
//
// Linux form: "lib" + base name + ".so." + major version, looked for in LibraryPath first
// (with the kind's own dependencies taken from that folder too, so copies placed there win
// over the system's), then through the system's dynamic loader search.
#pragma once

#include <string>
#include <vector>

#include "LibraryKinds.h"

namespace qv {

struct TLibraryStatus {
  void* Handle = nullptr;           // dlopen handle; null when not loaded
  bool Bound = false;               // the bind procedure completed
  int BindCount = 0;                // how often the entry points were bound (diagnostics)
  std::vector<void*> Dependencies;  // dependencies preloaded from LibraryPath
};

class TFFmpegLoader {
 public:
  TFFmpegLoader() = default;
  TFFmpegLoader(const TFFmpegLoader&) = delete;
  TFFmpegLoader& operator=(const TFFmpegLoader&) = delete;
  // Freeing the loader does not unload the libraries.
  ~TFFmpegLoader() = default;

  static std::string LibraryFileName(TLibraryKind kind);
  static int EntryCount(TLibraryKind kind);

  bool LoadKind(TLibraryKind kind);
  // Loads in ascending kind order; at the first failure unloads the whole set.
  bool LoadKinds(TLibraryKinds kinds);
  bool KindLoaded(TLibraryKind kind) const;
  bool KindsLoaded(TLibraryKinds kinds) const;
  void UnloadKind(TLibraryKind kind);
  void UnloadKinds(TLibraryKinds kinds);

  // Text of the last failure; a later success does not clear it.
  const std::string& LastError() const { return lastError_; }
  const std::string& LibraryPath() const { return libraryPath_; }
  void SetLibraryPath(std::string folder) { libraryPath_ = std::move(folder); }

  const TLibraryStatus& Status(TLibraryKind kind) const { return status_[kind]; }
  // Full path of the loaded file as the dynamic loader resolved it; empty when not loaded.
  std::string LoadedFrom(TLibraryKind kind) const;
  // The library's own version text (e.g. "59.37.100"); empty when not loaded.
  std::string VersionText(TLibraryKind kind) const;

 private:
  bool OpenLibrary(TLibraryKind kind);

  TLibraryStatus status_[LibraryKindCount];
  std::string libraryPath_;
  std::string lastError_;
};

// The process-wide loader. Called from the main thread only; it has no lock of its own.
TFFmpegLoader& LibraryLoader();

}  // namespace qv
