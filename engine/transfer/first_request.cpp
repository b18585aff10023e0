// The first request of a new download, retried while the failure is worth another try.
#include "engine/transfer/internal/first_request.h"

#include "engine/http/send_request.h"
#include "engine/transfer/failure_meaning.h"
#include "engine/transfer/internal/transfer_context.h"

namespace download {

asio::awaitable<Result<TimedAnswer>> first_request_with_retries(std::shared_ptr<DownloadClient> client,
                                                                url::Url address, http::HeaderList headers,
                                                                const DownloadOptions& options,
                                                                std::shared_ptr<DownloadShared> shared,
                                                                rt::CancelToken token) {
  std::uint32_t retries = 0;
  for (;;) {
    const auto started = std::chrono::steady_clock::now();
    auto sent = co_await send_request(headers, address, client, options.user_agent, token, options.post_body);
    if (sent) {
      const auto took = std::chrono::steady_clock::now() - started;
      co_return TimedAnswer{std::move(*sent), std::chrono::duration_cast<std::chrono::nanoseconds>(took)};
    }
    const DownloadError error = sent.error();
    const auto meaning = failure_meaning(error, FailureSite::FirstRequest);
    if (meaning.action != FailureAction::Retry) co_return std::unexpected(error);
    const auto wait = next_retry_wait(options.retry_delay, ++retries, options.max_retries, meaning.server_wait);
    if (!wait) co_return std::unexpected(error);
    push_message(*shared, connection_prefix(0) + display_error(error) + "; retrying");
    set_connection_retrying(*shared, 0, error);
    if (wait->count() > 0 && !co_await rt::sleep_for(*wait, token)) {
      co_return std::unexpected(DownloadError(DownloadError::Cancelled{}));
    }
    if (token.is_cancelled()) co_return std::unexpected(DownloadError(DownloadError::Cancelled{}));
  }
}

std::optional<KeptAnswer> take_over_kept_answer(std::optional<KeptAnswer> kept, const url::Url& address,
                                                DownloadShared& shared) {
  if (!kept || !kept_answer_fits(*kept, address, std::chrono::steady_clock::now())) return std::nullopt;
  push_message(shared, "Connection 1: continuing from the answer the file's information window got");
  shared.set_server(kept->server);
  return kept;
}

}  // namespace download
