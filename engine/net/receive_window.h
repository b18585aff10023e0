#pragma once
// The receive window a new connection asks the kernel to keep to.

#include <sys/socket.h>

#include <optional>

namespace net {

// The largest window of a connection to this machine itself. Sender and receiver share one kernel
// there, so the bytes a server sends into our window are taken in during its own send call: the
// megabytes autotuning grows a window to move our receive work into the server's sends (a local
// server that paces its sends, such as a rate limit, then falls behind its own schedule) and let
// the kernel queue megabytes per connection for a paused reader. A quarter of a mebibyte still
// carries gigabytes a second at a loopback round trip.
inline constexpr int kLoopbackReceiveWindow = 262'144;

// The window clamp for a connection to address (TCP_WINDOW_CLAMP): kLoopbackReceiveWindow for a
// loopback address, nothing (the kernel's autotuning) for any other.
[[nodiscard]] std::optional<int> receive_window_clamp(const sockaddr* address, socklen_t length);

}  // namespace net
