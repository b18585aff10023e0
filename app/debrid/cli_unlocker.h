#pragma once
// The command-line mode's way to the debrid accounts: there is no running App, so each address
// gets its own clients and host lists, built from the settings saved with the download list.

#include <asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/debrid/debrid_state.h"
#include "settings/settings.h"
#include "core/url.h"
#include "engine/download.h"

namespace rt {
class Runtime;
}

namespace app_debrid {

struct CliUnlock {
  std::string service{};  // "AllDebrid"
  std::shared_ptr<download::Unlocker> unlocker{};
};
struct CliDirect {};  // no account takes the address: fetch it as it is
// No account takes the address and a host list could not be had:
// "AllDebrid didn't say which file hosts it takes (too many requests; slowing down)".
struct CliFailure {
  std::string text{};
};
using CliOutcome = std::variant<CliDirect, CliUnlock, CliFailure>;

// Reads the saved settings (unreadable: CliDirect) and routes `address` through their accounts;
// the services are reached through `options`' network path.
asio::awaitable<CliOutcome> cli_unlocker(rt::Runtime& runtime, download::DownloadOptions options, url::Url address);

// The same with the settings given; `bases` point the services elsewhere (tests).
asio::awaitable<CliOutcome> cli_unlocker_with(rt::Runtime& runtime, settings::Settings settings,
                                              download::DownloadOptions options, url::Url address,
                                              std::optional<ServiceBases> bases = std::nullopt);

}  // namespace app_debrid
