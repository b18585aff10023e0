#pragma once
// The App's side of the debrid accounts: the run-time clients of the enabled, signed-in accounts
// of the settings, their supported-host lists (kept fresh on the runtime), and the unlock hook
// that routes an engine download through the account whose service takes its host.

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "core/cancel_token.h"
#include "core/url.h"
#include "debrid/account_registry.h"
#include "engine/download.h"
#include "store/list_records.h"

namespace app {
struct App;
}
namespace rt {
class Runtime;
}

namespace app_debrid {

// Where the services are asked; tests point them at fakes on this computer.
struct ServiceBases {
  std::string realdebrid_rest, realdebrid_oauth, alldebrid, premiumize;
};

// Lines an engine download's unlock step leaves for the download's log: filled on the runtime,
// taken by the job poll.
struct UnlockNotes {
  std::mutex mu;
  std::vector<store::LogEntry> lines{};
};

// The unlock step of one engine download and the token that its stop cancels, which cuts a wait
// for a delayed link short.
struct UnlockHook {
  std::shared_ptr<download::Unlocker> unlocker{};
  rt::CancelToken stop{};
};

// What the clients of the accounts are built from: a change of any part rebuilds them.
struct DebridInputs {
  std::vector<settings::DebridAccount> accounts{};
  download::ProxySetting proxy{};
  dns::DnsConfig dns{};
  net::AdapterChoice adapter{};
  bool operator==(const DebridInputs&) const = default;
};

struct DebridState {
  std::optional<ServiceBases> bases{};  // none: the services' own addresses
  std::shared_ptr<debrid::AccountRegistry> registry = std::make_shared<debrid::AccountRegistry>();
  std::shared_ptr<debrid::ServiceHub> hub{};  // none while it can't be built for the inputs
  std::optional<DebridInputs> applied{};      // the inputs last applied
  rt::CancelToken refresher{};                                    // stops the host-list task
  // How often a magnet transfer asks its service how far it got.
  std::chrono::nanoseconds transfer_poll = std::chrono::seconds(5);
  std::map<std::uint64_t, std::shared_ptr<UnlockNotes>> unlock_notes{};  // by download id
  ~DebridState() { refresher.cancel(); }
};

// The services' hub: their addresses and one client on `options`' network path; the client's
// error text when it can't be built.
[[nodiscard]] std::expected<std::shared_ptr<debrid::ServiceHub>, std::string> make_hub(
    rt::Runtime& runtime, const download::DownloadOptions& options, const std::optional<ServiceBases>& bases);

// Enabled accounts whose secret reads as a sign-in, in the order of the settings.
[[nodiscard]] std::vector<debrid::AccountRecord> routable_accounts(const settings::Settings& settings);

// Called by the logic step: when the account list, the proxy, the DNS settings or the chosen
// adapter changed, rebuilds the hub and the clients and starts a host-list task for them (the
// previous one stops); without an account to route through there is no hub. When the hub can't
// be built (the adapter is not connected) no account takes links until the next change.
void apply_debrid_settings(app::App& app);

// The unlock hook for an engine download of `address`, when debrid is on and an account's
// service takes the address's host.
[[nodiscard]] std::shared_ptr<download::Unlocker> unlocker_for(const app::App& app, const url::Url& address);
// The same for a download of the list, whose log gets the unlock step's lines ("Unlocked through
// {service}: …", the delayed-link wait); none for a download set to go directly.
[[nodiscard]] std::optional<UnlockHook> unlock_hook(app::App& app, const store::Item& item);
// Called by the job poll: moves the unlock step's lines into the download's log; `ended` drops them.
void take_unlock_notes(app::App& app, store::Item& item, bool ended);

}  // namespace app_debrid
