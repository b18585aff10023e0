#pragma once
// What the App's intake and its download windows keep to ask the account routing later: the live
// account list with its host lists, the accounts' user names as the settings had them, and the
// debrid switch; and the short label naming the service (and account) that will fetch an address.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings.h"
#include "core/url.h"
#include "debrid/account_registry.h"

namespace debrid {

struct DebridRouting {
  std::shared_ptr<const AccountRegistry> accounts{};  // the App's own: answers from its current lists
  // (account id, user) of every account of the settings, enabled or not, in their order.
  std::shared_ptr<const std::vector<std::pair<std::uint64_t, std::string>>> labels{};
  bool enabled = false;  // `debrid_on` when the record was made
};

[[nodiscard]] DebridRouting routing_context(std::shared_ptr<const AccountRegistry> accounts,
                                            const settings::Settings& settings);

// "AllDebrid (user)", or the service's name alone when the account has no user name or is no
// longer among the labels; none when debrid is off or no account takes the address. Not translated.
[[nodiscard]] std::optional<std::string> service_label(const DebridRouting& routing, const url::Url& address);

}  // namespace debrid
