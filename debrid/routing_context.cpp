/*
 * Keeps what is needed to name the service for an address later, and builds that name on demand.
 * User names and the switch are copied from the settings and stay as they were, while the account
 * list is shared and asked afresh on each service_label call.
 */
#include "debrid/routing_context.h"

#include "debrid/account_routing.h"
#include "debrid/rate_table.h"
#include "i18n/placeholders.h"

namespace debrid {

DebridRouting routing_context(std::shared_ptr<const AccountRegistry> accounts, const settings::Settings& settings) {
  auto labels = std::make_shared<std::vector<std::pair<std::uint64_t, std::string>>>();
  for (const settings::DebridAccount& account : settings.debrid_accounts)
    labels->emplace_back(account.id, account.user);
  return {.accounts = std::move(accounts), .labels = std::move(labels), .enabled = settings.debrid_on};
}

std::optional<std::string> service_label(const DebridRouting& routing, const url::Url& address) {
  if (!routing.enabled || !routing.accounts) return std::nullopt;
  const auto routed = service_for_link(*routing.accounts, address);
  if (!routed) return std::nullopt;
  std::string label(service_display_name(routed->service));
  if (routing.labels) {
    for (const auto& [id, user] : *routing.labels) {
      if (id != routed->account) continue;
      // isolate_ltr keeps the user name from disturbing the order of the surrounding text in a
      // right-to-left language.
      if (!user.empty()) label += " (" + intl::isolate_ltr(user) + ")";
      break;
    }
  }
  return label;
}

}  // namespace debrid
