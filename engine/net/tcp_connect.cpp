/*
 * Opens TCP connections that respect the user's choice of network adapter. connect_stream settles
 * the choice before it makes a socket, binds the socket if an adapter applies, and then connects;
 * connect_through_adapter races that coroutine against a timer. Failures come back as ConnectError
 * values, which display_connect_error turns into text.
 */
#include "engine/net/tcp_connect.h"

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace net {
namespace {

constexpr const char* kTimedOut = "TCP connect timed out";
constexpr const char* kNoFamily = "no address of that family";

ConnectError unreachable(AdapterError error) {
  return ConnectError{.code = std::make_error_code(std::errc::network_unreachable), .adapter = std::move(error)};
}

// Deadline of now + timeout, or none when the sum would overflow the clock.
std::optional<std::chrono::steady_clock::time_point> deadline_after(std::chrono::nanoseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto now = Clock::now();
  // A negative timeout gives a deadline that has already come, not one in the past.
  if (timeout.count() < 0) return now;
  // The timeout is compared with the room left on the clock because adding first could overflow.
  // nanoseconds::max(), for example, yields no deadline.
  if (timeout > std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::time_point::max() - now))
    return std::nullopt;
  return now + std::chrono::duration_cast<Clock::duration>(timeout);
}

}  // namespace

std::string display_connect_error(const ConnectError& error) {
  // The most specific text wins: an adapter refusal also carries a network_unreachable code, whose
  // message would hide the reason.
  if (error.adapter) return display_adapter_error(*error.adapter);
  if (!error.text.empty()) return error.text;
  return error.code.message();
}

asio::awaitable<ConnectResult<asio::ip::tcp::socket>> connect_stream(asio::ip::tcp::endpoint target,
                                                                    AdapterChoice choice) {
  const auto ip = target.address();
  // A choice that holds only a name has no adapter to bind to, so it is refused here and not
  // connected by another route.
  if (const auto* name = choice.name_only())
    co_return std::unexpected(unreachable(adapter_down(*name)));
  const ResolvedAdapter* bind_to = nullptr;
  if (const auto* adapter = choice.adapter(); adapter && (adapter->bind_loopback || !is_loopback_address(ip))) {
    if (!adapter_reaches(*adapter, ip))
      co_return std::unexpected(unreachable(adapter_family(adapter->label, ip)));
    bind_to = adapter;
  }

  // Opened by hand for SOCK_CLOEXEC, which Asio does not set.
  const int fd = ::socket(ip.is_v4() ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) co_return std::unexpected(ConnectError{.code = {errno, std::generic_category()}});
  asio::ip::tcp::socket socket(co_await asio::this_coro::executor);
  std::error_code ec;
  socket.assign(target.protocol(), fd, ec);
  // Until assign succeeds the descriptor doesn't belong to the socket and must be closed by hand;
  // after that, the socket's destructor closes it on the error returns below.
  if (ec) {
    ::close(fd);
    co_return std::unexpected(ConnectError{.code = ec});
  }
  if (bind_to != nullptr) {
    // Binding has to come before the connect, which fixes the route and the local address.
    ec = bind_socket_to_adapter(*bind_to, fd, ip);
    if (ec == std::errc::address_family_not_supported)
      co_return std::unexpected(ConnectError{.code = ec, .text = kNoFamily});
    if (ec) co_return std::unexpected(ConnectError{.code = ec});
  }
  // redirect_error puts a failure into ec, so it is returned as a value and not thrown.
  co_await socket.async_connect(target, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return std::unexpected(ConnectError{.code = ec});
  co_return std::move(socket);
}

asio::awaitable<ConnectResult<asio::ip::tcp::socket>> connect_through_adapter(
    AdapterChoice choice, asio::ip::tcp::endpoint target, std::optional<std::chrono::nanoseconds> timeout) {
  const auto deadline = timeout ? deadline_after(*timeout) : std::nullopt;
  // No deadline means either that none was asked for or that it doesn't fit the clock.
  if (!deadline) co_return co_await connect_stream(target, std::move(choice));

  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_at(*deadline);
  auto connect = connect_stream(target, std::move(choice));
  auto expire = timer.async_wait(asio::use_awaitable);
  // The first to finish cancels the other. connect_stream returns its failures as values, so a
  // refused connection also ends the race at once and its own error is passed on, not the
  // time-out.
  auto first = co_await (std::move(connect) || std::move(expire));
  if (first.index() == 0) co_return std::move(std::get<0>(first));
  co_return std::unexpected(ConnectError{.code = std::make_error_code(std::errc::timed_out), .text = kTimedOut});
}

}  // namespace net
