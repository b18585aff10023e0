#pragma once
// The run-time client of one debrid account: its sign-in, id and service, the shared hub, and the
// cache of the access token that an account signed in through Real-Debrid's device flow renews.
// The secrets are held in memory only; nothing here logs or formats them.

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "core/sync.h"
#include "debrid/debrid_error.h"
#include "debrid/service_hub.h"
#include "store/credential.h"

namespace debrid {

class AccountClient {
 public:
  AccountClient(std::uint64_t id, ServiceKind service, Credential credential, std::shared_ptr<ServiceHub> hub);

  [[nodiscard]] std::uint64_t id() const { return id_; }
  [[nodiscard]] ServiceKind service() const { return service_; }
  [[nodiscard]] const Credential& credential() const { return credential_; }
  [[nodiscard]] ServiceHub& hub() const { return *hub_; }
  [[nodiscard]] const std::shared_ptr<ServiceHub>& shared_hub() const { return hub_; }

  // The bearer token: the API key itself, or for a device-flow sign-in the cached access token,
  // renewed when it is stale or `force` is set. Concurrent callers of one account wait for one
  // renewal and share its token.
  asio::awaitable<std::expected<std::string, DebridError>> access_token(bool force, rt::CancelToken token);

 private:
  std::uint64_t id_;
  ServiceKind service_;
  Credential credential_;
  std::shared_ptr<ServiceHub> hub_;
  rt::Notify cache_lock_;  // one permit: held across a renewal
  std::optional<std::string> cached_;
  RateTable::Clock::time_point expiry_{};
};

// How long a granted token is used: its lifetime less five minutes, but at least one minute.
[[nodiscard]] std::chrono::seconds token_lifetime(std::uint64_t expires_in);

}  // namespace debrid
