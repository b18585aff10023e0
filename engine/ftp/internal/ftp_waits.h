#pragma once
// The two bounds of every FTP wait of a download: the target's read time-out and the download's
// cancellation token, both as download errors.

#include "core/cancel_token.h"
#include "engine/download_error.h"
#include "engine/ftp/internal/time_limit.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <utility>

namespace ftp {

// The work's result, or Net{Timeout} ("the server did not answer in time") when `limit` passes
// first; the work is then cancelled at its current wait. A limit too large for the clock means none.
template <class T>
asio::awaitable<download::Result<T>> with_time_limit(std::chrono::milliseconds limit,
                                                     asio::awaitable<download::Result<T>> work) {
  auto done = co_await detail::within(std::move(work), limit);
  if (done) co_return std::move(*done);
  const download::DownloadError late = download::DownloadError::Net{download::NetKind::Timeout, {}};
  co_return std::unexpected(late);
}

// The work's result, or Cancelled when the token fires first (the work is then dropped).
template <class T>
asio::awaitable<download::Result<T>> unless_cancelled(rt::CancelToken token,
                                                      asio::awaitable<download::Result<T>> work) {
  auto raced = co_await rt::until_cancelled(std::move(token), std::move(work));
  if (raced) co_return std::move(*raced);
  const download::DownloadError stopped = download::DownloadError::Cancelled{};
  co_return std::unexpected(stopped);
}

}  // namespace ftp
