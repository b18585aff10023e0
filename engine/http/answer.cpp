/*
 * Wraps one HTTP response with the address that gave it; the accessors pass straight through to
 * response_, so they need an Answer that has not been moved from.
 */
#include "engine/http/answer.h"

#include "engine/http/internal/http_transport.h"

namespace download {

Answer::Answer(std::unique_ptr<http::Response> response, url::Url address)
    : response_(std::move(response)), address_(std::move(address)) {}
// Defaulted here, where http::Response is complete: the header only declares it, and unique_ptr
// needs the full type to delete it.
Answer::Answer(Answer&&) noexcept = default;
Answer& Answer::operator=(Answer&&) noexcept = default;
Answer::~Answer() = default;

int Answer::status() const { return response_->status(); }
const http::HeaderList& Answer::headers() const { return response_->headers(); }
std::optional<std::string_view> Answer::header(std::string_view name) const { return response_->header(name); }
const std::string& Answer::peer_address() const { return response_->connection().peer_address; }

bool Answer::body_received() const { return response_->body_received(); }

server::AnswerIdentity Answer::identity() const {
  server::AnswerIdentity id{.https = address_.scheme() == "https", .headers = response_->headers()};
  if (!peer_address().empty()) id.peer_address = peer_address();
  return id;
}

}  // namespace download
