#pragma once
// Which debrid account serves a link: the first account, in the order of the account list, whose
// service lists the link's file host. Torrents and magnet links go to the first account.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/url.h"
#include "debrid/account_registry.h"
#include "store/service_answers.h"

namespace debrid {

struct RoutedAccount {
  std::uint64_t account = 0;
  ServiceKind service = ServiceKind::real_debrid;
  bool operator==(const RoutedAccount&) const = default;
};

// The host and the entries compared without letter case, trailing dots and one leading "www.";
// an entry matches its host and every sub-domain. An entry of one label ("com") matches only
// that very host, never every host under it.
[[nodiscard]] bool host_matches(std::string_view host, const std::vector<std::string>& entries);

// None for addresses other than http(s) with a host, and for hosts no account's list names.
[[nodiscard]] std::optional<RoutedAccount> service_for_link(const AccountRegistry& registry, const url::Url& link);
[[nodiscard]] std::shared_ptr<AccountClient> client_for_link(const AccountRegistry& registry, const url::Url& link);
// The first account of the list, whatever its service.
[[nodiscard]] std::optional<RoutedAccount> torrent_account(const AccountRegistry& registry);

}  // namespace debrid

namespace premiumize {
// Each `directdl` name that holds a dot, followed by the aliases listed for it.
[[nodiscard]] std::vector<std::string> hosts_from_services(const Services& services);
}  // namespace premiumize
