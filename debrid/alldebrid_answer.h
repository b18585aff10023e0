#pragma once
// AllDebrid's answers: every answer is an envelope; it succeeds only with status "success" and a
// `data` member, which is then read as the request's record. Its error codes become kinds.

#include <chrono>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>

#include "debrid/debrid_error.h"
#include "store/debrid_answers.h"

namespace alldebrid {

[[nodiscard]] debrid::DebridError map_error_code(std::string_view code, std::string_view message);

// The envelope's verdict: the `data` value of a success, or the error. 429 and 503 are
// TooManyRequests whatever the body holds.
[[nodiscard]] std::expected<json::Value, debrid::DebridError> read_envelope_answer(
    int status, std::string_view body, std::optional<std::chrono::seconds> retry_after);

// The answer read as the request's record by `read` (one of debrid_answers.h's readers); a record
// that does not read makes the whole answer unreadable.
template <class Reader>
auto read_answer(int status, std::string_view body, std::optional<std::chrono::seconds> retry_after, Reader read)
    -> std::expected<typename decltype(read(std::declval<const json::Value&>()))::value_type, debrid::DebridError> {
  auto data = read_envelope_answer(status, body, retry_after);
  if (!data) return std::unexpected(std::move(data.error()));
  auto record = read(*data);
  if (!record) return std::unexpected(debrid::DebridError(debrid::unreadable_answer(status)));
  return std::move(*record);
}

}  // namespace alldebrid
