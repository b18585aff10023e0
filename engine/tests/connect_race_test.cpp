#include "engine/net/connect_race.h"

#include "core/runtime.h"
#include "engine/tests/dns_test_support.h"
#include "engine/tests/test_values.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

using engine_test::ip;

// A listening socket on (address, port); with `full`, its accept queue is filled so that further
// handshakes are dropped and connects hang like those to a dead host.
class Listener {
 public:
  Listener(const char* address, std::uint16_t port, bool full = false) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind");
    ::listen(fd_, full ? 0 : 16);
    if (full) {
      filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      ::connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
  }
  ~Listener() {
    if (filler_ >= 0) ::close(filler_);
    ::close(fd_);
  }

 private:
  int fd_ = -1, filler_ = -1;
};

std::optional<std::size_t> race(rt::Runtime& runtime, std::vector<asio::ip::address> addresses, std::uint16_t port) {
  auto task = [&]() -> asio::awaitable<std::optional<std::size_t>> {
    const net::AdapterChoice none;
    const dns::RaceTiming timing;
    co_return co_await dns::race_addresses(addresses, port, none, timing);
  };
  return rt::block_on(runtime, task()).value();
}

std::vector<asio::ip::address> prefer(rt::Runtime& runtime, const std::string& host,
                                      std::vector<asio::ip::address> addresses, std::uint16_t port) {
  auto task = [&]() -> asio::awaitable<std::vector<asio::ip::address>> {
    const net::AdapterChoice none;
    const dns::RaceTiming timing;
    co_return co_await dns::choose_preferred(host, addresses, port, none, timing);
  };
  return rt::block_on(runtime, task()).value();
}

TEST(ConnectRace, ReachableAddressWins) {
  rt::Runtime runtime;
  const auto port = dnstest::free_tcp_port();
  const Listener hanging("127.0.0.3", port, true);  // connects there never finish
  const Listener live("127.0.0.1", port);
  // 127.0.0.2 refuses at once; 127.0.0.3 hangs; the third starts after the stagger and wins.
  EXPECT_EQ(race(runtime, {ip("127.0.0.2"), ip("127.0.0.3"), ip("127.0.0.1")}, port), 2u);
  // Every attempt refused: no winner, without waiting for the deadline.
  EXPECT_EQ(race(runtime, {ip("127.0.0.2"), ip("127.0.0.4")}, port), std::nullopt);
  // The race probes the port the connections will use: nothing listens on another one.
  EXPECT_EQ(race(runtime, {ip("127.0.0.1")}, dnstest::free_tcp_port()), std::nullopt);
}

TEST(ConnectRace, PreferredAddressIsRemembered) {
  rt::Runtime runtime;
  const auto port = dnstest::free_tcp_port();
  const std::string host = "race-" + std::to_string(port) + ".example.test";
  const std::vector dead_then_live = {ip("127.0.0.2"), ip("127.0.0.4"), ip("127.0.0.1")};
  {
    const Listener live("127.0.0.1", port);
    EXPECT_EQ(prefer(runtime, host, dead_then_live, port),
              (std::vector{ip("127.0.0.1"), ip("127.0.0.2"), ip("127.0.0.4")}));
  }
  // Nothing listens now, yet the remembered address still comes first without a race.
  EXPECT_EQ(prefer(runtime, host, dead_then_live, port), (std::vector{ip("127.0.0.1"), ip("127.0.0.2"), ip("127.0.0.4")}));
  // Not in the answer any more: a race runs, finds nobody, and the order stays.
  EXPECT_EQ(prefer(runtime, host, {ip("127.0.0.2"), ip("127.0.0.4")}, port), (std::vector{ip("127.0.0.2"), ip("127.0.0.4")}));
}

TEST(ConnectRace, TableLifetime) {
  dns::PreferredAddresses table;
  const auto t0 = dns::PreferredAddresses::Clock::now();
  table.store("h", 443, ip("192.0.2.1"), t0);
  EXPECT_EQ(table.lookup("h", 443, t0 + 299s), ip("192.0.2.1"));
  EXPECT_EQ(table.lookup("h", 443, t0 + 300s), std::nullopt);
  EXPECT_EQ(table.lookup("h", 80, t0), std::nullopt);
  table.store("h", 443, ip("192.0.2.2"), t0 + 400s);
  EXPECT_EQ(table.lookup("h", 443, t0 + 401s), ip("192.0.2.2"));
}

}  // namespace
