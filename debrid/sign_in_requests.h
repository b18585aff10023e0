#pragma once
// The service side of signing in through the browser: Real-Debrid's device flow and AllDebrid's
// PIN flow. The begin step gives the code the user types and the page to type it on; the poll
// step asks once whether the user is done. Premiumize signs in with its API key only.

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "core/cancel_token.h"
#include "debrid/service_hub.h"
#include "store/credential.h"
#include "store/service_answers.h"

namespace debrid {

// Real-Debrid's public client id for its device flow.
inline constexpr std::string_view kRealDebridClientId = "Q7WZ3KTPLM2VD";
inline constexpr std::string_view kDeviceGrant = "http://oauth.net/grant_type/device/1.0";
inline constexpr std::string_view kPremiumizeKeyOnly = "Premiumize signs in with its API key";

struct SignInStart {
  std::string code;
  std::string url;
  std::variant<realdebrid::DeviceCode, alldebrid::Pin> pending;
  std::uint64_t interval = 1;    // seconds between polls
  std::uint64_t expires_in = 0;  // seconds the code stays valid
};

struct SignInPending {
  bool operator==(const SignInPending&) const = default;
};
using SignInPoll = std::variant<Credential, SignInPending, DebridError>;

asio::awaitable<std::expected<SignInStart, DebridError>> begin_sign_in(ServiceHub& hub, ServiceKind service,
                                                                      rt::CancelToken cancel);
asio::awaitable<SignInPoll> poll_sign_in(ServiceHub& hub, const SignInStart& start, rt::CancelToken cancel);

// Whether the page to open is an https page of the service's own domain; any other page is
// shown but never opened.
[[nodiscard]] bool sign_in_page_allowed(ServiceKind service, std::string_view url);

}  // namespace debrid
