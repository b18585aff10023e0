#include "debrid/account_registry.h"

#include <algorithm>
#include <mutex>

namespace debrid {

namespace {
bool matches(const AccountClient& client, const AccountRecord& record, const ServiceHub* hub) {
  return client.id() == record.id && client.credential() == record.credential && client.shared_hub().get() == hub;
}
}  // namespace

void AccountRegistry::set_accounts(const std::vector<AccountRecord>& records, const std::shared_ptr<ServiceHub>& hub) {
  std::unique_lock lock(clients_mu_);
  std::vector<std::shared_ptr<AccountClient>> next;
  next.reserve(records.size());
  for (const AccountRecord& record : records) {
    auto old = std::ranges::find_if(clients_, [&](const auto& c) { return matches(*c, record, hub.get()); });
    next.push_back(old != clients_.end() ? *old
                                         : std::make_shared<AccountClient>(record.id, record.service, record.credential, hub));
  }
  clients_ = std::move(next);
  std::unique_lock hosts_lock(hosts_mu_);
  std::erase_if(hosts_, [&](const auto& entry) {
    return std::ranges::none_of(clients_, [&](const auto& c) { return c->id() == entry.first; });
  });
}

std::shared_ptr<AccountClient> AccountRegistry::account_by_id(std::uint64_t id) const {
  std::shared_lock lock(clients_mu_);
  auto found = std::ranges::find_if(clients_, [&](const auto& c) { return c->id() == id; });
  return found != clients_.end() ? *found : nullptr;
}

std::vector<std::shared_ptr<AccountClient>> AccountRegistry::accounts() const {
  std::shared_lock lock(clients_mu_);
  return clients_;
}

void AccountRegistry::set_hosts(std::uint64_t account, std::vector<std::string> hosts) {
  std::unique_lock lock(hosts_mu_);
  hosts_[account] = std::move(hosts);
}

std::vector<std::string> AccountRegistry::hosts(std::uint64_t account) const {
  std::shared_lock lock(hosts_mu_);
  auto found = hosts_.find(account);
  return found != hosts_.end() ? found->second : std::vector<std::string>{};
}

}  // namespace debrid
