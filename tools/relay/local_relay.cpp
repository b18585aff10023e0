/*
 * Runs a proxy on the loopback address: start opens the port and spawns accept_loop, which spawns
 * serve_connection for each local client. A connection reads one request head, checks the token,
 * resolves and connects to the target, sends the first bytes and then pumps both ways until the
 * upstream's answer ends or the settings change. All connections share one Shared block, whose
 * ChangeCell ties bump_changes to the running pumps. The version is read when a connection starts
 * and compared again when its pump begins, so a change in between isn't missed.
 */
#include "tools/relay/local_relay.h"

#include "core/runtime.h"
#include "engine/net/lookup_error.h"
#include "engine/net/resolve.h"
#include "engine/net/tcp_connect.h"
#include "tools/relay/relay_wire.h"
#include "tools/update/checksum_list.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <openssl/rand.h>

#include <array>
#include <atomic>
#include <map>
#include <mutex>

namespace relay {
namespace {

using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;
// Covers only the wait for the client's request head; a running pump has no time limit.
constexpr auto kHeadLimit = std::chrono::seconds(30);
constexpr auto kConnectLimit = std::chrono::seconds(10);
constexpr auto kAcceptRetry = std::chrono::milliseconds(50);
constexpr std::size_t kCopyBuffer = 16384;

// The change counter: a version and the wake-ups of the connections that are pumping.
class ChangeCell {
 public:
  std::uint64_t version() const {
    std::lock_guard lock(mu_);
    return version_;
  }
  void bump() {
    std::map<std::uint64_t, std::function<void()>> woken;
    {
      std::lock_guard lock(mu_);
      ++version_;
      woken = waiters_;
    }
    // The wake-ups run on a copy, after the lock is released, so one that calls watch or unwatch
    // can't deadlock on mu_. A wake-up may therefore still run just after its unwatch and must
    // tolerate that.
    for (auto& [id, wake] : woken) wake();
  }
  // Registers a wake-up; false (nothing registered) when the version moved past `seen` already.
  bool watch(std::uint64_t seen, std::uint64_t id, std::function<void()> wake) {
    std::lock_guard lock(mu_);
    // Compared under the same lock that bump takes: a change comes either before this test, and
    // the caller is told, or after the registration, and the caller is woken.
    if (version_ != seen) return false;
    waiters_[id] = std::move(wake);
    return true;
  }
  void unwatch(std::uint64_t id) {
    std::lock_guard lock(mu_);
    waiters_.erase(id);
  }

 private:
  mutable std::mutex mu_;
  std::uint64_t version_ = 0;
  std::map<std::uint64_t, std::function<void()>> waiters_;
};

// Kept alive by the accept loop and by each connection through shared pointers. The token, source
// and runtime are set before the loop is spawned and not written again, so they are read without a
// lock. `source` can be called from several connections at once.
struct Shared {
  std::string token;
  NetworkSource source;
  ChangeCell changes;
  // Not owned: LocalRelay::Impl holds the runtime.
  rt::Runtime* runtime = nullptr;
  std::atomic<std::uint64_t> next_id{0};
  std::atomic<std::size_t> open{0};
};

// Counts by scope, so each early co_return in serve_connection lowers the count too.
struct OpenCount {
  explicit OpenCount(Shared& s) : shared(s) { ++shared.open; }
  ~OpenCount() { --shared.open; }
  Shared& shared;
};

// IPv6 gets brackets, as in "[::1]:443", so that the port stays apart from the address.
std::string socket_address_text(const tcp::endpoint& e) {
  if (e.address().is_v6()) return "[" + e.address().to_string() + "]:" + std::to_string(e.port());
  return e.address().to_string() + ":" + std::to_string(e.port());
}

// Reads until `buffer` holds a complete head; returns it and leaves what follows in `buffer`.
// Nothing at the end of the stream, an error code on failure or for a head past the limit.
asio::awaitable<std::expected<std::optional<std::string>, std::error_code>> read_head(tcp::socket& s, std::string& buffer) {
  std::array<char, kHeadReadBytes> chunk{};
  for (;;) {
    if (const auto end = head_end(buffer)) {
      std::string head = buffer.substr(0, *end);
      buffer.erase(0, *end);
      co_return std::optional<std::string>(std::move(head));
    }
    // Tested only while no complete head is in the buffer, so the buffer can pass the limit by at
    // most one read before the head is refused.
    if (buffer.size() > kMaxHeadBytes) co_return std::unexpected(std::make_error_code(std::errc::message_size));
    auto [ec, n] = co_await s.async_read_some(asio::buffer(chunk), asio::experimental::as_tuple(asio::use_awaitable));
    // The bytes of an unfinished head stay in `buffer`; copy_to_client still passes them on.
    if (ec == asio::error::eof) co_return std::optional<std::string>{};
    if (ec) co_return std::unexpected(ec);
    buffer.append(chunk.data(), n);
  }
}

asio::awaitable<bool> write_all(tcp::socket& s, std::string_view bytes) {
  if (bytes.empty()) co_return true;
  auto [ec, n] = co_await asio::async_write(s, asio::buffer(bytes.data(), bytes.size()), asio::experimental::as_tuple(asio::use_awaitable));
  co_return !ec;
}

asio::awaitable<void> write_error(tcp::socket& s, int status, std::string message) {
  const std::string answer = error_answer(status, message);
  if (co_await write_all(s, answer)) {
    std::error_code ignored;
    // Only the sending side is shut: the client sees the end of the answer.
    s.shutdown(tcp::socket::shutdown_send, ignored);
  }
}

// Client to upstream: everything, then the upstream's sending side is shut. Never ends the pump.
asio::awaitable<void> copy_to_upstream(std::shared_ptr<tcp::socket> client, std::shared_ptr<tcp::socket> upstream) {
  // The function runs detached and can outlast pump, hence the shared pointers to both sockets.
  std::array<char, kCopyBuffer> chunk{};
  for (;;) {
    auto [ec, n] = co_await client->async_read_some(asio::buffer(chunk), asio::experimental::as_tuple(asio::use_awaitable));
    if (ec || n == 0) break;
    if (!co_await write_all(*upstream, std::string_view(chunk.data(), n))) break;
  }
  // Passes the client's end of sending on, while the upstream can still answer.
  std::error_code ignored;
  upstream->shutdown(tcp::socket::shutdown_send, ignored);
}

asio::awaitable<void> copy_raw(tcp::socket& from, tcp::socket& to) {
  std::array<char, kCopyBuffer> chunk{};
  for (;;) {
    auto [ec, n] = co_await from.async_read_some(asio::buffer(chunk), asio::experimental::as_tuple(asio::use_awaitable));
    if (ec || n == 0) break;
    // When the receiver fails there is nobody left to tell, so the shutdown below is skipped.
    if (!co_await write_all(to, std::string_view(chunk.data(), n))) co_return;
  }
  std::error_code ignored;
  to.shutdown(tcp::socket::shutdown_send, ignored);
}

// Upstream to client; for a plain request the interim answers pass, the final head is rewritten.
asio::awaitable<void> copy_to_client(tcp::socket& upstream, tcp::socket& client, bool plain) {
  if (plain) {
    std::string buffer;
    for (;;) {
      auto head = co_await read_head(upstream, buffer);
      if (!head) co_return;  // unreadable or too long: nothing more for the client
      if (!*head) {          // the upstream ended inside a head
        // Passes on the partial head as it came; copy_raw then meets the end of the stream and
        // shuts the client's sending side.
        if (!co_await write_all(client, buffer)) co_return;
        break;
      }
      const int status = answer_status(**head);
      // A 100 or 103 is followed by another head on the same stream, so the loop reads on. 101 is
      // final: what follows it is no longer HTTP, and its head goes out unchanged because its
      // Connection header belongs to the switch. An unreadable status is 0 and counts as final.
      if (status >= 100 && status <= 199 && status != 101) {
        if (!co_await write_all(client, **head)) co_return;
        continue;
      }
      const std::string out = status == 101 ? **head : rewrite_response_head(**head);
      // `buffer` holds the start of the body that arrived with the head; it must go out before
      // copy_raw reads more.
      if (!co_await write_all(client, out) || !co_await write_all(client, buffer)) co_return;
      break;
    }
  }
  co_await copy_raw(upstream, client);
}

asio::awaitable<void> wait_for_change(Shared& shared, std::uint64_t seen) {
  auto executor = co_await asio::this_coro::executor;
  // The timer never expires by itself; cancelling it is the signal.
  auto timer = std::make_shared<asio::steady_timer>(executor, asio::steady_timer::time_point::max());
  const auto id = shared.next_id++;
  std::weak_ptr<asio::steady_timer> weak = timer;
  const bool watching = shared.changes.watch(seen, id, [weak, executor] {
    // bump runs the wake-up on its caller's thread, so the cancel is posted to the connection's
    // executor. The weak pointer makes a late wake-up harmless once the wait has ended and the
    // timer is gone.
    asio::post(executor, [weak] {
      if (auto t = weak.lock()) t->cancel();
    });
  });
  // When the version has already moved, the function returns at once, which ends the pump.
  if (watching) {
    std::error_code ec;
    // The wait ends through a bump or, when the copy finishes first, through the cancellation by
    // `||`. Both arrive as an error code and not as an exception, so unwatch is reached.
    co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ec));
    shared.changes.unwatch(id);
  }
}

asio::awaitable<void> pump(std::shared_ptr<tcp::socket> client, std::shared_ptr<tcp::socket> upstream, bool plain,
                           Shared& shared, std::uint64_t seen) {
  auto executor = co_await asio::this_coro::executor;
  asio::co_spawn(executor, copy_to_upstream(client, upstream), asio::detached);
  // Whichever finishes first cancels the other. The client-to-upstream copy is left out of the
  // race because a client may stop sending long before its answer is complete.
  co_await (copy_to_client(*upstream, *client, plain) || wait_for_change(shared, seen));
  std::error_code ignored;
  // Closing both sockets also makes the detached copy's pending read or write fail, so that
  // coroutine ends.
  client->close(ignored);
  upstream->close(ignored);
}

asio::awaitable<net::ConnectResult<tcp::socket>> connect_address(const asio::ip::address& ip, std::uint16_t port,
                                                                 const net::AdapterChoice& adapter) {
  co_return co_await net::connect_through_adapter(adapter, tcp::endpoint(ip, port), kConnectLimit);
}

asio::awaitable<void> serve_connection(tcp::socket accepted, std::shared_ptr<Shared> shared) {
  OpenCount counted(*shared);
  auto client = std::make_shared<tcp::socket>(std::move(accepted));
  std::error_code ignored;
  client->set_option(tcp::no_delay(true), ignored);
  // Read before the network settings: if it is 4 here and a bump makes it 5 during the lookup or
  // the connect, watch(4) refuses and the pump ends instead of running on old settings.
  const std::uint64_t seen = shared->changes.version();

  std::string buffer;
  auto executor = co_await asio::this_coro::executor;
  asio::steady_timer limit(executor, kHeadLimit);
  auto raced = co_await (read_head(*client, buffer) || limit.async_wait(asio::use_awaitable));
  // Index 1 means the time limit won. The connection is dropped without an answer, as it is below
  // for a failed read or an early end of the stream.
  if (raced.index() != 0) co_return;
  auto head_bytes = std::get<0>(std::move(raced));
  if (!head_bytes || !*head_bytes) co_return;

  const auto head = parse_request_head(**head_bytes);
  if (!head) co_return co_await write_error(*client, 400, "Bad Request");
  // Checked before the target is looked at, so a client without the token causes no lookup and no
  // outgoing connection.
  if (!proxy_auth_ok(*head, shared->token)) {
    co_await write_all(*client, kAuthRequired);
    co_return;
  }
  const auto target = route_request(*head);
  if (!target) co_return co_await write_error(*client, 400, "Bad Request");

  // One reading serves both the lookup and the connect, so the two can't use different adapters.
  const RelayNetwork network = shared->source();
  std::string last_error;
  std::shared_ptr<tcp::socket> upstream;
  // Named first: g++ 12 frees a temporary made inside a co_await expression twice.
  std::vector<std::string> no_extra_certificates;
  dns::ResolverOptions resolver_options;
  std::string host = target->host;
  auto resolved = co_await dns::resolve_for_ftp(*shared->runtime, std::move(host), target->port, network.dns,
                                                network.adapter, std::move(no_extra_certificates),
                                                std::move(resolver_options));
  if (!resolved) {
    last_error = dns::display_lookup_error(resolved.error());
  } else {
    // Stands only when the lookup gives an empty list; otherwise each failed address replaces it,
    // and the client is told of the last failure.
    last_error = target->host + " has no address";
    for (const auto& ip : *resolved) {
      // Addresses are tried in turn, each with its own 10 seconds, so three silent ones can take
      // 30.
      auto connected = co_await connect_address(ip, target->port, network.adapter);
      if (connected) {
        upstream = std::make_shared<tcp::socket>(std::move(*connected));
        break;
      }
      if (connected.error().code == asio::error::timed_out) {
        last_error = socket_address_text(tcp::endpoint(ip, target->port)) + " didn't answer";
      } else {
        last_error = net::display_connect_error(connected.error());
      }
    }
  }
  if (!upstream) co_return co_await write_error(*client, 502, last_error);
  upstream->set_option(tcp::no_delay(true), ignored);

  const bool plain = target->forward_head.has_value();
  const std::string first_bytes = plain ? *target->forward_head : std::string(kTunnelReady);
  // The two kinds start on opposite sides: a plain request sends its rewritten head to the
  // upstream, while CONNECT first tells the client that the tunnel is open.
  if (!co_await write_all(plain ? *upstream : *client, first_bytes)) co_return;
  // What the client sent right behind its head, such as the start of a body, must reach the
  // upstream before the pump reads more.
  if (!co_await write_all(*upstream, buffer)) co_return;
  co_await pump(client, upstream, plain, *shared, seen);
}

asio::awaitable<void> accept_loop(std::shared_ptr<tcp::acceptor> acceptor, std::shared_ptr<Shared> shared) {
  auto executor = co_await asio::this_coro::executor;
  for (;;) {
    auto [ec, socket] = co_await acceptor->async_accept(asio::experimental::as_tuple(asio::use_awaitable));
    if (ec) {
      // A failing accept can fail again at once, for example when file descriptors run out; the
      // pause keeps the loop from spinning.
      asio::steady_timer pause(executor, kAcceptRetry);
      co_await pause.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
      continue;
    }
    std::error_code peer_ec;
    const auto peer = socket.remote_endpoint(peer_ec);
    if (peer_ec || !peer.address().is_v4() || peer.address().to_v4().to_bytes()[0] != 127) continue;
    // The shared pointer keeps the closure copyable, which a captured move-only socket would not.
    // The call moves the socket out, so the task is good for one run.
    auto task = [s = std::make_shared<tcp::socket>(std::move(socket)), shared]() mutable {
      return serve_connection(std::move(*s), shared);
    };
    (void)rt::spawn(*shared->runtime, std::move(task));
  }
}

}  // namespace

struct LocalRelay::Impl {
  std::unique_ptr<rt::Runtime> runtime;
  std::shared_ptr<Shared> shared;
  std::string token;
  std::uint16_t port = 0;
};

std::expected<std::shared_ptr<LocalRelay>, IoError> LocalRelay::start(NetworkSource source) {
  std::array<unsigned char, 18> random{};
  if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
    return std::unexpected(IoError{std::make_error_code(std::errc::io_error), "no random numbers"});
  }
  auto impl = std::make_unique<Impl>();
  // 18 bytes give 36 hex digits, which need no escaping in proxy_address.
  impl->token = tools_update::hex_lower(random.data(), random.size());
  impl->runtime = std::make_unique<rt::Runtime>(rt::Runtime::Options{.workers = 2, .blocking_threads = 4});
  auto acceptor = std::make_shared<tcp::acceptor>(impl->runtime->io_context());
  std::error_code ec;
  // Port 0 lets the system pick, so the real port is known only from local_endpoint after the
  // bind. Each step runs only while `ec` is clear, which keeps the first error for the caller.
  const tcp::endpoint local(asio::ip::address_v4::loopback(), 0);
  acceptor->open(local.protocol(), ec);
  if (!ec) acceptor->bind(local, ec);
  if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (!ec) acceptor->non_blocking(true, ec);
  tcp::endpoint bound;
  if (!ec) bound = acceptor->local_endpoint(ec);
  if (ec) return std::unexpected(IoError{ec, ec.message()});
  impl->port = bound.port();
  // Filled in completely before accept_loop is spawned, because the workers may use it at once.
  impl->shared = std::make_shared<Shared>();
  impl->shared->token = impl->token;
  impl->shared->source = std::move(source);
  impl->shared->runtime = impl->runtime.get();
  auto shared = impl->shared;
  (void)rt::spawn(*impl->runtime, [acceptor, shared] { return accept_loop(acceptor, shared); });
  // The constructor is private, which std::make_shared couldn't call.
  return std::shared_ptr<LocalRelay>(new LocalRelay(std::move(impl)));
}

LocalRelay::LocalRelay(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LocalRelay::~LocalRelay() {
  // Comes before the members are destroyed, since connections reach the runtime through the raw
  // pointer in Shared.
  if (impl_ && impl_->runtime) impl_->runtime->shutdown();
}

const std::string& LocalRelay::token() const { return impl_->token; }
std::uint16_t LocalRelay::port() const { return impl_->port; }
std::string LocalRelay::proxy_address() const {
  // The user name is only a filler: proxy_auth_ok compares just the password.
  return "http://vorq:" + impl_->token + "@127.0.0.1:" + std::to_string(impl_->port);
}
void LocalRelay::bump_changes() { impl_->shared->changes.bump(); }
std::size_t LocalRelay::open_connections() const { return impl_->shared->open.load(); }

}  // namespace relay
