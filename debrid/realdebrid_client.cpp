/*
 * Sends requests to Real-Debrid and turns its replies into values or a DebridError. A reply
 * outside 200..299 goes through reply_failure, which maps it and lets the hub's shared rate table
 * hold the service off. unrestrict_link only builds the form request and adds the token; sending
 * and reading are left to the template `call` in the header.
 */
#include "debrid/realdebrid_client.h"

namespace realdebrid {

debrid::DebridError reply_failure(debrid::ServiceHub& hub, const debrid::ServiceReply& reply) {
  std::optional<std::chrono::seconds> retry;
  // Capped at 1u << 30 = 1,073,741,824 seconds before the cast, so a huge unsigned value from the
  // service cannot turn into a negative wait.
  if (reply.retry_after) retry = std::chrono::seconds(static_cast<std::int64_t>(std::min<std::uint64_t>(*reply.retry_after, 1u << 30)));
  debrid::DebridError error = map_error(reply.status, *reply.body, retry);
  // `kind` can be absent, as for an unsupported request; such an error tells nothing about the
  // request rate, so no hold-off is considered.
  if (error.kind) hub.rates.hold_off_after_rate_limit(debrid::ServiceKind::real_debrid, *error.kind, hub.now());
  return error;
}

asio::awaitable<std::expected<void, debrid::DebridError>> call_empty(download::ClientRequest request,
                                                                     debrid::ServiceHub& hub, rt::CancelToken token) {
  auto reply = co_await debrid::call_service(std::move(request), hub, debrid::ServiceKind::real_debrid, token);
  if (!reply) co_return std::unexpected(debrid::DebridError(std::move(reply.error())));
  if (reply->status < 200 || reply->status > 299) co_return std::unexpected(reply_failure(hub, *reply));
  co_return std::expected<void, debrid::DebridError>{};
}

asio::awaitable<std::expected<Unrestricted, debrid::DebridError>> unrestrict_link(std::string access_token,
                                                                                  debrid::ServiceHub& hub,
                                                                                  std::string link,
                                                                                  rt::CancelToken token) {
  auto request = debrid::post_form(hub, hub.realdebrid_rest + "unrestrict/link", {{"link", link}, {"remote", "0"}});
  if (!request) co_return std::unexpected(debrid::DebridError(debrid::DebridErrorKind::of(debrid::DebridErrorKind::Code::ServiceDown)));
  debrid::add_bearer(*request, access_token);
  co_return co_await call(std::move(*request), hub, token, read_unrestricted);
}

}  // namespace realdebrid
