#pragma once
// What a failed attempt means for the download, decided in one place for every retry loop: the
// first request, the connection workers and the FTP streams.

#include "engine/download_error.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace download {

// Where the attempt failed. The first request (and an FTP session's single stream) has nothing to
// fall back on; a connection worker of a running transfer can re-ask the original address, or
// leave its work to the other connections.
enum class FailureSite : std::uint8_t { FirstRequest, Connection };

enum class FailureAction : std::uint8_t {
  Retry,    // wait, then send the same request again
  Reprobe,  // the address may lead elsewhere now: ask the original address again
  Drop,     // give this connection up; the other connections go on
  Fail,     // the download fails with this error
};

struct FailureMeaning {
  FailureAction action = FailureAction::Fail;
  bool refusal = false;  // the server turned a connection away: counts towards the host's connection limit
  std::optional<std::chrono::milliseconds> server_wait{};  // the server's Retry-After
  bool operator==(const FailureMeaning&) const = default;
};

[[nodiscard]] FailureMeaning failure_meaning(const DownloadError& error, FailureSite site);

// The wait before retry `retry` (counted from 1) of at most `max_retries`, or nothing when the
// tries are used up: none before the first, then base × 2^min(retry − 2, 10), at most 30 s; the
// server's wait instead when it gave one, at most 300 s.
[[nodiscard]] std::optional<std::chrono::milliseconds> next_retry_wait(
    std::chrono::milliseconds base, std::uint32_t retry, std::uint32_t max_retries,
    std::optional<std::chrono::milliseconds> server_wait);

}  // namespace download
