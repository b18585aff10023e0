/*
 * Sends one request to a service and gathers its whole answer in memory. A loop first gets leave
 * from the hub's shared rate table; then the request goes out and the body is read piece by piece
 * into a ServiceReply. A 429 is still returned as a reply, for the caller's reader to judge, once
 * the hold-off has been recorded.
 */
#include "debrid/call_service.h"

#include <variant>

#include "engine/http/send_request.h"

namespace debrid {

namespace {
DebridErrorKind cancelled() { return DebridErrorKind::other("cancelled"); }
}  // namespace

asio::awaitable<std::expected<ServiceReply, DebridErrorKind>> call_service(download::ClientRequest request,
                                                                           ServiceHub& hub, ServiceKind service,
                                                                           rt::CancelToken token) {
  for (;;) {
    if (token.is_cancelled()) co_return std::unexpected(cancelled());
    const auto decision = hub.rates.admit(service, hub.now());
    if (const auto* held = std::get_if<RateTable::HeldOff>(&decision)) {
      co_return std::unexpected(
          DebridErrorKind::too_many_requests(std::chrono::ceil<std::chrono::seconds>(held->left)));
    }
    if (std::holds_alternative<RateTable::Admitted>(decision)) break;
    // Rounded up, so the sleep asked for is never shorter than the wait: 47250.4 ms becomes 47251
    // ms. The loop then asks admit again, because another task may have taken the freed place
    // meanwhile.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::get<RateTable::Wait>(decision).wait);
    if (!co_await download::sleep_or_cancel(wait, token)) co_return std::unexpected(cancelled());
  }
  if (!hub.client) co_return std::unexpected(DebridErrorKind::of(DebridErrorKind::Code::ServiceDown));
  auto answer = co_await download::send_or_cancel(hub.client, std::move(request), token);
  if (!answer) {
    // A cancelled send also comes back without an answer; the token tells it from a real failure.
    if (token.is_cancelled()) co_return std::unexpected(cancelled());
    co_return std::unexpected(DebridErrorKind::of(DebridErrorKind::Code::ServiceDown));
  }
  ServiceReply reply;
  reply.status = answer->status();
  if (auto header = answer->header("Retry-After")) reply.retry_after = read_retry_after(*header);
  auto body = std::make_shared<std::string>();
  std::string piece;
  for (;;) {
    auto more = co_await download::next_chunk_or_cancel(*answer, piece, token);
    if (!more) {
      if (token.is_cancelled()) co_return std::unexpected(cancelled());
      co_return std::unexpected(DebridErrorKind::of(DebridErrorKind::Code::ServiceDown));
    }
    if (!*more) break;
    // Checked before the append, so the body never grows past the limit; exactly kMaxAnswerBytes
    // still passes.
    if (body->size() + piece.size() > kMaxAnswerBytes) {
      co_return std::unexpected(DebridErrorKind::of(DebridErrorKind::Code::ServiceDown));
    }
    body->append(piece);
  }
  // Set on every reply that is returned, so readers may dereference body without a check.
  reply.body = std::move(body);
  if (reply.status == 429) {
    std::optional<std::chrono::seconds> delay;
    // The cap of 2^30 seconds keeps the signed cast in range and the table's later sum with the
    // current time small enough for a nanosecond clock. Without a header the delay stays empty and
    // the table uses its 60 s.
    if (reply.retry_after) delay = std::chrono::seconds(static_cast<std::int64_t>(std::min<std::uint64_t>(*reply.retry_after, 1u << 30)));
    hub.rates.hold_off_after_rate_limit(service, DebridErrorKind::too_many_requests(delay), hub.now());
  }
  co_return reply;
}

}  // namespace debrid
