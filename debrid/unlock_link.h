#pragma once
// Unlocking one file hoster's link through a debrid account: the service's direct address for it,
// with what the service said about the file.

#include <asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "core/cancel_token.h"
#include "core/url.h"
#include "debrid/account_client.h"

namespace debrid {

struct UnlockedLink {
  std::optional<std::uint64_t> size{};        // only a size above 0
  url::Url address{};                         // absolute, http or https
  std::optional<std::string> name{};          // only a name that is not blank; kept as given
  std::optional<std::uint32_t> connections{};  // Real-Debrid's part limit, when above 0
};

struct NotHandled {};  // the service does not take this file hoster
struct Cancelled {};
using UnlockOutcome = std::variant<UnlockedLink, NotHandled, DebridError, Cancelled>;

// Called while AllDebrid prepares a delayed link: "AllDebrid is preparing the link (about N s)".
using UnlockReport = std::function<void(const std::string&)>;

asio::awaitable<UnlockOutcome> unlock_link(AccountClient& account, std::string link, UnlockReport report,
                                           rt::CancelToken cancel);

// A direct address a service gave: absolute http(s), and not on this computer or a private or
// link-local network unless the hub allows local addresses (services configured on one).
[[nodiscard]] std::optional<url::Url> usable_direct_link(const ServiceHub& hub, std::string_view text);

}  // namespace debrid
