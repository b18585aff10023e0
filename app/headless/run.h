#pragma once
// The windowless service: `zarodownload --headless [--data D] [--port P] [--listen A] [--hosts H]
// [--downloads F]`. Builds the application record without a window, serves the hand-off and
// automation channel, drives the record's logic step from its own loop and stops in order (list
// saved, state files written, channel file withdrawn, lock freed) on SIGINT, SIGTERM or SIGHUP.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/headless/remote_report.h"

namespace app {
struct App;
}

namespace headless {

// Stand-ins for the record's own remote-control service (app/remote/), for tests. An empty member
// means the record's own: started when the settings have it on, its state and pairing code reported.
struct RemoteControlHooks {
  // Called once the record is built, with the --hosts value (VORQ_REMOTE_HOSTS when absent).
  // `app.settings` already carries the forced remote_on, remote_port and remote_listen.
  std::function<void(app::App& app, const std::optional<std::string>& hosts)> start{};
  // The service's state for the report after the first frame; none: no service.
  std::function<std::optional<RemoteState>(app::App& app)> state{};
  // A fresh pairing code while nothing is paired; none when the service refused.
  std::function<std::optional<PairingText>(app::App& app)> pairing{};
};

// `args` is the whole argument list, program path first. 0 after an orderly stop, 1 when the
// start failed (the reason is on standard error). Main thread; blocks until the stop.
[[nodiscard]] int run(const std::vector<std::string>& args, const RemoteControlHooks& remote = {});

}  // namespace headless
