// The window tests load Mesa, whose GLX and software drivers are otherwise unloaded before the
// leak checker runs at exit: their allocations would be named by no library, and the checker's
// suppressions (scripts/lsan_suppressions.txt, which names the system libraries whose allocations
// live as long as the process) could not leave them out. Under the sanitizer the drivers are kept
// loaded; the plain build loads them only when a test draws (a sixth of a second's processor time of
// each test process that draws nothing).
#include <dlfcn.h>
#include <stdlib.h>
#include <initializer_list>

namespace {

[[maybe_unused]] const bool kDriversKept = [] {
  // llvmpipe without its worker threads: the leak checker stops every thread at exit, and the
  // rasteriser's threads then sometimes crash it.
  setenv("LP_NUM_THREADS", "0", 0);
#if defined(__SANITIZE_ADDRESS__)
  for (const char* lib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libLLVM-15.so.1"}) {
    dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
  }
#endif
  return true;
}();

}  // namespace
