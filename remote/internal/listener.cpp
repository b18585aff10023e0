#include "remote/internal/listener.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/ssl/stream.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/ascii.h"
#include "core/runtime.h"
#include "core/sync.h"
#include "core/utf8.h"
#include "remote/internal/hand_over_queue.h"
#include "remote/host_rules.h"
#include "remote/internal/request_reader.h"
#include "remote/internal/server_tls.h"
#include "remote/router.h"

namespace remote {

namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
constexpr auto kTuple = asio::experimental::as_tuple(asio::use_awaitable);

constexpr std::size_t kPlainHeadCut = 8192;
constexpr std::size_t kPlainReadSize = 1024;
constexpr unsigned char kTlsHandshakeRecord = 0x16;
// After an answer that ends the connection, what the client still sends is read and dropped for
// at most this long and this much, so its stack does not meet a reset before it reads the answer.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kLingerBytes = 8 * 1024 * 1024;
// An answer is written this much at a time, each part within the idle limit.
constexpr std::size_t kAnswerPart = 64 * 1024;
// How often a newcomer in the waiting room looks for a place.
constexpr auto kPlaceCheck = std::chrono::milliseconds(20);
// Newcomers of one address in the waiting room.
constexpr std::size_t kParkedPerAddress = 4;
// How long a connection is idle after its handshake or between requests before a newcomer may take
// its place: a client sends its request right after the handshake or an answer, and a request
// still on its way would be lost with the connection. A connection waiting for its first byte may
// make room for a paired device's newcomer at once.
constexpr auto kIdleBeforeEviction = std::chrono::milliseconds(100);
// Addresses whose connections ended without a request answered: how long one is remembered, and
// how many are. A newcomer of an address none of whose connections ended so lately, and that holds
// no connection now, is a fresh one.
constexpr auto kUnservedTime = std::chrono::seconds(60);
constexpr std::size_t kUnservedAddresses = 4096;

// Who a newcomer is, in the order its claim to a place grows: a stranger whose address held or
// lost connections lately; a stranger of a fresh address (a client come for the first time, or a
// paired device from an address it has not sent its token from yet); a paired device's address.
enum class Claim { stranger, fresh, paired };

struct Connection : std::enable_shared_from_this<Connection> {
  Connection(asio::any_io_executor ex, tcp::socket socket, std::shared_ptr<ServerTls> config)
      : tls(std::move(config)), strand(ex), stream(std::move(socket), tls->context), timer(ex) {}

  std::shared_ptr<ServerTls> tls;  // kept for the connection's life
  asio::any_io_executor strand;
  asio::ssl::stream<tcp::socket> stream;
  asio::steady_timer timer;
  Clock::time_point deadline = Clock::time_point::max();
  tcp::endpoint peer;  // set before the connection's tasks start, then only read
  // A paired device came from its address lately: strangers make room before it. Same as `peer`.
  bool paired = false;
  Claim claim = Claim::stranger;  // set with `paired`, of the newcomer it was
  // A request's head was read whole (a plain-HTTP one too). On the connection's strand.
  bool served = false;
  // Nothing of a request read: waiting for the first byte, or between requests. Written on the
  // connection's strand, read by the accept loop that looks for a place to free.
  std::atomic<bool> idle{false};
  std::atomic<Clock::rep> idle_since{0};
  // A request's head not whole yet: from accept until the first request's head is read, and from
  // a later request's first byte until its head is read. Same strand and reader as `idle`.
  std::atomic<bool> heading{true};
  std::atomic<Clock::rep> head_since{Clock::now().time_since_epoch().count()};
  std::atomic<bool> first_byte{true};  // nothing came yet (idle too); same strand and reader

  std::atomic<bool> evicted{false};  // chosen to make room for a newcomer
  bool evicted_as_slow_head = false;  // under the listener's lock, with `evicted`
  bool stopping = false;  // the service stopped: no further request on this connection
  std::atomic<bool> closed{false};
  std::function<void(bool evicted)> on_gone;
  std::function<void()> on_unserved;  // at a close before any request's head was whole

  ~Connection() {
    if (on_gone) on_gone(evicted.load());
  }

  void set_idle(bool now_idle) {
    if (now_idle && !idle.load()) idle_since = Clock::now().time_since_epoch().count();
    idle = now_idle;
  }

  void begin_head() {
    head_since = Clock::now().time_since_epoch().count();
    heading = true;
  }

  // Moves the one deadline of this connection (first byte, handshake, head, then idle).
  void arm(std::chrono::milliseconds limit) {
    deadline = Clock::now() + limit;
    timer.cancel();
  }
  // No deadline: while an answer is worked out, its own limit governs.
  void disarm() {
    deadline = Clock::time_point::max();
    timer.cancel();
  }
  // Whether bytes have come that the connection's task has not taken yet: in the socket, or read
  // by the TLS layer beyond what it has handed on (a request sent right behind the handshake's
  // last message comes in with it; a second record behind the first). On the connection's strand.
  bool input_waiting() {
    asio::error_code ec;
    if (stream.lowest_layer().available(ec) > 0) return true;
    return tls_holds_input();
  }
  bool tls_holds_input() {
    SSL* ssl = stream.native_handle();
    return SSL_has_pending(ssl) == 1 || BIO_ctrl_pending(SSL_get_rbio(ssl)) > 0;
  }
  // On the connection's strand, or before its tasks have started.
  void close() {
    if (closed.exchange(true)) return;
    if (!served && on_unserved) on_unserved();
    asio::error_code ec;
    stream.lowest_layer().close(ec);
    timer.cancel();
  }
};

// Writes `bytes` a part at a time, each part within `limit`: a client that reads slowly keeps the
// connection while bytes flow, one that stops reading is cut. False when the write failed or the
// connection was cut.
asio::awaitable<bool> write_in_parts(std::shared_ptr<Connection> c, std::string_view bytes, std::chrono::milliseconds limit) {
  while (!bytes.empty()) {
    c->arm(limit);
    const auto part = bytes.substr(0, std::min(bytes.size(), kAnswerPart));
    auto [ec, n] = co_await asio::async_write(c->stream, asio::buffer(part.data(), part.size()), kTuple);
    if (ec || c->closed) co_return false;
    bytes.remove_prefix(n);
  }
  co_return true;
}

asio::awaitable<void> watchdog(std::shared_ptr<Connection> c) {
  while (!c->closed) {
    c->timer.expires_at(c->deadline);
    co_await c->timer.async_wait(kTuple);
    if (c->closed) co_return;
    if (Clock::now() >= c->deadline) {
      c->close();
      co_return;
    }
  }
}

std::string answer_bytes(const Response& r, bool head_only, bool keep_alive) {
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + std::string(reason_phrase(r.status)) + "\r\n";
  for (const auto& [name, value] : r.headers) out += name + ": " + value + "\r\n";
  if (r.status != 204) out += "content-length: " + std::to_string(r.body.size()) + "\r\n";
  if (!keep_alive) out += "connection: close\r\n";
  out += "\r\n";
  if (!head_only && r.status != 204) out += r.body;
  return out;
}

// The Host value of a plain-HTTP head: the line whose name before its first colon is "host"; none
// when there is no such line or more than one.
std::optional<std::string> plain_host(std::string_view bytes) {
  const std::string text = utf8::lossy(bytes);
  std::string_view rest = text;
  std::optional<std::string> found;
  while (!rest.empty()) {
    const auto lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (!ascii::iequals(ascii::trim(line.substr(0, colon)), "host")) continue;
    if (found) return std::nullopt;
    found = std::string(ascii::trim(line.substr(colon + 1)));
  }
  return found;
}

// Ends a connection whose answer is written: no more from us, then the client's remaining bytes
// are dropped until it closes or the linger bounds pass. Raw TCP bytes: TLS records need no
// decoding to be thrown away.
asio::awaitable<void> linger_close(std::shared_ptr<Connection> c) {
  auto& socket = c->stream.next_layer();
  asio::error_code ec;
  socket.shutdown(tcp::socket::shutdown_send, ec);
  if (ec) co_return;
  c->arm(std::chrono::duration_cast<std::chrono::milliseconds>(kLingerTime));
  c->heading = false;
  c->set_idle(true);  // nothing more is served here: a stopping service or a newcomer may cut it at once
  if (c->stopping) co_return;
  std::vector<char> sink(16384);
  std::size_t dropped = 0;
  while (dropped < kLingerBytes && !c->closed) {
    auto [rec, n] = co_await socket.async_read_some(asio::buffer(sink), kTuple);
    if (rec || n == 0) break;
    dropped += n;
  }
}

}  // namespace

struct Listener::State : std::enable_shared_from_this<Listener::State> {
  State(rt::Runtime& rt, asio::ip::tcp::acceptor a, std::size_t places)
      : runtime(&rt), strand(rt.make_strand()), acceptor(std::move(a)), handed(places) {}
  rt::Runtime* runtime;
  asio::any_io_executor strand;
  tcp::acceptor acceptor;
  std::shared_ptr<ServeContext> context;
  std::shared_ptr<ServerTls> tls;
  FrontLimits limits;
  std::uint16_t port = 0;
  std::atomic<bool> stopped{false};
  std::atomic<std::size_t> open{0};
  std::atomic<std::size_t> evicting{0};  // of `open`: chosen to make room, not closed yet
  std::atomic<std::size_t> waiting{0};   // of `open`: in the waiting room
  // Newcomers waiting for a place, first come first; on `strand` only.
  struct Parked {
    std::shared_ptr<Connection> c;
    Clock::time_point until;
  };
  std::deque<Parked> parked;
  bool placing_parked = false;  // the waiting room's task runs; on `strand` only
  std::mutex mu;
  std::vector<std::weak_ptr<Connection>> connections;  // under mu
  // When a connection of each address last ended without a request answered (at most
  // kUnservedAddresses, for kUnservedTime). A lock of its own: a connection may end while `mu` is
  // held (the last owner a look at the list); never held together with `mu`.
  std::mutex unserved_mu;
  std::unordered_map<asio::ip::address, Clock::time_point> unserved;  // under unserved_mu
  Clock::time_point unserved_purged;  // under unserved_mu
  void purge_unserved(Clock::time_point now);
  // Finished handshakes on their way to HTTP serving; each keeps its place under the cap.
  HandOverQueue<std::shared_ptr<Connection>> handed;

  asio::awaitable<void> accept_loop();
  enum class Placing { placed, waits, refused };
  [[nodiscard]] Placing place(const std::shared_ptr<Connection>& c);
  void begin(const std::shared_ptr<Connection>& c);
  void park(const std::shared_ptr<Connection>& c);
  asio::awaitable<void> place_parked();
  [[nodiscard]] std::size_t held_places() const;
  [[nodiscard]] std::size_t held_by(const asio::ip::address& address, bool heads_only);
  [[nodiscard]] std::size_t heads_held();
  [[nodiscard]] bool may_give_way(const asio::ip::address& address, bool heads_only);
  void note_unserved(const asio::ip::address& address);
  [[nodiscard]] bool is_fresh(const asio::ip::address& address);
  bool make_room(const std::optional<asio::ip::address>& from, bool heads_only, Claim claim);
  asio::awaitable<void> serve_loop();
  asio::awaitable<void> classify(std::shared_ptr<Connection> c);
  asio::awaitable<void> serve_plain(std::shared_ptr<Connection> c);
  asio::awaitable<bool> handshake_and_hand_over(std::shared_ptr<Connection> c);
  asio::awaitable<void> serve_https(std::shared_ptr<Connection> c);
  asio::awaitable<void> serve_http(std::shared_ptr<Connection> c);
};

asio::awaitable<void> Listener::State::accept_loop() {
  auto self = shared_from_this();
  for (;;) {
    if (stopped) co_return;
    auto conn_strand = runtime->make_strand();
    auto [ec, socket] = co_await acceptor.async_accept(conn_strand, kTuple);
    if (stopped) co_return;
    if (ec) {
      if (!acceptor.is_open()) co_return;
      co_await rt::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    ++open;
    auto c = std::make_shared<Connection>(conn_strand, std::move(socket), tls);
    asio::error_code peer_ec;
    c->peer = c->stream.lowest_layer().remote_endpoint(peer_ec);
    c->paired = context->core->is_paired_address(c->peer.address());
    c->claim = c->paired ? Claim::paired : is_fresh(c->peer.address()) ? Claim::fresh : Claim::stranger;
    std::weak_ptr<State> weak = self;
    c->on_gone = [weak](bool evicted) {
      if (auto s = weak.lock()) {
        if (evicted) --s->evicting;
        --s->open;
      }
    };
    c->on_unserved = [weak, from = c->peer.address()] {
      if (auto s = weak.lock()) s->note_unserved(from);
    };
    c->set_idle(true);
    switch (place(c)) {
      case Placing::placed:
        begin(c);
        break;
      case Placing::refused:
        c->close();
        break;
      case Placing::waits:
        park(c);
        break;
    }
  }
}

// Where a newcomer goes: a place of its own, possibly one a connection was closed to make room
// for; the waiting room; or out.
Listener::State::Placing Listener::State::place(const std::shared_ptr<Connection>& c) {
  if (stopped) return Placing::refused;
  const auto from = c->peer.address();
  // One address holds only its places, and a few of them without a whole head: beyond them its
  // newcomer takes the place of one of its own connections, waits while one of them could give
  // way later, and is closed when all of them are being served requests.
  const bool address_full = held_by(from, false) >= limits.per_address;
  if (address_full || held_by(from, true) >= limits.heads_per_address) {
    if (!make_room(from, !address_full, Claim::stranger)) return may_give_way(from, !address_full) ? Placing::waits : Placing::refused;
  }
  // Connections that have not sent a whole head, from every address together, hold only their
  // share: beyond it one of them makes room, however many addresses they come from.
  if (heads_held() >= limits.heads && !make_room(std::nullopt, true, c->claim)) return Placing::waits;
  // Every place is held (the newcomer counted): a connection not being served a request makes room.
  if (held_places() > limits.connections && !make_room(std::nullopt, false, c->claim)) return Placing::waits;
  // Places given up for it, but not closed yet: they soon are (a paired device's or a fresh
  // address's newcomer does not wait for that).
  if (c->claim == Claim::stranger && open.load() - waiting.load() > limits.connections) return Placing::waits;
  return Placing::placed;
}

void Listener::State::begin(const std::shared_ptr<Connection>& c) {
  {
    std::lock_guard lock(mu);
    std::erase_if(connections, [](const auto& w) { return w.expired(); });
    connections.push_back(c);
  }
  asio::co_spawn(c->strand, classify(c), asio::detached);
  asio::co_spawn(c->strand, watchdog(c), asio::detached);
}

// A newcomer without a place waits for one off the accept loop, which goes on taking the others.
// The waiting room is bounded, for each address too; a newcomer beyond it is closed, and so is one
// that has waited the idle time.
void Listener::State::park(const std::shared_ptr<Connection>& c) {
  const auto from = c->peer.address();
  const auto same = std::count_if(parked.begin(), parked.end(), [&](const auto& p) { return p.c->peer.address() == from; });
  if (static_cast<std::size_t>(same) >= kParkedPerAddress) {
    c->close();
    return;
  }
  if (parked.size() >= limits.connections) {
    // A full room takes a newcomer in the place of the first to come of those with a lesser claim
    // (a paired device's before anyone else's, a fresh address's before a stranger's).
    const auto lesser = std::find_if(parked.begin(), parked.end(), [&](const auto& p) { return p.c->claim < c->claim; });
    if (lesser == parked.end()) {
      c->close();
      return;
    }
    lesser->c->close();
    parked.erase(lesser);
    --waiting;
  }
  ++waiting;
  parked.push_back(Parked{c, Clock::now() + limits.idle});
  if (!placing_parked) {
    placing_parked = true;
    asio::co_spawn(strand, place_parked(), asio::detached);
  }
}

// The waiting room's task, on the accept loop's strand while anyone waits: the first to come is
// placed first.
asio::awaitable<void> Listener::State::place_parked() {
  auto self = shared_from_this();
  while (!parked.empty()) {
    co_await rt::sleep_for(kPlaceCheck);
    const auto now = Clock::now();
    for (auto it = parked.begin(); it != parked.end();) {
      auto c = it->c;
      --waiting;  // counted as the newcomer while placed
      const auto placing = stopped || now >= it->until ? Placing::refused : place(c);
      if (placing == Placing::waits) {
        ++waiting;
        ++it;
        continue;
      }
      it = parked.erase(it);
      if (placing == Placing::placed) begin(c);
      else c->close();
    }
  }
  placing_parked = false;
}

// Open connections not chosen to make room nor waiting for a place.
std::size_t Listener::State::held_places() const {
  const std::size_t leaving = evicting.load() + waiting.load();
  const std::size_t all = open.load();
  return all > leaving ? all - leaving : 0;
}

// Connections of `address` (with `heads_only`, those that have not sent a whole head) not chosen to
// make room.
std::size_t Listener::State::held_by(const asio::ip::address& address, bool heads_only) {
  std::lock_guard lock(mu);
  return static_cast<std::size_t>(std::count_if(connections.begin(), connections.end(), [&](const auto& w) {
    const auto c = w.lock();
    return c && !c->closed && !c->evicted && c->peer.address() == address && (!heads_only || c->heading);
  }));
}

// Connections that have not sent a whole head and are not chosen to make room.
std::size_t Listener::State::heads_held() {
  std::lock_guard lock(mu);
  return static_cast<std::size_t>(std::count_if(connections.begin(), connections.end(), [](const auto& w) {
    const auto c = w.lock();
    return c && !c->closed && !c->evicted && c->heading;
  }));
}

// Whether a connection of `address` could make room a moment later: one idle or sending a head
// (with `heads_only`, sending a head), for however short a time.
bool Listener::State::may_give_way(const asio::ip::address& address, bool heads_only) {
  std::lock_guard lock(mu);
  return std::any_of(connections.begin(), connections.end(), [&](const auto& w) {
    const auto c = w.lock();
    return c && !c->closed && !c->evicted && c->peer.address() == address && (c->heading || (!heads_only && c->idle));
  });
}

// A connection of `address` ended without a request answered: a stalled handshake, a silent or
// slow head, one closed to make room or turned away.
void Listener::State::note_unserved(const asio::ip::address& address) {
  const auto now = Clock::now();
  std::lock_guard lock(unserved_mu);
  if (!unserved.contains(address)) purge_unserved(now);
  // With the table full of addresses of the last minute, none is taken for fresh (is_fresh).
  if (unserved.size() < kUnservedAddresses || unserved.contains(address)) unserved[address] = now;
}

// A full table drops the addresses it no longer needs to remember, at most once a second.
void Listener::State::purge_unserved(Clock::time_point now) {
  if (unserved.size() < kUnservedAddresses || now - unserved_purged < std::chrono::seconds(1)) return;
  unserved_purged = now;
  std::erase_if(unserved, [&](const auto& entry) { return now - entry.second > kUnservedTime; });
}

// Whether a newcomer of `address` is a fresh one: the address holds no connection and waits with
// none for a place (on `strand`), and none of its connections ended unanswered lately. When more
// addresses than the table holds did so, none is fresh.
bool Listener::State::is_fresh(const asio::ip::address& address) {
  if (std::any_of(parked.begin(), parked.end(), [&](const auto& p) { return p.c->peer.address() == address; })) return false;
  const auto now = Clock::now();
  {
    std::lock_guard lock(unserved_mu);
    const auto seen = unserved.find(address);
    if (seen != unserved.end() && now - seen->second <= kUnservedTime) return false;
    purge_unserved(now);
    if (unserved.size() >= kUnservedAddresses) return false;
  }
  std::lock_guard lock(mu);
  return std::none_of(connections.begin(), connections.end(), [&](const auto& w) {
    const auto c = w.lock();
    return c && !c->closed && c->peer.address() == address;
  });
}

// Closes one connection, of `from` or of any address, to make room for a newcomer with `claim`;
// with `heads_only`, only one that has not sent a whole head. A connection serving a request whose
// head is whole never makes room, and one of an address a paired device came from lately makes room
// only within its address or for another paired device's newcomer, never for a stranger's: whatever
// step it is at, its handshake under way or just done, its request on its way or half read, its
// device is about to send or is sending a request that a close would lose. Of the others, those of
// strangers go first (and, for a newcomer of their own address, any connection of it): for a paired
// device's or a fresh address's newcomer a head or one waiting for its first byte whatever its age,
// the one begun the longest ago first; for another newcomer a head begun at least the slow-head
// time ago before one idle a moment (`kIdleBeforeEviction`), the longest first. A connection idle
// after its handshake or between requests is always spared that moment. Then, for a paired device's
// newcomer, those of the other paired addresses on the second terms. False when none is. The close
// runs on the connection's strand, which keeps the connection when its head became whole meanwhile,
// or, for an idle one, when anything of a request has come.
bool Listener::State::make_room(const std::optional<asio::ip::address>& from, bool heads_only, Claim claim) {
  struct Pick {
    std::shared_ptr<Connection> c;
    bool paired = false;
    Clock::rep since = 0;
    bool as_head = false;
  };
  std::optional<Pick> best;
  const auto now = Clock::now();
  const auto slow_head_began = (now - limits.slow_head).time_since_epoch().count();
  const auto idle_began = (now - kIdleBeforeEviction).time_since_epoch().count();
  std::shared_ptr<Connection> chosen;
  {
    std::lock_guard lock(mu);
    for (const auto& w : connections) {
      auto c = w.lock();
      if (!c || c->closed || c->evicted || (from && c->peer.address() != *from) || (heads_only && !c->heading)) continue;
      // Within one address every connection counts alike: the address makes room for itself.
      const bool paired = c->paired && !from;
      if (paired && claim != Claim::paired) continue;
      // For a paired device's or a fresh address's newcomer a stranger's connection gives way
      // whatever its age.
      const bool urgent = claim != Claim::stranger;
      const bool young_too = urgent && !paired;
      Pick pick{c, paired, 0, false};
      if (c->idle) {
        pick.since = c->idle_since.load();
        // Nothing was read from one waiting for its first byte: no request can be on its way.
        if (pick.since > idle_began && !(young_too && c->first_byte)) continue;
      } else if (c->heading) {
        pick.since = c->head_since.load();
        pick.as_head = true;
        if (pick.since > slow_head_began && !young_too) continue;
      } else {
        continue;  // a whole head: being served
      }
      // Strangers before paired addresses; then a slow head before an idle connection; then the
      // one begun the longest ago. Given way whatever their age, strangers' go oldest first.
      const auto rank = [urgent](const Pick& p) { return std::tuple(p.paired, !(urgent && !p.paired) && !p.as_head, p.since); };
      if (!best || rank(pick) < rank(*best)) best = std::move(pick);
    }
    if (!best) return false;
    chosen = best->c;
    chosen->evicted = true;
    chosen->evicted_as_slow_head = best->as_head;
    ++evicting;
  }
  std::weak_ptr<State> weak = shared_from_this();
  asio::post(chosen->strand, [c = chosen, weak] {
    bool still = false;
    if (c->closed) {
      still = true;
    } else if (c->evicted_as_slow_head) {
      still = c->heading && !c->idle;
    } else {
      // Bytes that came but are not taken yet are a request begun. An idle connection's task
      // takes nothing from the socket until it is no longer idle, on this strand: nothing of a
      // request can be on its way from the socket to the task.
      still = c->idle && !c->input_waiting();
    }
    if (still) {
      c->close();
      return;
    }
    c->evicted = false;
    if (auto s = weak.lock()) --s->evicting;
  });
  return true;
}

// The one taker of the hand-over queue: each finished handshake gets a serving task of its own.
asio::awaitable<void> Listener::State::serve_loop() {
  auto self = shared_from_this();
  while (auto c = co_await handed.pop()) {
    auto conn = std::move(*c);
    auto conn_strand = conn->strand;
    asio::co_spawn(conn_strand, serve_https(std::move(conn)), asio::detached);
  }
}

// The connection's task until it is answered in plain HTTP or handed over after its handshake.
asio::awaitable<void> Listener::State::classify(std::shared_ptr<Connection> c) {
  auto self = shared_from_this();  // the limits and the queue outlive a stop while this runs
  try {
    auto& socket = c->stream.next_layer();
    asio::error_code ec;
    socket.set_option(tcp::no_delay(true), ec);
    c->arm(limits.first_byte);
    co_await socket.async_wait(tcp::socket::wait_read, asio::use_awaitable);
    unsigned char first = 0;
    const auto n = socket.receive(asio::buffer(&first, 1), tcp::socket::message_peek, ec);
    c->set_idle(false);
    c->first_byte = false;
    if (!ec && n == 1 && !c->closed) {
      if (first == kTlsHandshakeRecord) {
        if (co_await handshake_and_hand_over(c)) co_return;  // HTTP serving owns it now
      } else {
        co_await serve_plain(c);
      }
    }
  } catch (...) {
  }
  c->close();
}

// True when the connection went into the hand-over queue; false when it is to be closed (failed
// handshake, the service stopped).
asio::awaitable<bool> Listener::State::handshake_and_hand_over(std::shared_ptr<Connection> c) {
  c->arm(limits.handshake);
  auto [hs] = co_await c->stream.async_handshake(asio::ssl::stream_base::server, kTuple);
  if (hs || c->closed || c->stopping || stopped) co_return false;
  // The first request's limit runs from here, in the queue too: a connection that sends no whole
  // request in time is cut.
  c->arm(limits.request);
  c->set_idle(true);  // nothing of a request read yet: a stopping service or a newcomer closes it at once
  auto entry = c;
  co_return co_await handed.push(entry);
}

// A connection taken from the hand-over queue: served until it ends, then closed.
asio::awaitable<void> Listener::State::serve_https(std::shared_ptr<Connection> c) {
  auto self = shared_from_this();  // the router's context and limits outlive a stop while this runs
  try {
    if (!c->closed && !c->stopping) co_await serve_http(c);
  } catch (...) {
  }
  c->close();
}

asio::awaitable<void> Listener::State::serve_plain(std::shared_ptr<Connection> c) {
  auto& socket = c->stream.next_layer();
  c->arm(limits.head);
  std::string head;
  char chunk[kPlainReadSize];
  while (head.size() < kPlainHeadCut && head.find("\r\n\r\n") == std::string::npos) {
    auto [ec, n] = co_await socket.async_read_some(asio::buffer(chunk), kTuple);
    if (ec || n == 0) break;
    head.append(chunk, n);
  }
  if (c->closed) co_return;  // the head limit passed: no reply
  c->heading = false;
  c->served = head.find("\r\n\r\n") != std::string::npos;
  c->arm(std::chrono::hours(24));
  std::string reply;
  const auto host = plain_host(head);
  if (host && host_allowed(host_without_port(*host), context->hosts, context->computer))
    reply = "HTTP/1.1 301 Moved Permanently\r\nLocation: https://" + std::string(host_without_port(*host)) + ":" +
            std::to_string(port) + "/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  else
    reply = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  co_await asio::async_write(socket, asio::buffer(reply), kTuple);
  asio::error_code ec;
  socket.shutdown(tcp::socket::shutdown_send, ec);
}

asio::awaitable<void> Listener::State::serve_http(std::shared_ptr<Connection> c) {
  RequestReader reader;
  std::string pending;
  std::vector<char> chunk(16384);
  bool sent_continue = false;
  // Whether a byte of the current request came; the first request's limit was armed at the
  // handshake's end, a later one's is armed at its first byte.
  bool begun = false;
  bool first_request = true;
  for (;;) {
    while (!pending.empty() && !reader.ready() && !reader.failed()) {
      const auto used = reader.feed(pending);
      pending.erase(0, used);
      if (used == 0) break;
    }
    if (reader.head_done() || reader.ready() || reader.failed()) c->heading = false;
    if (reader.failed()) {
      const auto answer = text_answer(reader.head_too_large() ? 431 : 400, reader.head_too_large() ? "Request head too large"
                                                                                               : "Malformed request");
      const auto bytes = answer_bytes(answer, false, false);
      if (co_await write_in_parts(c, bytes, limits.idle)) co_await linger_close(c);
      co_return;
    }
    if (!reader.ready()) {
      if (reader.wants_continue() && !sent_continue) {
        sent_continue = true;
        static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        if (!co_await write_in_parts(c, kContinue, limits.idle)) co_return;
      }
      // The head has its limit as a whole; each read of a body has it anew.
      if (reader.head_done()) c->arm(limits.request);
      if (!begun) {
        // Idle: the next request is awaited without reading, so that its bytes stay where a
        // newcomer's close can see them until this task takes them, no longer idle.
        c->set_idle(true);
        if (c->stopping) co_return;
        if (!c->tls_holds_input()) {
          // A failed wait needs no look of its own: the read below fails as well.
          std::ignore = co_await c->stream.next_layer().async_wait(tcp::socket::wait_read, kTuple);
          if (c->closed) co_return;
        }
        c->set_idle(false);
      }
      auto [ec, n] = co_await c->stream.async_read_some(asio::buffer(chunk), kTuple);
      if (c->closed) co_return;
      if (!begun && !first_request) {
        c->arm(limits.request);
        c->begin_head();
      }
      begun = true;
      if (ec || n == 0) {
        reader.finish();
        if (!reader.ready()) co_return;
      } else {
        pending.append(chunk.data(), n);
      }
      continue;
    }
    bool keep_alive = false;
    Request request = reader.take(keep_alive);
    request.peer = c->peer;
    c->served = true;
    sent_continue = false;
    first_request = false;
    const bool head_only = request.method == "HEAD";
    // The request limit is for a client that sends slowly; the answer has its own limit.
    c->disarm();
    Response answer;
    if (request.path().starts_with("/api/")) {
      // The API routes may wait for the application: the blocking pool. The call is named first
      // (g++ 12 destroys a lambda made inside a co_await expression twice).
      auto call = [ctx = context, &request] { return route(*ctx, request); };
      answer = co_await rt::run_blocking(*runtime, std::move(call));
    } else {
      answer = route(*context, request);
    }
    if (c->stopping || c->closed) keep_alive = false;
    // A client that stops reading the answer is cut like an idle one; a slow reader is not.
    const auto bytes = answer_bytes(answer, head_only, keep_alive);
    if (!co_await write_in_parts(c, bytes, limits.idle)) co_return;
    if (!keep_alive) {
      co_await linger_close(c);
      co_return;
    }
    begun = !pending.empty();  // pipelined bytes of the next request
    if (begun) c->begin_head();
    c->arm(begun ? limits.request : limits.idle);
  }
}

std::shared_ptr<Listener> Listener::start(rt::Runtime& runtime, asio::ip::tcp::acceptor acceptor,
                                          std::shared_ptr<ServeContext> context, std::shared_ptr<ServerTls> tls,
                                          FrontLimits limits) {
  auto state = std::make_shared<State>(runtime, std::move(acceptor), limits.hand_over_places);
  asio::error_code ec;
  state->port = state->acceptor.local_endpoint(ec).port();
  state->context = std::move(context);
  state->tls = std::move(tls);
  state->limits = limits;
  asio::co_spawn(state->strand, state->accept_loop(), asio::detached);
  asio::co_spawn(state->strand, state->serve_loop(), asio::detached);
  return std::shared_ptr<Listener>(new Listener(state));
}

Listener::~Listener() { stop(); }

void Listener::stop() {
  auto s = state_;
  if (s->stopped.exchange(true)) return;
  // Handshakes still queued were never served: they close now, and those waiting for a place find
  // the queue closed and close themselves.
  for (auto& c : s->handed.close()) asio::post(c->strand, [c] { c->close(); });
  // The port closes before stop returns: the close runs on the accept loop's strand, and this
  // thread waits for it (never called from that strand).
  auto closed = std::make_shared<std::promise<void>>();
  auto done = closed->get_future();
  asio::post(s->strand, [s, closed] {
    asio::error_code ec;
    s->acceptor.close(ec);
    closed->set_value();
    for (auto& p : s->parked) asio::post(p.c->strand, [c = p.c] { c->close(); });
  });
  done.wait_for(std::chrono::seconds(2));
  std::vector<std::shared_ptr<Connection>> live;
  {
    std::lock_guard lock(s->mu);
    for (const auto& w : s->connections)
      if (auto c = w.lock()) live.push_back(std::move(c));
  }
  for (auto& c : live)
    asio::post(c->strand, [c] {
      c->stopping = true;
      if (c->idle) c->close();
    });
}

}  // namespace remote
