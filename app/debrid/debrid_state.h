#pragma once
// The App's side of the debrid accounts: the run-time clients of the enabled, signed-in accounts
// of the settings, their supported-host lists (kept fresh on the runtime), and the unlock hook
// that routes an engine download through the account whose service takes its host.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/settings.h"
#include "core/cancel_token.h"
#include "core/url.h"
#include "debrid/account_registry.h"
#include "engine/download.h"

namespace app {
struct App;
}

namespace app_debrid {

// Where the services are asked; tests point them at fakes on this computer.
struct ServiceBases {
  std::string realdebrid_rest, realdebrid_oauth, alldebrid, premiumize;
};

struct DebridState {
  std::optional<ServiceBases> bases{};  // none: the services' own addresses
  std::shared_ptr<debrid::AccountRegistry> registry = std::make_shared<debrid::AccountRegistry>();
  std::shared_ptr<debrid::ServiceHub> hub{};
  std::optional<std::vector<settings::DebridAccount>> applied{};  // the accounts last applied
  rt::CancelToken refresher{};                                    // stops the host-list task
  // How often a magnet transfer asks its service how far it got.
  std::chrono::nanoseconds transfer_poll = std::chrono::seconds(5);
  ~DebridState() { refresher.cancel(); }
};

// Enabled accounts whose secret reads as a sign-in, in the order of the settings.
[[nodiscard]] std::vector<debrid::AccountRecord> routable_accounts(const settings::Settings& settings);

// Called by the logic step: when the account list of the settings changed, rebuilds the hub and
// the clients and starts a host-list task for them (the previous one stops).
void apply_debrid_settings(app::App& app);

// The unlock hook for an engine download of `address`, when debrid is on and an account's
// service takes the address's host.
[[nodiscard]] std::shared_ptr<download::Unlocker> unlocker_for(const app::App& app, const url::Url& address);

}  // namespace app_debrid
