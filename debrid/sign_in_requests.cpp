/*
 * Runs the browser sign-in of two services behind one pair of calls. begin_sign_in fetches a code
 * and stores the service's own record in SignInStart::pending; poll_sign_in uses that record to
 * pick the matching poll. Each poll ends as a credential, as pending or as an error, and does not
 * wait or repeat by itself. The caller therefore keeps the SignInStart and spaces the polls by its
 * interval.
 */
#include "debrid/sign_in_requests.h"

#include "core/form_text.h"

#include <algorithm>

#include "core/ascii.h"
#include "core/url.h"
#include "debrid/alldebrid_answer.h"
#include "debrid/ask_service.h"
#include "debrid/realdebrid_client.h"

namespace debrid {

namespace {

using C = DebridErrorKind::Code;
DebridError service_down() { return DebridErrorKind::of(C::ServiceDown); }

// Takes the request as an optional so that callers can pass the result of `get` or post_form
// directly; one that could not be built becomes ServiceDown here. The HTTP status is not judged
// before read_answer, which gets it along with the body and the retry time.
template <class Read>
asio::awaitable<std::expected<typename std::invoke_result_t<Read, const json::Value&>::value_type, DebridError>> alldebrid_call(
    ServiceHub& hub, std::optional<download::ClientRequest> request, rt::CancelToken cancel, Read read) {
  if (!request) co_return std::unexpected(service_down());
  auto reply = co_await call_service(std::move(*request), hub, ServiceKind::all_debrid, cancel);
  if (!reply) co_return std::unexpected(DebridError(std::move(reply.error())));
  co_return alldebrid::read_answer(reply->status, *reply->body, retry_of(*reply), read);
}

// Works in two steps: the device code is first traded for a client id and secret, and these
// together with the same code for the tokens. Until the user has agreed, the first step fails and
// the second is not tried.
asio::awaitable<SignInPoll> poll_realdebrid(ServiceHub& hub, const realdebrid::DeviceCode& code, rt::CancelToken cancel) {
  auto request = get(hub, hub.realdebrid_oauth + "device/credentials?" +
                              form::encode({{"client_id", std::string(kRealDebridClientId)}, {"code", code.device_code}}));
  if (!request) co_return service_down();
  auto credentials = co_await realdebrid::call(std::move(*request), hub, cancel, realdebrid::read_device_credentials);
  if (!credentials) {
    const DebridError& error = credentials.error();
    // Tested before `kind` is read, because an unsupported error has no kind to dereference.
    if (error.is_unsupported()) co_return error;
    // Being slowed down says nothing about the user's decision, so both cases are reported as
    // ServiceDown rather than as pending.
    if (error.kind->code == C::TooManyRequests || error.kind->code == C::ServiceDown) co_return service_down();
    co_return SignInPending{};  // the user has not allowed the device yet
  }
  auto token_request = post_form(hub, hub.realdebrid_oauth + "token",
                                 {{"client_id", credentials->client_id},
                                  {"client_secret", credentials->client_secret},
                                  {"code", code.device_code},
                                  {"grant_type", std::string(kDeviceGrant)}});
  if (!token_request) co_return service_down();
  auto token = co_await realdebrid::call(std::move(*token_request), hub, cancel, realdebrid::read_token);
  // Once the credentials were granted, a failure is a real one and is passed on unchanged, not
  // turned into pending.
  if (!token) co_return std::move(token.error());
  // Only the refresh token is kept from the answer. The client id and secret are stored with it
  // because they were issued for this sign-in and differ from kRealDebridClientId.
  co_return Credential(OauthCredential{credentials->client_id, credentials->client_secret, token->refresh_token});
}

asio::awaitable<SignInPoll> poll_alldebrid(ServiceHub& hub, const alldebrid::Pin& pin, rt::CancelToken cancel) {
  std::vector<std::pair<std::string, std::string>> form{{"check", pin.check}, {"pin", pin.pin}};
  auto request = post_form(hub, hub.alldebrid + "v4/pin/check", form);
  auto check = co_await alldebrid_call(hub, std::move(request), cancel, alldebrid::read_pin_check);
  if (!check) co_return std::move(check.error());
  // An activated PIN counts only with a non-empty key; otherwise the poll stays pending, so no
  // empty credential is ever handed out.
  if (check->activated && check->apikey && !check->apikey->empty()) co_return Credential(TokenCredential{*check->apikey});
  co_return SignInPending{};
}

}  // namespace

asio::awaitable<std::expected<SignInStart, DebridError>> begin_sign_in(ServiceHub& hub, ServiceKind service,
                                                                      rt::CancelToken cancel) {
  if (service == ServiceKind::real_debrid) {
    auto request = get(hub, hub.realdebrid_oauth + "device/code?" +
                                form::encode({{"client_id", std::string(kRealDebridClientId)}, {"new_credentials", "yes"}}));
    if (!request) co_return std::unexpected(service_down());
    auto code = co_await realdebrid::call(std::move(*request), hub, cancel, realdebrid::read_device_code);
    if (!code) co_return std::unexpected(std::move(code.error()));
    // `pending` takes a copy of the whole record, since the poll needs the device code and not
    // just the code shown to the user. An interval of 0 is raised to 1, which keeps the caller
    // from polling without a pause.
    SignInStart start{.code = code->user_code, .url = code->verification_url, .pending = *code,
                      .interval = std::max<std::uint64_t>(code->interval, 1), .expires_in = code->expires_in};
    co_return start;
  }
  if (service == ServiceKind::all_debrid) {
    auto request = get(hub, hub.alldebrid + "v4.1/pin/get");
    auto pin = co_await alldebrid_call(hub, std::move(request), cancel, alldebrid::read_pin);
    if (!pin) co_return std::unexpected(std::move(pin.error()));
    // The interval is fixed at 5 seconds for the PIN flow, while the lifetime comes from the
    // answer.
    SignInStart start{.code = pin->pin, .url = pin->user_url, .pending = *pin, .interval = 5, .expires_in = pin->expires_in};
    co_return start;
  }
  co_return std::unexpected(DebridError(DebridErrorKind::other(std::string(kPremiumizeKeyOnly))));
}

asio::awaitable<SignInPoll> poll_sign_in(ServiceHub& hub, const SignInStart& start, rt::CancelToken cancel) {
  if (const auto* code = std::get_if<realdebrid::DeviceCode>(&start.pending)) co_return co_await poll_realdebrid(hub, *code, cancel);
  // The variant has two alternatives, so what is not a DeviceCode is a Pin and the `get` finds it.
  co_return co_await poll_alldebrid(hub, std::get<alldebrid::Pin>(start.pending), cancel);
}

// Compares the parsed host and not the text, so a service's name in the path or query does not
// count.
bool sign_in_page_allowed(ServiceKind service, std::string_view text) {
  auto page = url::Url::parse(text);
  if (!page || page->scheme() != "https") return false;
  const std::string_view domain = service == ServiceKind::real_debrid ? "real-debrid.com"
                                  : service == ServiceKind::all_debrid ? "alldebrid.com"
                                                                       : "premiumize.me";
  const std::string host = ascii::lower(page->host());
  return host == domain || (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
}

}  // namespace debrid
