#include "debrid/account_client.h"

#include <algorithm>
#include <variant>

#include "debrid/realdebrid_client.h"
#include "debrid/sign_in_requests.h"

namespace debrid {

namespace {

// Releases the cache lock on every way out, a cancelled coroutine included.
struct CacheHold {
  rt::Notify& lock;
  ~CacheHold() { lock.notify_one(); }
};
}  // namespace

AccountClient::AccountClient(std::uint64_t id, ServiceKind service, Credential credential,
                             std::shared_ptr<ServiceHub> hub)
    : id_(id), service_(service), credential_(std::move(credential)), hub_(std::move(hub)) {
  cache_lock_.notify_one();
}

std::chrono::seconds token_lifetime(std::uint64_t expires_in) {
  const std::uint64_t less_margin = expires_in > 300 ? expires_in - 300 : 0;
  return std::chrono::seconds(static_cast<std::int64_t>(std::clamp<std::uint64_t>(less_margin, 60, 1u << 30)));
}

asio::awaitable<std::expected<std::string, DebridError>> AccountClient::access_token(bool force, rt::CancelToken token) {
  if (const auto* key = std::get_if<TokenCredential>(&credential_)) co_return key->token;
  const auto& oauth = std::get<OauthCredential>(credential_);
  co_await cache_lock_.notified();
  CacheHold hold{cache_lock_};
  if (!force && cached_ && expiry_ > hub_->now()) co_return *cached_;
  auto request = post_form(*hub_, hub_->realdebrid_oauth + "token",
                           {{"client_id", oauth.client_id},
                            {"client_secret", oauth.client_secret},
                            {"code", oauth.refresh_token},
                            {"grant_type", std::string(kDeviceGrant)}});
  if (!request) co_return std::unexpected(DebridError(DebridErrorKind::of(DebridErrorKind::Code::ServiceDown)));
  auto granted = co_await realdebrid::call(std::move(*request), *hub_, token, realdebrid::read_token);
  if (!granted) co_return std::unexpected(std::move(granted.error()));
  cached_ = granted->access_token;
  expiry_ = hub_->now() + token_lifetime(granted->expires_in);
  co_return granted->access_token;
}

}  // namespace debrid
