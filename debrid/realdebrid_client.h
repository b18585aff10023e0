#pragma once
// The calls that go to Real-Debrid: a JSON answer read as a record, an answer without a body, and
// the unrestriction of one file hoster's link.

#include <asio/awaitable.hpp>

#include <expected>
#include <string>
#include <string_view>

#include "core/cancel_token.h"
#include "debrid/call_service.h"
#include "debrid/realdebrid_errors.h"
#include "store/debrid_answers.h"

namespace realdebrid {

// A 2xx answer read by `read` (a body reader of debrid_answers.h); other statuses are mapped and
// hold the service off when they say to slow down.
template <class Reader>
asio::awaitable<std::expected<typename std::invoke_result_t<Reader, std::string_view>::value_type, debrid::DebridError>>
call(download::ClientRequest request, debrid::ServiceHub& hub, rt::CancelToken token, Reader read);

asio::awaitable<std::expected<void, debrid::DebridError>> call_empty(download::ClientRequest request,
                                                                     debrid::ServiceHub& hub, rt::CancelToken token);

asio::awaitable<std::expected<Unrestricted, debrid::DebridError>> unrestrict_link(std::string access_token,
                                                                                  debrid::ServiceHub& hub,
                                                                                  std::string link,
                                                                                  rt::CancelToken token);

// The failure of a non-2xx reply, after holding the service off when it asks to slow down.
[[nodiscard]] debrid::DebridError reply_failure(debrid::ServiceHub& hub, const debrid::ServiceReply& reply);

template <class Reader>
asio::awaitable<std::expected<typename std::invoke_result_t<Reader, std::string_view>::value_type, debrid::DebridError>>
call(download::ClientRequest request, debrid::ServiceHub& hub, rt::CancelToken token, Reader read) {
  auto reply = co_await debrid::call_service(std::move(request), hub, debrid::ServiceKind::real_debrid, token);
  if (!reply) co_return std::unexpected(debrid::DebridError(std::move(reply.error())));
  if (reply->status < 200 || reply->status > 299) co_return std::unexpected(reply_failure(hub, *reply));
  auto record = read(std::string_view(*reply->body));
  if (!record) co_return std::unexpected(debrid::DebridError(debrid::DebridErrorKind::other(std::string(debrid::kUnreadable))));
  co_return std::move(*record);
}

}  // namespace realdebrid
