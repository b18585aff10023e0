#include "debrid/account_check.h"

#include <chrono>

#include "debrid/alldebrid_answer.h"
#include "debrid/ask_service.h"
#include "debrid/premiumize_answer.h"
#include "debrid/realdebrid_client.h"

namespace realdebrid {

asio::awaitable<std::expected<User, debrid::DebridError>> user(debrid::ServiceHub& hub, std::string access_token,
                                                              rt::CancelToken cancel) {
  auto request = debrid::get(hub, hub.realdebrid_rest + "user");
  if (!request) co_return std::unexpected(debrid::DebridError(debrid::DebridErrorKind::of(debrid::DebridErrorKind::Code::ServiceDown)));
  debrid::add_bearer(*request, access_token);
  co_return co_await call(std::move(*request), hub, cancel, read_user);
}

}  // namespace realdebrid

namespace debrid {

namespace {

std::string customer_text(const json::Value& id) {
  if (const std::string* text = id.as_string()) return *text;
  if (id.kind() == json::Value::Kind::Number) return id.number_text();
  return {};
}

}  // namespace

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

asio::awaitable<std::expected<AccountInfo, DebridError>> fetch_debrid_account(std::shared_ptr<ServiceHub> hub,
                                                                             ServiceKind service, Credential credential,
                                                                             std::int64_t now, rt::CancelToken cancel) {
  AccountClient account(0, service, std::move(credential), hub);
  auto token = co_await account.access_token(false, cancel);
  if (!token) co_return std::unexpected(std::move(token.error()));
  switch (service) {
    case ServiceKind::real_debrid: {
      auto user = co_await realdebrid::user(*hub, *token, cancel);
      if (!user) co_return std::unexpected(std::move(user.error()));
      AccountInfo info{.user = user->username, .premium = user->type == "premium" && user->premium > 0};
      if (user->premium > 0) info.seconds_left = user->premium;
      if (!info.premium) info.seconds_left.reset();
      co_return info;
    }
    case ServiceKind::all_debrid: {
      auto request = get(*hub, hub->alldebrid + "v4/user");
      auto data = co_await ask(account, std::move(request), *token, ServiceKind::all_debrid, cancel,
                               [](const ServiceReply& r) {
                                 return alldebrid::read_answer(r.status, *r.body, retry_of(r), alldebrid::read_user_data);
                               });
      if (!data) co_return std::unexpected(std::move(data.error()));
      const alldebrid::User& user = data->user;
      AccountInfo info{.user = user.username, .premium = user.isPremium};
      const std::int64_t left = user.premiumUntil - now;
      if (user.isPremium && left > 0) info.seconds_left = left;
      co_return info;
    }
    case ServiceKind::premiumize: break;
  }
  auto request = get(*hub, hub->premiumize + "account/info");
  auto answer = co_await ask(account, std::move(request), *token, ServiceKind::premiumize, cancel,
                             [](const ServiceReply& r) {
                               return premiumize::read_answer(r.status, *r.body, retry_of(r), premiumize::read_account);
                             });
  if (!answer) co_return std::unexpected(std::move(answer.error()));
  AccountInfo info{.user = customer_text(answer->customer_id)};
  if (answer->premium_until && *answer->premium_until - now > 0) {
    info.premium = true;
    info.seconds_left = *answer->premium_until - now;
  }
  co_return info;
}

std::string account_status_text(const AccountInfo& info) {
  if (!info.premium) return "free account: links need premium";
  if (!info.seconds_left) return "premium";
  return "premium, " + std::to_string(*info.seconds_left / 86400) + " days left";
}

}  // namespace debrid
