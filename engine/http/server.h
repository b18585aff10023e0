#pragma once
// What a download learns about the server that answers it: the peer's address, whether the answers
// came over HTTPS or through a proxy, which CDN serves it, and the shortest time a new connection
// took. One ServerState per download client, shared by the client, the answer handlers and the
// download's progress record; readers get a ServerSnapshot copy.

#include "engine/http/http_header.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace server {

struct ServerSnapshot {
  std::optional<std::chrono::nanoseconds> round_trip;  // connect time, halved over HTTPS
  std::optional<std::string_view> cdn;                 // one of the names of the CDN table
  bool proxied = false;
  std::optional<std::string> address;                  // IP address without a port
  bool operator==(const ServerSnapshot&) const = default;
};

// One answer as note_identity reads it.
struct AnswerIdentity {
  std::optional<std::string> peer_address;  // with a proxy, the proxy's address
  bool https = false;                         // the answer's final address has the scheme https
  std::span<const http::Header> headers{};
};

class ServerState {
 public:
  // Nothing until a connect time or an address was learned. Any thread.
  [[nodiscard]] std::optional<ServerSnapshot> snapshot() const;
  void note_identity(const AnswerIdentity& answer);
  void set_proxied(bool proxied);
  // Keeps the shortest time of any new connection, name resolution excluded.
  void note_connect_time(std::chrono::nanoseconds time);

 private:
  mutable std::mutex mu_;
  std::optional<std::string_view> cdn_;
  bool proxied_ = false;
  std::optional<std::string> address_;
  std::optional<std::chrono::nanoseconds> connect_time_;
  bool secure_ = false;
};

// The connect time of one answer's connection: the whole set-up (TCP, proxy, TLS) less the name
// lookup, never below zero; nothing when the connection was reused.
std::optional<std::chrono::nanoseconds> connection_setup_time(bool new_connection, std::chrono::microseconds lookup,
                                                              std::chrono::microseconds tcp, std::chrono::microseconds tls);

// The header is there, its first value is visible ASCII (and tab), and lower-cased it contains `lower_text`.
[[nodiscard]] bool header_contains(std::span<const http::Header> headers, std::string_view name,
                                   std::string_view lower_text);

}  // namespace server
