#include "app/jobs/origin_mark.h"

#include "core/ascii.h"
#include "core/url.h"

#include <sys/xattr.h>

#include <array>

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

std::string shareable_text(std::string_view text) {
  const auto parsed = url::Url::parse(text);
  return parsed ? shareable_address(*parsed) : std::string();
}

}  // namespace

std::string shareable_address(const url::Url& address) {
  std::string text(address.scheme());
  text += "://";
  text += address.host();
  if (address.port()) text += ":" + std::to_string(*address.port());
  text += address.path();
  if (const auto query = address.query(); query && !query_signs(*query)) {
    text += '?';
    text += *query;
  }
  return text;
}

bool write_origin_mark(const std::filesystem::path& file, const std::string& address,
                       const std::optional<std::string>& referrer) {
  bool written = ::setxattr(file.c_str(), "user.xdg.origin.url", address.data(), address.size(), 0) == 0;
  if (referrer && !referrer->empty()) {
    const auto shared = shareable_text(*referrer);
    if (!shared.empty())
      written = ::setxattr(file.c_str(), "user.xdg.referrer.url", shared.data(), shared.size(), 0) == 0 && written;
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
