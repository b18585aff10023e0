#pragma once
// The engine's own TCP connections through the adapter choice (DNS servers, the address race,
// FTP). A refusal by the choice travels as a network-unreachable error that carries the
// AdapterError, so its text reaches the user.

#include "engine/net/adapters.h"

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <system_error>

namespace net {

struct ConnectError {
  std::error_code code{};
  std::optional<AdapterError> adapter{};  // set when the adapter choice refused the target
  std::string text{};                     // a fixed text that replaces the system's wording
};

// The adapter's text, the fixed text, or the system's message.
[[nodiscard]] std::string display_connect_error(const ConnectError& error);

template <class T>
using ConnectResult = std::expected<T, ConnectError>;

// Connects to `target` through the choice: Down for a name-only choice and Family when the adapter
// can't reach the target (no socket is made); loopback targets skip binding unless the adapter
// says otherwise. No time-out of its own: callers bound it. The socket runs on the awaiting
// coroutine's executor; cancelling the coroutine closes it.
asio::awaitable<ConnectResult<asio::ip::tcp::socket>> connect_stream(asio::ip::tcp::endpoint target,
                                                                    AdapterChoice choice);

// connect_stream bounded by `timeout`; ends with timed_out ("TCP connect timed out"). No time-out
// when none is given or when the deadline can't be represented. A connection that completes as
// the deadline passes counts as connected.
asio::awaitable<ConnectResult<asio::ip::tcp::socket>> connect_through_adapter(
    AdapterChoice choice, asio::ip::tcp::endpoint target, std::optional<std::chrono::nanoseconds> timeout);

}  // namespace net
