#pragma once
// Premiumize's answers: read first for their status word; only a "success" is read again as the
// request's record. Its error codes become kinds.

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "debrid/debrid_error.h"
#include "store/debrid_answers.h"

namespace premiumize {

[[nodiscard]] debrid::DebridError map_error_code(std::string_view code, std::string_view message);

// Nothing when the answer is a success, else its error; 429 is TooManyRequests unread.
[[nodiscard]] std::optional<debrid::DebridError> answer_failure(int status, std::string_view body,
                                                                std::optional<std::chrono::seconds> retry_after);

// The answer read as the request's record by `read` (one of debrid_answers.h's body readers).
template <class Reader>
auto read_answer(int status, std::string_view body, std::optional<std::chrono::seconds> retry_after, Reader read)
    -> std::expected<typename decltype(read(body))::value_type, debrid::DebridError> {
  if (auto failure = answer_failure(status, body, retry_after)) return std::unexpected(std::move(*failure));
  auto record = read(body);
  if (!record) return std::unexpected(debrid::DebridError(debrid::DebridErrorKind::other(std::string(debrid::kUnreadable))));
  if constexpr (std::is_void_v<typename decltype(read(body))::value_type>) {
    return {};
  } else {
    return std::move(*record);
  }
}

}  // namespace premiumize
