#pragma once
// One answer of a download's client.

#include "core/url.h"
#include "engine/http/http_header.h"
#include "engine/http/server.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace http {
class Response;
}

namespace download {

// The longest a body's bytes wait in the client before they reach the answer's reader (more wait
// only until enough have come to be worth a wake-up). When bytes come slowly, the reader sees a
// connection's progress no more often than this.
inline constexpr std::chrono::milliseconds kBodyHandOverDelay{10};

// One answer of the client: the status and headers are in, the body is not read yet. Dropping it
// before its end stops the transfer. Move-only; one task reads it at a time.
class Answer {
 public:
  Answer(std::unique_ptr<http::Response> response, url::Url address);
  Answer(Answer&&) noexcept;
  Answer& operator=(Answer&&) noexcept;
  ~Answer();

  [[nodiscard]] int status() const;
  [[nodiscard]] const http::HeaderList& headers() const;
  [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
  // The address that gave this answer, after the client's own redirects.
  [[nodiscard]] const url::Url& address() const { return address_; }
  // The peer's IP address (the proxy's with a proxy); empty when unknown.
  [[nodiscard]] const std::string& peer_address() const;
  // What server::ServerState::note_identity reads; borrows this answer's headers.
  [[nodiscard]] server::AnswerIdentity identity() const;
  [[nodiscard]] http::Response& response() { return *response_; }
  // The whole body has come with the headers and waits in the client: reading it needs no server.
  [[nodiscard]] bool body_received() const;

 private:
  std::unique_ptr<http::Response> response_;
  url::Url address_;
};

}  // namespace download
