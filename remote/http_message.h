#pragma once
// One HTTP/1.1 request as the connection read it and the answer the router gives back. Header
// names are kept in lower case; values as received.

#include <asio/ip/tcp.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace remote {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method;
  std::string target;  // path and query as sent
  Headers headers;
  std::string body;
  bool body_too_large = false;  // more than the route's limit was sent; `body` holds none of it
  asio::ip::tcp::endpoint peer;

  // The first value of `name` (lower case), or none.
  [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
  [[nodiscard]] std::string_view path() const;
  [[nodiscard]] std::string_view query() const;
};

struct Response {
  int status = 200;
  Headers headers;
  std::string body;

  // Sets `name` (lower case), replacing any value it had.
  void set(std::string_view name, std::string value);
};

// The service's refusal: {"error":"<code with blanks>","code":"<code>"}, application/json.
[[nodiscard]] Response error_answer(int status, std::string_view code);
// A framework-style plain-text refusal ("text/plain; charset=utf-8").
[[nodiscard]] Response text_answer(int status, std::string body);
[[nodiscard]] Response json_answer(int status, std::string body);
[[nodiscard]] std::string_view reason_phrase(int status);

}  // namespace remote
