// zarodownload-service: the windowless service (`zarodownload --headless`), which the front becomes
// for it in the same process. It links none of the window's libraries (SDL, X11, Wayland, the font
// libraries, the toolkit) and, of the modules, only the code the service reaches, so a service that
// runs for months maps a third fewer pages than the full program would.

#include "app/headless/run.h"
#include "cli/gnutls_start.h"
#include "engine/net/adapters.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#ifdef ZD_JEMALLOC
// The service's allocator, jemalloc, as it starts (MALLOC_CONF in the environment still tunes it):
// one arena, and each thread's cache of freed small blocks (up to 1 KiB) that it takes its next
// ones from without a lock. A burst of a thousand hand-offs passes every block through several
// threads (the channel's, the engine's, the list's), where the C library's arenas spent about a
// fifth of the service's processor time in their locks and free lists; one arena keeps the peak
// within a tenth of theirs.
extern "C" {
const char* malloc_conf = "narenas:1,tcache_max:1024";
}
#else
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#ifndef ZD_JEMALLOC
  // On the C library's allocator (the builds under the sanitizers): two arenas, unless the
  // environment names a count. Left to itself it gives each thread that meets a busy arena one of
  // its own (up to eight a core), and the pages an arena touched stay with the process.
  if (std::getenv("MALLOC_ARENA_MAX") == nullptr) ::mallopt(M_ARENA_MAX, 2);
#endif
  // GnuTLS's start was kept off for this process by the front (cli/gnutls_start.h); the programs
  // the service starts (the media tools among them) get the user's environment back.
  if (std::getenv(cli::kGnutlsNoStartByLauncher) != nullptr) {
    unsetenv(cli::kGnutlsNoStart);
    unsetenv(cli::kGnutlsNoStartByLauncher);
  }
  // Before anything else: proxy scripts' myIpAddress() and the like ask the system's route.
  net::install_best_route_finder();
  const std::vector<std::string> args(argv, argv + argc);
  try {
    return headless::run(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    return 1;
  }
}
