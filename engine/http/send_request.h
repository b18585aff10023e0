#pragma once
// One logical request of a download: sent through the download's client, Google Drive addresses
// turned into their direct downloads, Drive-to-Drive redirects followed with their cookies,
// refusals recognised, and web pages that stand in for the file (a Refresh header, a Drive
// confirmation page, a meta refresh) followed to the file a bounded number of times. Nothing is
// retried here: the callers decide with download::failure_meaning.

#include "core/cancel_token.h"
#include "core/url.h"
#include "engine/download.h"
#include "engine/http/download_client.h"
#include "engine/download_error.h"
#include "engine/http/http_header.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace download {

inline constexpr std::uint64_t kMaxManualRedirects = 20;
inline constexpr std::uint64_t kMaxPageHops = 5;
inline constexpr std::size_t kMaxPageBytes = 262'144;
inline constexpr std::chrono::seconds kMaxPageWait{10};

struct RequestAnswer {
  Answer answer;             // the file's answer (200 or 206), body unread: the caller's to read
  http::HeaderList headers;  // the request headers as last sent, fitted to the answer's address
  std::chrono::nanoseconds elapsed{0};  // from sending the last request to its answer's head
};

// Sends the request (POST with `body`, else GET) and follows it to the file. Ends with the answer,
// or Refused (a Drive folder, sign-in, no access, the page's refusal), Throttled (429, 503 with
// the server's wait), BotCheck, Status (any other status, unfollowed redirects included),
// GotWebPage (a Drive file page that leads nowhere), Cancelled, or the wrapped client error.
// With a body nothing is rewritten, followed or inspected. Runs on the calling task; no
// defaulted arguments (it is awaited).
asio::awaitable<Result<RequestAnswer>> send_request(http::HeaderList headers, url::Url address,
                                                    std::shared_ptr<const DownloadClient> client,
                                                    std::string user_agent, rt::CancelToken token,
                                                    std::shared_ptr<const std::string> body);

// The request through the client, or Cancelled when the token fires first.
asio::awaitable<Result<Answer>> send_or_cancel(std::shared_ptr<const DownloadClient> client, ClientRequest request,
                                               rt::CancelToken token);
// The next piece of the body, nothing at its end, a client error, or Cancelled. The answer must
// stay alive until the call ends.
asio::awaitable<Result<std::optional<std::string>>> next_chunk_or_cancel(Answer& answer, rt::CancelToken token);
// The same into `into` (its old contents go, its room is reused): true with bytes, false at the end.
asio::awaitable<Result<bool>> next_chunk_or_cancel(Answer& answer, std::string& into, rt::CancelToken token);
// The count of body bytes the answer's client wrote since the last call (see
// http::Response::write_body_to); 0 at the body's end.
asio::awaitable<Result<std::uint64_t>> next_written_or_cancel(Answer& answer, rt::CancelToken token);
// Sleeps for the wait, at most 10 s; Cancelled when the token fires first.
asio::awaitable<Result<void>> sleep_or_cancel(std::chrono::milliseconds wait, rt::CancelToken token);

// The body of a later request of the download: none without a saved POST body; none, with
// Content-Type, Content-Length and Content-Encoding removed from `headers`, when the address is
// to be asked with GET; else the saved body (shared, not copied).
[[nodiscard]] std::shared_ptr<const std::string> request_body_for(const DownloadOptions& options, bool ask_with_get,
                                                                  http::HeaderList& headers);

}  // namespace download
