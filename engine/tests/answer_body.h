#pragma once
// An answer's body read to its end in a test, piece by piece as a download reads it.
#include <string>

#include <asio/awaitable.hpp>

#include "core/cancel_token.h"
#include "engine/http/answer.h"
#include "engine/http/send_request.h"

namespace engine_test {

// The rest of the answer's body, or the error that cut it short (Cancelled when `token` fired).
inline asio::awaitable<download::Result<std::string>> rest_of_body(download::Answer& answer, rt::CancelToken token) {
  std::string body;
  for (;;) {
    auto chunk = co_await download::next_chunk_or_cancel(answer, token);
    if (!chunk) co_return std::unexpected(chunk.error());
    if (!*chunk) co_return body;
    body += **chunk;
  }
}

}  // namespace engine_test
