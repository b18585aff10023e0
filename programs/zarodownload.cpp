// zarodownload: the program. For now only its command-line mode (`--cli`); the window comes later.

#include "cli/engine_downloads.h"
#include "cli/run.h"
#include "crash/client.h"
#include "crash/run_monitor.h"
#include "engine/net/adapters.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  // Before anything else: proxy scripts' myIpAddress() and the like ask the system's route.
  net::install_best_route_finder();
  const std::vector<std::string> args(argv, argv + argc);
  if (auto monitor = crash::parse_monitor_args(args)) return crash::run_monitor(*monitor);
  const auto cli_switch = cli::take_cli_switch(args);
  if (!cli_switch) {
    std::fputs("zarodownload: the window is not available yet; start it with --cli for the command line\n", stderr);
    return 1;
  }
  if (cli_switch->launcher_pid) cli::watch_launcher(*cli_switch->launcher_pid);
  try {
    cli::Services services;
    services.make_downloads = cli::make_engine_downloads;
    return cli::run(cli_switch->remaining, services);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    return 1;
  }
}
