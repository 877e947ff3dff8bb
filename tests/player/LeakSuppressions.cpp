// SDL keeps a few allocations of its own (and of the D-Bus and X11 libraries it loads) for the
// life of the process; they are not ours to free. The X11 libraries SDL loads are kept loaded,
// so that what they keep is still known by name when the leak check runs at exit.
#include <dlfcn.h>

#include <initializer_list>

extern "C" const char* __lsan_default_suppressions() {  // the sanitizer's hook
  return "leak:libSDL2\nleak:libdbus-1\nleak:libX11\nleak:libXext\nleak:libXcursor\nleak:libXi\n"
         "leak:libXrandr\nleak:libXss\nleak:libxkbcommon\nleak:libXfixes\nleak:libGLX\nleak:libGL\n"
         "leak:libglapi\nleak:swrast_dri\nleak:libgallium\n";
}

namespace {
const bool kKeptLoaded = [] {
  for (const char* name :
       {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXrandr.so.2",
        "libXss.so.1", "libxkbcommon.so.0", "libXfixes.so.3", "libXinerama.so.1", "libGL.so.1",
        "libGLX_mesa.so.0", "libglapi.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(name, RTLD_NOW | RTLD_NODELETE);
  return true;
}();
}  // namespace
