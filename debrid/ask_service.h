#pragma once
// One request to AllDebrid or Premiumize, with or without the account's bearer token, its answer
// read by the service's reader; a rate-limit verdict holds the whole service off.

#include <asio/awaitable.hpp>

#include <algorithm>
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <type_traits>

#include "debrid/account_client.h"
#include "debrid/call_service.h"

namespace debrid {

[[nodiscard]] inline std::optional<std::chrono::seconds> retry_of(const ServiceReply& reply) {
  if (!reply.retry_after) return std::nullopt;
  return std::chrono::seconds(static_cast<std::int64_t>(std::min<std::uint64_t>(*reply.retry_after, 1u << 30)));
}

// One request to `service`, its answer read by `read`, which takes the ServiceReply and gives
// std::expected<Record, DebridError>; a rate-limit verdict of the reader holds the service off.
template <class Read>
asio::awaitable<std::expected<typename std::invoke_result_t<Read, const ServiceReply&>::value_type, DebridError>> ask(
    ServiceHub& hub, std::optional<download::ClientRequest> request, ServiceKind service, rt::CancelToken cancel,
    Read read) {
  if (!request) co_return std::unexpected(DebridError(DebridErrorKind::of(DebridErrorKind::Code::ServiceDown)));
  auto reply = co_await call_service(std::move(*request), hub, service, cancel);
  if (!reply) co_return std::unexpected(DebridError(std::move(reply.error())));
  auto answer = read(*reply);
  if (!answer && answer.error().kind) hub.rates.hold_off_after_rate_limit(service, *answer.error().kind, hub.now());
  co_return answer;
}

// The same with the account's bearer token.
template <class Read>
asio::awaitable<std::expected<typename std::invoke_result_t<Read, const ServiceReply&>::value_type, DebridError>> ask(
    AccountClient& account, std::optional<download::ClientRequest> request, const std::string& token, ServiceKind service,
    rt::CancelToken cancel, Read read) {
  if (request) add_bearer(*request, token);
  co_return co_await ask(account.hub(), std::move(request), service, cancel, std::move(read));
}

}  // namespace debrid
