// zarodownload-app: the full program, started by `zarodownload` in its own process with the same
// arguments for everything the front does not run itself. The first argument picks the mode: the
// crash monitor, the command line (`--cli`, every command), the forgetting of stored sign-ins, the
// windowless service (`--headless`, in any position), else the windowed program: the main window
// with the App, or a hand-off to the instance that already runs.

#include "app/debrid/cli_unlocker.h"
#include "app/headless/run.h"
#include "settings/forget_sign_ins.h"
#include "startup/windowed_start.h"
#include "cli/engine_downloads.h"
#include "cli/full/full_commands.h"
#include "cli/run.h"
#include "core/runtime.h"
#include "crash/client.h"
#include "crash/run_monitor.h"
#include "engine/net/adapters.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

// The command line's debrid step: each address is routed through the accounts saved with the
// download list, on a small runtime of its own.
class DebridLinks final : public cli::LinkResolver {
 public:
  asio::awaitable<cli::AccountAnswer> account_for(const url::Url& address,
                                                  const download::DownloadOptions& options) override {
    auto outcome = co_await app_debrid::cli_unlocker(runtime_, options, address);
    if (auto* unlock = std::get_if<app_debrid::CliUnlock>(&outcome))
      co_return cli::DebridClient{.name = std::move(unlock->service), .unlocker = std::move(unlock->unlocker)};
    if (auto* failure = std::get_if<app_debrid::CliFailure>(&outcome))
      co_return cli::AccountFailure{std::move(failure->text)};
    co_return cli::NoAccount{};
  }

 private:
  rt::Runtime runtime_{rt::Runtime::Options{.workers = 1, .blocking_threads = 1}};
};

int run_cli(const cli::CliSwitch& cli_switch) {
  if (cli_switch.launcher_pid) cli::watch_launcher(*cli_switch.launcher_pid);
  cli::Services services;
  services.make_downloads = cli::make_engine_downloads;
  DebridLinks debrid_links;
  services.resolver = &debrid_links;
  services.full_commands = cli::run_full_command;
  return cli::run(cli_switch.remaining, services);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else: proxy scripts' myIpAddress() and the like ask the system's route.
  net::install_best_route_finder();
  const std::vector<std::string> args(argv, argv + argc);
  if (auto monitor = crash::parse_monitor_args(args)) return crash::run_monitor(*monitor);
  try {
    if (const auto cli_switch = cli::take_cli_switch(args)) return run_cli(*cli_switch);
    if (args.size() >= 2 && args[1] == "--forget-sign-ins") return secrets::forget_sign_ins();
    if (std::find(args.begin(), args.end(), "--headless") != args.end()) return headless::run(args);
    return startup::run_windowed(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    return 1;
  }
}
