#include "debrid/account_routing.h"

#include <algorithm>

#include "core/ascii.h"

namespace debrid {

namespace {

std::string normal_host(std::string_view host) {
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::string out = ascii::lower(host);
  if (out.size() > 3 && out.starts_with("www.")) out.erase(0, 4);
  return out;
}

}  // namespace

bool host_matches(std::string_view host, const std::vector<std::string>& entries) {
  const std::string wanted = normal_host(host);
  if (wanted.empty()) return false;
  for (const std::string& raw : entries) {
    std::string_view trimmed = ascii::trim(raw);
    while (!trimmed.empty() && trimmed.back() == '.') trimmed.remove_suffix(1);
    if (trimmed.empty()) continue;
    const std::string entry = normal_host(trimmed);
    if (entry.empty()) continue;
    if (entry == wanted) return true;
    // A bare top-level name would hand every host under it to one service.
    if (entry.find('.') == std::string::npos) continue;
    if (wanted.size() > entry.size() && wanted.ends_with(entry) && wanted[wanted.size() - entry.size() - 1] == '.') return true;
  }
  return false;
}

std::optional<RoutedAccount> service_for_link(const AccountRegistry& registry, const url::Url& link) {
  if ((link.scheme() != "http" && link.scheme() != "https") || link.host().empty()) return std::nullopt;
  for (const auto& client : registry.accounts()) {
    if (host_matches(link.host(), registry.hosts(client->id()))) return RoutedAccount{client->id(), client->service()};
  }
  return std::nullopt;
}

std::shared_ptr<AccountClient> client_for_link(const AccountRegistry& registry, const url::Url& link) {
  auto routed = service_for_link(registry, link);
  return routed ? registry.account_by_id(routed->account) : nullptr;
}

std::optional<RoutedAccount> torrent_account(const AccountRegistry& registry) {
  const auto accounts = registry.accounts();
  if (accounts.empty()) return std::nullopt;
  return RoutedAccount{accounts.front()->id(), accounts.front()->service()};
}

}  // namespace debrid

namespace premiumize {

std::vector<std::string> hosts_from_services(const Services& services) {
  std::vector<std::string> out;
  for (const std::string& name : services.directdl) {
    if (name.find('.') != std::string::npos) out.push_back(name);
    if (auto aliases = services.aliases.find(name); aliases != services.aliases.end()) {
      out.insert(out.end(), aliases->second.begin(), aliases->second.end());
    }
  }
  return out;
}

}  // namespace premiumize
