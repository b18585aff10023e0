#include "engine/tests/paced_range_server.h"

#include "testing/pattern.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace engine_test {
namespace {

std::system_error last_error(const char* what) { return {errno, std::generic_category(), what}; }

bool send_all(int socket, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::uint64_t number_at(std::string_view text, std::size_t& at) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  at = static_cast<std::size_t>(end - text.data());
  return value;
}

// The asked range [first, end) from a "Range: bytes=a-b" or "bytes=a-" line, if the head has one.
std::optional<std::pair<std::uint64_t, std::uint64_t>> asked_range(std::string_view head, std::uint64_t size) {
  const auto line = head.find("\r\nRange: bytes=");
  if (line == std::string_view::npos) return std::nullopt;
  std::size_t at = line + std::string_view("\r\nRange: bytes=").size();
  const std::uint64_t first = number_at(head, at);
  std::uint64_t end = size;
  if (at < head.size() && head[at] == '-' && at + 1 < head.size() && head[at + 1] != '\r') {
    ++at;
    end = std::min(size, number_at(head, at) + 1);
  }
  return std::pair{first, end};
}

}  // namespace

PacedRangeServer::PacedRangeServer(Options options) : options_(options) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw last_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 64) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const auto error = last_error("listen");
    ::close(listener_);
    throw error;
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

PacedRangeServer::~PacedRangeServer() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  changed_.notify_all();
  acceptor_.join();
  {
    std::lock_guard lock(mu_);
    for (int s : sockets_) ::shutdown(s, SHUT_RDWR);
  }
  for (auto& t : threads_) t.join();
  for (int s : sockets_) ::close(s);
  ::close(listener_);
}

std::string PacedRangeServer::url(std::string_view path) const {
  std::string out = "http://127.0.0.1:" + std::to_string(port_);
  if (path.empty() || path.front() != '/') out += '/';
  out += path;
  return out;
}

std::vector<PacedRangeServer::Seen> PacedRangeServer::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

std::optional<PacedRangeServer::Clock::time_point> PacedRangeServer::held_since() const {
  std::lock_guard lock(mu_);
  return held_since_;
}

bool PacedRangeServer::holding() const {
  std::lock_guard lock(mu_);
  return holding_;
}

void PacedRangeServer::release() {
  {
    std::lock_guard lock(mu_);
    released_ = true;
  }
  changed_.notify_all();
}

bool PacedRangeServer::wait_for(std::chrono::milliseconds pause) {
  std::unique_lock lock(mu_);
  return !changed_.wait_for(lock, pause, [this] { return stopping_; });
}

void PacedRangeServer::accept_loop() {
  for (;;) {
    {
      std::lock_guard lock(mu_);
      if (stopping_) return;
    }
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int s = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) continue;
    std::lock_guard lock(mu_);
    sockets_.push_back(s);
    threads_.emplace_back([this, s] { serve(s); });
  }
}

void PacedRangeServer::serve(int socket) {
  std::string received;
  char block[4096];
  for (;;) {
    // One request head; the client sends no bodies.
    std::size_t head_end = received.find("\r\n\r\n");
    while (head_end == std::string::npos) {
      {
        std::lock_guard lock(mu_);
        if (stopping_) return;
      }
      pollfd p{socket, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::recv(socket, block, sizeof block, 0);
      if (n <= 0) return;
      received.append(block, static_cast<std::size_t>(n));
      head_end = received.find("\r\n\r\n");
    }
    const std::string head = received.substr(0, head_end + 2);
    received.erase(0, head_end + 4);
    const auto range = asked_range(head, options_.size);

    bool first = false;
    {
      std::lock_guard lock(mu_);
      requests_.push_back({range ? std::optional(range->first) : std::nullopt, Clock::now()});
      first = !std::exchange(first_seen_, true);
    }
    if (first && options_.first_head_delay.count() > 0 && !wait_for(options_.first_head_delay)) return;

    std::string answer;
    std::uint64_t begin = 0;
    std::uint64_t end = options_.size;
    if (range && range->first < options_.size && range->first < range->second) {
      begin = range->first;
      end = range->second;
      answer = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(begin) + "-" +
               std::to_string(end - 1) + "/" + std::to_string(options_.size) + "\r\n";
    } else if (range) {
      send_all(socket, "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n");
      return;
    } else {
      answer = "HTTP/1.1 200 OK\r\n";
    }
    answer += "Content-Type: application/octet-stream\r\nAccept-Ranges: bytes\r\nContent-Length: " +
              std::to_string(end - begin) + "\r\n\r\n";
    if (!send_all(socket, answer) || !send_body(socket, begin, end)) return;
  }
}

bool PacedRangeServer::send_body(int socket, std::uint64_t first, std::uint64_t end) {
  std::uint64_t at = first;
  while (at < end) {
    std::uint64_t stop = std::min(end, at + std::max<std::uint64_t>(options_.burst, 1));
    bool may_hold = false;
    {
      std::lock_guard lock(mu_);
      may_hold = options_.hold_at && !hold_taken_ && *options_.hold_at >= at && *options_.hold_at < end;
    }
    if (may_hold) stop = std::min(stop, *options_.hold_at);
    if (stop > at && !send_all(socket, fixture::pattern(at, static_cast<std::size_t>(stop - at)))) return false;
    at = stop;
    if (may_hold && at == *options_.hold_at) {
      std::unique_lock lock(mu_);
      if (!hold_taken_) {
        hold_taken_ = true;
        holding_ = true;
        held_since_ = Clock::now();
        changed_.wait_for(lock, std::chrono::seconds(30), [this] { return released_ || stopping_; });
        holding_ = false;
        if (stopping_) return false;
        continue;
      }
    }
    if (at < end && !wait_for(options_.pause)) return false;
  }
  return true;
}

}  // namespace engine_test
