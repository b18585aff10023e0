#pragma once
// A loopback HTTP peer for tests of when a download's connections start and end. It serves one
// file of pattern bytes (testing/pattern.h) at any path, with single byte ranges, kept-alive
// connections and one thread per connection, and sends every body the way a rate-limited server
// does: a burst, a pause, the next burst. It can also delay the first answer's head, and hold the
// one answer that first comes to a given offset until the test lets it go.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine_test {

class PacedRangeServer {
 public:
  using Clock = std::chrono::steady_clock;

  struct Options {
    std::uint64_t size = 0;
    std::uint64_t burst = 262'144;          // body bytes sent at once...
    std::chrono::milliseconds pause{10};    // ...with this pause after each burst
    std::chrono::milliseconds first_head_delay{0};  // the first request's head waits this long
    // The answer that first comes to this offset stops before it until release() (or until the
    // server goes, or 30 s have passed).
    std::optional<std::uint64_t> hold_at{};
  };

  struct Seen {
    std::optional<std::uint64_t> range_first{};  // the first byte asked for; none without Range
    Clock::time_point at{};
  };

  // Listens on 127.0.0.1 on a kernel-chosen port. Throws std::system_error when it can't.
  explicit PacedRangeServer(Options options);
  ~PacedRangeServer();  // lets every held answer go, closes every socket and joins every thread
  PacedRangeServer(const PacedRangeServer&) = delete;
  PacedRangeServer& operator=(const PacedRangeServer&) = delete;

  // "http://127.0.0.1:PORT/path"
  [[nodiscard]] std::string url(std::string_view path) const;
  [[nodiscard]] std::vector<Seen> requests() const;
  // When an answer stopped at hold_at; none before one came there.
  [[nodiscard]] std::optional<Clock::time_point> held_since() const;
  // True while an answer waits at hold_at.
  [[nodiscard]] bool holding() const;
  void release();

 private:
  void accept_loop();
  void serve(int socket);
  bool send_body(int socket, std::uint64_t first, std::uint64_t end);
  bool wait_for(std::chrono::milliseconds pause);

  Options options_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  mutable std::mutex mu_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool released_ = false;
  bool hold_taken_ = false;
  bool holding_ = false;
  bool first_seen_ = false;
  std::optional<Clock::time_point> held_since_{};
  std::vector<Seen> requests_;
  std::vector<int> sockets_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace engine_test
