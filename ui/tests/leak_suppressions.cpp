// The window tests load Mesa, fontconfig and X11 (and, publishing to an accessibility bus, GLib's
// type system, ATK and its bridge; for file-type icons GIO's MIME database and settings), which
// keep allocations for the life of the process. Their drivers are kept loaded (so the leak checker
// can name them) and their own allocations are not reported; the program's allocations still are.
#include <dlfcn.h>
#include <stdlib.h>
#include <initializer_list>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libGLX_mesa.so\n"
         "leak:libGL.so\n"
         "leak:libGLdispatch.so\n"
         "leak:_dri.so\n"
         "leak:libLLVM\n"
         "leak:libX11.so\n"
         "leak:libxcb\n"
         "leak:libSDL2\n"
         "leak:libdbus\n"
         "leak:libsystemd\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libgio-2.0.so\n"
         "leak:libdconfsettings.so\n"
         "leak:libatk-1.0.so\n"
         "leak:libatk-bridge-2.0.so\n"
         "leak:libatspi.so\n";
}

namespace {

[[maybe_unused]] const bool kDriversKept = [] {
  // llvmpipe without its worker threads: the leak checker stops every thread at exit, and the
  // rasteriser's threads then sometimes crash it.
  setenv("LP_NUM_THREADS", "0", 0);
  for (const char* lib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libLLVM-15.so.1"}) {
    dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
  }
  return true;
}();

}  // namespace
