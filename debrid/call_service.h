#pragma once
// The one step every request to a debrid service passes: it waits for the service's request
// budget, refuses at once while the service is held off, sends once and hands back the status,
// the Retry-After seconds and the whole body. The body is not interpreted here; a 429 starts a
// hold-off of the whole service.

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "core/cancel_token.h"
#include "debrid/debrid_error.h"
#include "debrid/service_hub.h"

namespace debrid {

inline constexpr std::size_t kMaxAnswerBytes = 8u << 20;  // larger answers count as the service down

struct ServiceReply {
  int status = 0;
  std::optional<std::uint64_t> retry_after{};
  std::shared_ptr<const std::string> body{};
};

// Errors: TooManyRequests with the hold-off's time left; ServiceDown when the request could not
// be sent or its answer read (or was larger than kMaxAnswerBytes); Other "cancelled" when the
// token fired first. Any task of the hub client's runtime.
asio::awaitable<std::expected<ServiceReply, DebridErrorKind>> call_service(download::ClientRequest request,
                                                                           ServiceHub& hub, ServiceKind service,
                                                                           rt::CancelToken token);

}  // namespace debrid
