#pragma once
// The file hosts each account's service takes, fetched from the service and kept in the account
// registry for the routing of links. A list that fails to load is tried again with a growing
// pause; loaded lists are refreshed once a day.

#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cancel_token.h"
#include "debrid/account_registry.h"

namespace debrid {

struct HostListFailure {
  ServiceKind service = ServiceKind::real_debrid;
  DebridError error{};
  bool operator==(const HostListFailure&) const = default;
};

// One list per account, one account after another; a failed account keeps its older list. The
// first failure of the run, if any.
asio::awaitable<std::optional<HostListFailure>> refresh_host_lists(AccountRegistry& registry, rt::CancelToken cancel);

struct RefreshPacing {
  std::chrono::steady_clock::duration first_retry = std::chrono::minutes(1);
  std::chrono::steady_clock::duration longest_retry = std::chrono::hours(1);
  std::chrono::steady_clock::duration refresh = std::chrono::hours(24);
};

// Runs refresh_host_lists until `cancel`: after a failure again after first_retry, doubling up
// to longest_retry; after a run without failure again after `refresh`. `failed` hears each failure.
asio::awaitable<void> keep_host_lists_fresh(std::shared_ptr<AccountRegistry> registry, RefreshPacing pacing,
                                            std::function<void(const HostListFailure&)> failed, rt::CancelToken cancel);

// "debrid host lists: AllDebrid: too many requests; slowing down".
[[nodiscard]] std::string host_list_failure_text(const HostListFailure& failure);

}  // namespace debrid
