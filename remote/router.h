#pragma once
// The thirteen routes of the service behind the request check: 503 "stopped" for a connection of
// an earlier start, 421 for a host the service does not answer to, 403 for a foreign origin on
// /api/; then 404, 405 with Allow, HEAD for every GET route, the body limits, and the seven
// security headers on every answer the routes give.

#include <cstddef>
#include <string_view>

#include "remote/http_message.h"

namespace remote {

struct ServeContext;

inline constexpr std::size_t kJsonBodyLimit = 65536;
inline constexpr std::size_t kTorrentBodyLimit = 10 * 1024 * 1024;

// The largest body the route of `path` reads.
[[nodiscard]] std::size_t body_limit(std::string_view path);
// Routes that wait for the application (up to its answer limit): run them off the runtime's workers.
[[nodiscard]] bool waits_for_app(std::string_view path);

// Answers one request. Blocking for the routes of waits_for_app; any thread.
[[nodiscard]] Response route(ServeContext& context, const Request& request);

}  // namespace remote
