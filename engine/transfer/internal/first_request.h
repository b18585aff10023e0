#pragma once
// The first request of a new HTTP(S) download, and the answer a file-information window kept that
// may stand in for it.

#include "core/cancel_token.h"
#include "core/url.h"
#include "engine/download.h"
#include "engine/http/download_client.h"
#include "engine/http/http_header.h"
#include "engine/http/send_request.h"
#include "engine/probe.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace download {

struct DownloadShared;

// The answer of the first request with the time the successful attempt took.
struct TimedAnswer {
  RequestAnswer answer;
  std::chrono::nanoseconds took{0};
};
// Sends the first request, retried while the failure is worth another try.
asio::awaitable<Result<TimedAnswer>> first_request_with_retries(std::shared_ptr<DownloadClient> client,
                                                                url::Url address, http::HeaderList headers,
                                                                const DownloadOptions& options,
                                                                std::shared_ptr<DownloadShared> shared,
                                                                rt::CancelToken token);

// The kept answer when it may stand in for the first request of a download of `address`, else
// nothing (the answer is dropped and its connection closed). When taken, "Connection 1:
// continuing from the answer the file's information window got" is pushed and its server record
// fills the shared record's slot unless that already holds one.
[[nodiscard]] std::optional<KeptAnswer> take_over_kept_answer(std::optional<KeptAnswer> kept, const url::Url& address,
                                                              DownloadShared& shared);

}  // namespace download
