// zarodownload-front: what `zarodownload` becomes for every start it does not hand over itself.
// Command-line downloads (`--cli get`, `--cli resume`) and the commands that drive a running
// instance run here, on only the libraries a download needs, so a small download is not paid for
// by loading the window's, the service's and the keychain's. Every other start (the window,
// `--headless`, the crash monitor, forgetting sign-ins, the media commands, and downloads that may
// go through a debrid account) becomes the full program, `zarodownload-app` beside this one, in
// this same process with the same arguments; the torrent commands become `zarodownload-torrent`,
// and the windowless service (`--headless`) `zarodownload-service`.

#include "startup/become_program.h"
#include "startup/front_hand_off.h"
#include "cli/engine_downloads.h"
#include "cli/gnutls_start.h"
#include "cli/program_help.h"
#include "cli/run.h"
#include "cli/saved_debrid_accounts.h"
#include "engine/net/adapters.h"
#include "ipc/data_folder.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

constexpr const char* kFullProgram = "zarodownload-app";
constexpr const char* kTorrentProgram = "zarodownload-torrent";
constexpr const char* kServiceProgram = "zarodownload-service";

}  // namespace

int main(int argc, char** argv) {
  // GnuTLS's start, which the launcher turned off for this process (cli/gnutls_start.h), is given
  // back to the full program and to whatever this process starts; the torrent program and the
  // service keep it off.
  const bool no_gnutls_start_by_launcher = std::getenv(cli::kGnutlsNoStartByLauncher) != nullptr;
  unsetenv(cli::kGnutlsNoStartByLauncher);
  const auto give_gnutls_start_back = [no_gnutls_start_by_launcher] {
    if (no_gnutls_start_by_launcher) unsetenv(cli::kGnutlsNoStart);
  };
  const std::vector<std::string> args(argv, argv + argc);
  const auto cli_switch = cli::take_cli_switch(args);
  if (!cli_switch) {
    if (const auto text = cli::program_help_or_version(args)) {
      std::fputs(text->c_str(), stdout);
      return 0;
    }
  }
  if (!cli_switch && startup::is_service_start(args)) {
    // The service calls GnuTLS itself nowhere either (the libraries that do start it themselves),
    // so it is kept off as for the torrent program; the service gives the user's environment back
    // to the programs it starts (programs/zarodownload_service.cpp).
    if (no_gnutls_start_by_launcher || std::getenv(cli::kGnutlsNoStart) == nullptr) {
      setenv(cli::kGnutlsNoStart, "1", 1);
      setenv(cli::kGnutlsNoStartByLauncher, "1", 1);
    }
    return startup::become_program_beside(kServiceProgram, argv);
  }
  // Parsed once for both the choice of program and the command's run.
  std::optional<std::variant<cli::Cli, cli::ParseExit>> parsed;
  if (cli_switch) parsed = cli::parse_command_line(cli_switch->remaining);
  if (!cli_switch || !cli::runs_in_front(*parsed, [] { return cli::debrid_accounts_saved(ipc::data_dir()); })) {
    if (cli_switch && cli::is_torrent_command(*parsed)) {
      // GnuTLS comes along with libcurl (its RTMP and LDAP libraries) and starts itself when
      // loaded: about a mebibyte of a torrent download's memory for a library the torrent commands
      // never call. A user's own choice of the variable stays.
      setenv(cli::kGnutlsNoStart, "1", 0);
      return startup::become_program_beside(kTorrentProgram, argv);
    }
    give_gnutls_start_back();
    return startup::become_program_beside(kFullProgram, argv);
  }
  give_gnutls_start_back();
  try {
    // Before anything else: proxy scripts' myIpAddress() and the like ask the system's route.
    net::install_best_route_finder();
    if (cli_switch->launcher_pid) cli::watch_launcher(*cli_switch->launcher_pid);
    cli::Services services;
    services.make_downloads = cli::make_engine_downloads;
#ifndef __SANITIZE_ADDRESS__
    // (Under the address sanitizer the ordinary exit runs, and with it the leak check.)
    services.exit_when_done = true;
#endif
    return cli::run(std::move(*parsed), services);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    return 1;
  }
}
