#pragma once
// The run-time clients of the configured debrid accounts, in the order of the account list, and
// the file hosts each account's service takes. Applying a new account list carries over every
// client whose id, sign-in and hub are unchanged, so its cached access token survives.

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "debrid/account_client.h"

namespace debrid {

struct AccountRecord {
  Credential credential;
  std::uint64_t id = 0;
  ServiceKind service = ServiceKind::real_debrid;
};

class AccountRegistry {
 public:
  // Builds the new list (carrying over matching clients) and drops the host lists of accounts no
  // longer in it. Any thread.
  void set_accounts(const std::vector<AccountRecord>& records, const std::shared_ptr<ServiceHub>& hub);
  // The first client with that id.
  [[nodiscard]] std::shared_ptr<AccountClient> account_by_id(std::uint64_t id) const;
  [[nodiscard]] std::vector<std::shared_ptr<AccountClient>> accounts() const;

  void set_hosts(std::uint64_t account, std::vector<std::string> hosts);
  [[nodiscard]] std::vector<std::string> hosts(std::uint64_t account) const;

 private:
  mutable std::shared_mutex clients_mu_;
  std::vector<std::shared_ptr<AccountClient>> clients_;
  mutable std::shared_mutex hosts_mu_;
  std::map<std::uint64_t, std::vector<std::string>> hosts_;
};

}  // namespace debrid
