#include "app/jobs/origin_mark.h"

#include "core/ascii.h"
#include "core/url.h"

#include <sys/xattr.h>

#include <array>
#include <cerrno>

namespace app {

namespace {

// Query keys that carry a signature or an access grant.
constexpr std::array<std::string_view, 14> kSigningKeys = {
    "signature", "sig",   "x-amz-signature", "x-amz-credential", "x-goog-signature", "x-goog-credential",
    "token",     "access_token", "auth",     "policy",           "key-pair-id",      "expires",
    "hmac",      "st"};

bool query_signs(std::string_view query) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto pair = query.substr(0, amp);
    const auto key = ascii::lower(pair.substr(0, pair.find('=')));
    for (const auto signing : kSigningKeys)
      if (key == signing) return true;
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return false;
}

// A value never runs past its first line break.
std::string_view first_line(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

std::string shareable_text(std::string_view text) {
  const auto parsed = url::Url::parse(text);
  return parsed ? shareable_address(*parsed) : std::string();
}

}  // namespace

std::string shareable_address(const url::Url& address) {
  const auto query = address.query();
  const bool with_query = query && !query_signs(*query);
  // Made in one piece: the parts' lengths are known, a port's at most 6 with its colon.
  std::string text;
  text.reserve(address.scheme().size() + 3 + address.host().size() + 6 + address.path().size() +
               (with_query ? 1 + query->size() : 0));
  text += address.scheme();
  text += "://";
  text += address.host();
  if (address.port()) {
    text += ':';
    text += std::to_string(*address.port());
  }
  text += address.path();
  if (with_query) {
    text += '?';
    text += *query;
  }
  return text;
}

bool write_origin_mark(const std::filesystem::path& file, const std::string& address,
                       const std::optional<std::string>& referrer, EarlierMark earlier) {
  const std::string_view origin = first_line(address);
  bool written = ::setxattr(file.c_str(), "user.xdg.origin.url", origin.data(), origin.size(), 0) == 0;
  // Only a web page is named as the referrer.
  std::string shared;
  if (referrer && referrer->starts_with("http")) shared = shareable_text(first_line(*referrer));
  if (!shared.empty()) {
    written = ::setxattr(file.c_str(), "user.xdg.referrer.url", shared.data(), shared.size(), 0) == 0 && written;
  } else if (earlier == EarlierMark::possible && ::removexattr(file.c_str(), "user.xdg.referrer.url") != 0 &&
             errno != ENODATA) {
    // A mark written again replaces the whole mark: no referrer of an earlier one stays behind.
    written = false;
  }
  return written;
}

OriginMark origin_mark_hook(const url::Url& address, const std::optional<std::string>& referrer) {
  const bool is_web = address.scheme() == "http" || address.scheme() == "https";
  auto text = shareable_address(address);
  return std::make_shared<std::function<void(const std::filesystem::path&)>>(
      [is_web, text = std::move(text), referrer](const std::filesystem::path& file) {
        if (is_web) write_origin_mark(file, text, referrer);
      });
}

}  // namespace app
