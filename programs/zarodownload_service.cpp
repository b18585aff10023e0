// zarodownload-service: the windowless service (`zarodownload --headless`), which the front becomes
// for it in the same process. It links none of the window's libraries (SDL, X11, Wayland, the font
// libraries, the toolkit) and, of the modules, only the code the service reaches, so a service that
// runs for months maps a third fewer pages than the full program would.

#include "app/headless/run.h"
#include "cli/gnutls_start.h"
#include "engine/net/adapters.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  // Two allocator arenas, unless the environment names a count. Left to itself the allocator
  // gives each thread that meets a busy arena one of its own (up to eight a core), and the pages an
  // arena touched stay with the process: the channel's connection threads and the engine's threads
  // of a burst of hand-offs over 16 connections left 2-3 MiB more at the peak, for no less
  // processor time.
  if (std::getenv("MALLOC_ARENA_MAX") == nullptr) ::mallopt(M_ARENA_MAX, 2);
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
