#pragma once
// What the local relay reads and writes on the wire: proxy request heads, the credentials check,
// the target of a request, the answers the relay writes itself and the rewrite of a server's final
// answer head. Pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace relay {

inline constexpr std::size_t kMaxHeadBytes = 65536;
inline constexpr std::size_t kHeadReadBytes = 4096;

// "HTTP/1.1 407 Proxy Authentication Required..." (124 bytes) and the tunnel's 200 (39 bytes).
extern const std::string_view kAuthRequired;
extern const std::string_view kTunnelReady;

struct RequestHead {
  std::string method, target, version;
  std::vector<std::pair<std::string, std::string>> headers;  // trimmed, in order
};

struct RelayTarget {
  std::string host;  // without brackets
  std::uint16_t port = 0;
  std::optional<std::string> forward_head{};  // absent for CONNECT
};

// The offset just past the first "\r\n\r\n"; nothing when the bytes hold no complete head.
[[nodiscard]] std::optional<std::size_t> head_end(std::string_view bytes);
[[nodiscard]] std::optional<RequestHead> parse_request_head(std::string_view head);
// Basic credentials whose password is the token (compared in constant time); the user is ignored.
[[nodiscard]] bool proxy_auth_ok(const RequestHead& head, std::string_view token);
// CONNECT host:port, or an absolute http URL with its head rewritten for the server.
[[nodiscard]] std::optional<RelayTarget> route_request(const RequestHead& head);
// "HTTP/1.1 {status} {text}" with the text as body; the text cut to 200 characters, control
// characters made spaces.
[[nodiscard]] std::string error_answer(int status, std::string_view message);
// The status of an answer head (second word), 0 when it does not read.
[[nodiscard]] int answer_status(std::string_view head);
// The final answer head without connection, keep-alive and proxy-connection, "Connection: close"
// added.
[[nodiscard]] std::string rewrite_response_head(std::string_view head);

}  // namespace relay
