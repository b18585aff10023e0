#include "debrid/debrid_error.h"

#include <array>

namespace debrid {

namespace {
using C = DebridErrorKind::Code;
constexpr std::array<std::string_view, 14> kTexts = {
    "sign in again",
    "allow this device first (the service sent an email)",
    "the account is locked or not activated",
    "this needs a premium account",
    "the file host can't be reached through it right now",
    "the limit for this file host is used up for now",
    "too many downloads at once",
    "it refuses this connection (a VPN or server address?)",
    "the file is gone or unavailable on the file host",
    "it won't give this file",
    "the file is password-protected",
    "too many requests; slowing down",
    "it isn't responding",
    "the torrent can't be downloaded (nobody shares it, or its link can't be read)",
};
}  // namespace

DebridErrorKind DebridErrorKind::too_many_requests(std::optional<std::chrono::seconds> retry_after) {
  return DebridErrorKind{C::TooManyRequests, retry_after};
}
DebridErrorKind DebridErrorKind::other(std::string text) { return DebridErrorKind{C::Other, std::nullopt, std::move(text)}; }
DebridErrorKind DebridErrorKind::unsafe_name(std::string name) {
  return DebridErrorKind{C::UnsafeName, std::nullopt, std::move(name)};
}

std::string display_error_kind(const DebridErrorKind& kind) {
  switch (kind.code) {
    case C::UnsafeName: return "a file's name can't be written safely: " + kind.text;
    case C::Other: return kind.text;
    default: return std::string(kTexts[static_cast<std::size_t>(kind.code)]);
  }
}

DebridErrorKind DebridError::as_kind() const {
  return kind ? *kind : DebridErrorKind::other(std::string(kHostUnsupported));
}

DebridErrorKind unreadable_answer(int status) {
  return status < 500 ? DebridErrorKind::other(std::string(kUnreadable)) : DebridErrorKind::of(C::ServiceDown);
}

}  // namespace debrid
