// zarodownload-torrent: the torrent commands (`torrent-create`, `torrent-info`, `torrent-get`), which
// the front becomes for them: command-line mode on the torrent engine and the downloads' libraries
// alone, without the window's, the service's, the keychain's and the media tools' that the full
// program loads (about 30 MiB of code the commands never call). It makes no HTTP downloads (the
// front runs those), so it keeps only the code the torrent commands reach (--gc-sections).

#include "cli/full/torrent_commands.h"
#include "cli/run.h"
#include "engine/net/adapters.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  // Before anything else: proxy scripts' myIpAddress() and the like ask the system's route.
  net::install_best_route_finder();
  const std::vector<std::string> args(argv, argv + argc);
  const auto cli_switch = cli::take_cli_switch(args);
  if (!cli_switch) {
    std::fputs("Error: zarodownload-torrent runs the torrent commands of zarodownload --cli\n", stderr);
    return 2;
  }
  try {
    if (cli_switch->launcher_pid) cli::watch_launcher(*cli_switch->launcher_pid);
    cli::Services services;
    services.full_commands = cli::run_torrent_command;
    return cli::run(cli_switch->remaining, services);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    return 1;
  }
}
