/*
 * Prints a load report for the media libraries: it points the shared loader at the folder, loads
 * the player's set and lists each library kind with its file, origin and version.
 */
#include "app/shell/LibraryReport.h"

#include <cstdio>

#include "runtime/FFmpegLoader.h"

namespace {

// Names each kind by its enumerator; a value outside the cases gives "?".
const char* KindName(qv::TLibraryKind kind) {
  switch (kind) {
    case qv::lkAVCodec:
      return "lkAVCodec";
    case qv::lkAVDevice:
      return "lkAVDevice";
    case qv::lkAVFilter:
      return "lkAVFilter";
    case qv::lkAVFormat:
      return "lkAVFormat";
    case qv::lkAVUtil:
      return "lkAVUtil";
    case qv::lkSwScale:
      return "lkSwScale";
    case qv::lkSwResample:
      return "lkSwResample";
    case qv::lkMSVCRT:
      return "lkMSVCRT";
    case qv::lkSDL:
      return "lkSDL";
    case qv::lkAmrNb:
      return "lkAmrNb";
  }
  return "?";
}

}  // namespace

namespace qv::app {

int PrintLibraryReport(const std::string& folder) {
  qv::TFFmpegLoader& loader = qv::LibraryLoader();
  loader.SetLibraryPath(folder);
  std::printf("Quorvex media runtime\nlibrary folder: %s\n", folder.c_str());

  // A failed load prints only the loader's error; no per-kind lines follow.
  if (!loader.LoadKinds(qv::PlayerLibraries)) {
    std::printf("%s\n", loader.LastError().c_str());
    return 1;
  }
  // Walks the kinds by index, so kinds outside the loaded set still get a line.
  for (int k = 0; k < qv::LibraryKindCount; ++k) {
    const auto kind = static_cast<qv::TLibraryKind>(k);
    const std::string file = qv::TFFmpegLoader::LibraryFileName(kind);
    if (!loader.KindLoaded(kind)) {
      std::printf("%-13s %-20s not loaded (no component needs it)\n", KindName(kind), file.c_str());
      continue;
    }
    // Fixed widths keep the name and file columns aligned.
    std::printf("%-13s %-20s %s, version %s, %d entry points\n", KindName(kind), file.c_str(),
                loader.LoadedFrom(kind).c_str(), loader.VersionText(kind).c_str(),
                qv::TFFmpegLoader::EntryCount(kind));
  }
  return 0;
}

}  // namespace qv::app
