/*
 * Holds one function pointer per media-library entry named in the per-library entry lists, all
 * null at start. Binding a library kind looks up each of its names with dlsym in list order and
 * stores the address in the pointer of the same name. The first name that cannot be found throws,
 * and BindEntries then nulls every pointer of that kind so none is left half-bound. UnbindEntries
 * nulls one kind, and EntryCount counts a kind's names from the same lists.
 */
#include "LibraryEntries.h"

#include <dlfcn.h>

#include <stdexcept>

#include "EntryBinding.h"
#include "StringFormat.h"

namespace qv::lib {

// Each pointer has the exact type of the global declaration with the same name, so calls through
// qv::lib are checked against the library headers.
#define QV_DEFINE_ENTRY(name) decltype(&::name) name = nullptr;
QV_ENTRIES_AVCODEC(QV_DEFINE_ENTRY)
QV_ENTRIES_AVDEVICE(QV_DEFINE_ENTRY)
QV_ENTRIES_AVFILTER(QV_DEFINE_ENTRY)
QV_ENTRIES_AVFORMAT(QV_DEFINE_ENTRY)
QV_ENTRIES_AVUTIL(QV_DEFINE_ENTRY)
QV_ENTRIES_SWSCALE(QV_DEFINE_ENTRY)
QV_ENTRIES_SWRESAMPLE(QV_DEFINE_ENTRY)
QV_ENTRIES_LIBC(QV_DEFINE_ENTRY)
QV_ENTRIES_SDL(QV_DEFINE_ENTRY)
QV_ENTRIES_AMRNB(QV_DEFINE_ENTRY)
#undef QV_DEFINE_ENTRY

}  // namespace qv::lib

namespace qv::detail {
namespace {

void* Resolve(void* handle, const char* name, const std::string& fileName) {
  // Clears any stale error first, so the text read after a failed lookup describes this name.
  dlerror();
  void* address = dlsym(handle, name);
  if (address == nullptr) {
    const char* why = dlerror();
    throw std::runtime_error(
        Format("Load function %s@%s error: %s", name, fileName.c_str(), why ? why : "not found"));
  }
  return address;
}

#define QV_BIND_ENTRY(name) \
  lib::name = reinterpret_cast<decltype(lib::name)>(Resolve(handle, #name, fileName));
#define QV_UNBIND_ENTRY(name) lib::name = nullptr;
// Expands to one "+1" per name: a list of three names makes "0 +1 +1 +1", so EntryCount returns 3.
#define QV_COUNT_ENTRY(name) +1

void Bind(TLibraryKind kind, void* handle, const std::string& fileName) {
  switch (kind) {
    case lkAVCodec:
      QV_ENTRIES_AVCODEC(QV_BIND_ENTRY) break;
    case lkAVDevice:
      QV_ENTRIES_AVDEVICE(QV_BIND_ENTRY)
      // The one registration call that FFmpeg 5.1 still has.
      lib::avdevice_register_all();
      break;
    case lkAVFilter:
      QV_ENTRIES_AVFILTER(QV_BIND_ENTRY) break;
    case lkAVFormat:
      QV_ENTRIES_AVFORMAT(QV_BIND_ENTRY) break;
    case lkAVUtil:
      QV_ENTRIES_AVUTIL(QV_BIND_ENTRY) break;
    case lkSwScale:
      QV_ENTRIES_SWSCALE(QV_BIND_ENTRY) break;
    case lkSwResample:
      QV_ENTRIES_SWRESAMPLE(QV_BIND_ENTRY) break;
    case lkMSVCRT:
      QV_ENTRIES_LIBC(QV_BIND_ENTRY) break;
    case lkSDL:
      QV_ENTRIES_SDL(QV_BIND_ENTRY) break;
    case lkAmrNb:
      QV_ENTRIES_AMRNB(QV_BIND_ENTRY) break;
  }
}

}  // namespace

// Nulls only the pointers of the given kind; other kinds stay bound.
void UnbindEntries(TLibraryKind kind) {
  switch (kind) {
    case lkAVCodec:
      QV_ENTRIES_AVCODEC(QV_UNBIND_ENTRY) break;
    case lkAVDevice:
      QV_ENTRIES_AVDEVICE(QV_UNBIND_ENTRY) break;
    case lkAVFilter:
      QV_ENTRIES_AVFILTER(QV_UNBIND_ENTRY) break;
    case lkAVFormat:
      QV_ENTRIES_AVFORMAT(QV_UNBIND_ENTRY) break;
    case lkAVUtil:
      QV_ENTRIES_AVUTIL(QV_UNBIND_ENTRY) break;
    case lkSwScale:
      QV_ENTRIES_SWSCALE(QV_UNBIND_ENTRY) break;
    case lkSwResample:
      QV_ENTRIES_SWRESAMPLE(QV_UNBIND_ENTRY) break;
    case lkMSVCRT:
      QV_ENTRIES_LIBC(QV_UNBIND_ENTRY) break;
    case lkSDL:
      QV_ENTRIES_SDL(QV_UNBIND_ENTRY) break;
    case lkAmrNb:
      QV_ENTRIES_AMRNB(QV_UNBIND_ENTRY) break;
  }
}

// Binds every name of one kind from an open handle, or binds none of them and rethrows the lookup
// error.
void BindEntries(TLibraryKind kind, void* handle, const std::string& fileName) {
  try {
    Bind(kind, handle, fileName);
  } catch (...) {
    // Entries bound before the missing one would point into a module about to be freed.
    UnbindEntries(kind);
    throw;
  }
}

int EntryCount(TLibraryKind kind) {
  switch (kind) {
    case lkAVCodec:
      return 0 QV_ENTRIES_AVCODEC(QV_COUNT_ENTRY);
    case lkAVDevice:
      return 0 QV_ENTRIES_AVDEVICE(QV_COUNT_ENTRY);
    case lkAVFilter:
      return 0 QV_ENTRIES_AVFILTER(QV_COUNT_ENTRY);
    case lkAVFormat:
      return 0 QV_ENTRIES_AVFORMAT(QV_COUNT_ENTRY);
    case lkAVUtil:
      return 0 QV_ENTRIES_AVUTIL(QV_COUNT_ENTRY);
    case lkSwScale:
      return 0 QV_ENTRIES_SWSCALE(QV_COUNT_ENTRY);
    case lkSwResample:
      return 0 QV_ENTRIES_SWRESAMPLE(QV_COUNT_ENTRY);
    case lkMSVCRT:
      return 0 QV_ENTRIES_LIBC(QV_COUNT_ENTRY);
    case lkSDL:
      return 0 QV_ENTRIES_SDL(QV_COUNT_ENTRY);
    case lkAmrNb:
      return 0 QV_ENTRIES_AMRNB(QV_COUNT_ENTRY);
  }
  // Reached only for a value outside TLibraryKind.
  return 0;
}

}  // namespace qv::detail
