#pragma once
// Who a signed-in debrid account belongs to and whether it is premium: asked once, at sign-in,
// and turned into the status text the account list shows ("premium, 12 days left").

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "core/cancel_token.h"
#include "debrid/account_client.h"
#include "store/service_answers.h"

namespace debrid {

struct AccountInfo {
  std::string user;
  bool premium = false;
  std::optional<std::int64_t> seconds_left{};  // only when premium and above 0
  bool operator==(const AccountInfo&) const = default;
};

// `unix_now`: seconds since 1970, for the services that give an end date.
asio::awaitable<std::expected<AccountInfo, DebridError>> fetch_debrid_account(std::shared_ptr<ServiceHub> hub,
                                                                             ServiceKind service, Credential credential,
                                                                             std::int64_t unix_now, rt::CancelToken cancel);

// "premium, {days} days left", "premium" or "free account: links need premium" (English; the
// App translates it).
[[nodiscard]] std::string account_status_text(const AccountInfo& info);

// Seconds since 1970 now.
[[nodiscard]] std::int64_t unix_now();

}  // namespace debrid

namespace realdebrid {
// The account the token belongs to: GET "user".
asio::awaitable<std::expected<User, debrid::DebridError>> user(debrid::ServiceHub& hub, std::string access_token,
                                                              rt::CancelToken cancel);
}  // namespace realdebrid
