#include "debrid/alldebrid_answer.h"

#include <array>
#include <string>
#include <utility>

#include "debrid/shown_text.h"

namespace alldebrid {

namespace {
using debrid::DebridErrorKind;
using C = DebridErrorKind::Code;

// Code, result (none: the service does not take this host).
constexpr std::array<std::pair<std::string_view, std::optional<C>>, 28> kCodes = {{
    {"AUTH_MISSING_APIKEY", C::SignIn},
    {"AUTH_BAD_APIKEY", C::SignIn},
    {"AUTH_MISSING_AGENT", C::SignIn},
    {"AUTH_BAD_AGENT", C::SignIn},
    {"AUTH_BLOCKED", C::NeedsApproval},
    {"AUTH_USER_BANNED", C::AccountBlocked},
    {"ACCOUNT_INVALID", C::AccountBlocked},
    {"MUST_BE_PREMIUM", C::NotPremium},
    {"MAGNET_MUST_BE_PREMIUM", C::NotPremium},
    {"FREE_TRIAL_LIMIT_REACHED", C::NotPremium},
    {"LINK_HOST_UNAVAILABLE", C::HostDown},
    {"LINK_TEMPORARY_UNAVAILABLE", C::HostDown},
    {"LINK_HOST_FULL", C::HostDown},
    {"LINK_HOST_LIMIT_REACHED", C::LimitReached},
    {"MAGNET_TOO_MANY", C::LimitReached},
    {"LINK_TOO_MANY_DOWNLOADS", C::TooManyActive},
    {"MAGNET_TOO_MANY_ACTIVE", C::TooManyActive},
    {"NO_SERVER", C::IpRefused},
    {"MAGNET_NO_SERVER", C::IpRefused},
    {"LINK_DOWN", C::FileUnavailable},
    {"MAGNET_INVALID_ID", C::FileUnavailable},
    {"LINK_PASS_PROTECTED", C::PasswordNeeded},
    {"GENERIC", C::ServiceDown},
    {"MAINTENANCE", C::ServiceDown},
    {"LINK_ERROR", C::ServiceDown},
    {"DELAYED_INVALID_ID", C::ServiceDown},
    {"LINK_HOST_NOT_SUPPORTED", std::nullopt},
    {"LINK_NOT_SUPPORTED", std::nullopt},
}};
}  // namespace

debrid::DebridError map_error_code(std::string_view code, std::string_view message) {
  for (const auto& [known, result] : kCodes) {
    if (known != code) continue;
    if (!result) return debrid::DebridError::unsupported();
    return DebridErrorKind::of(*result);
  }
  std::string shown = debrid::shown_text(message);
  if (shown.empty()) shown = debrid::shown_text(code);
  return DebridErrorKind::other(std::move(shown));
}

std::expected<json::Value, debrid::DebridError> read_envelope_answer(int status, std::string_view body,
                                                                     std::optional<std::chrono::seconds> retry_after) {
  if (status == 429 || status == 503) return std::unexpected(DebridErrorKind::too_many_requests(retry_after));
  auto envelope = read_envelope(body);
  if (!envelope) return std::unexpected(debrid::unreadable_answer(status));
  if (envelope->status == "success" && envelope->data) return std::move(*envelope->data);
  if (!envelope->error) return std::unexpected(DebridErrorKind::of(C::ServiceDown));
  return std::unexpected(map_error_code(envelope->error->code, envelope->error->message));
}

}  // namespace alldebrid
