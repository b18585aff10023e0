#pragma once
// The sliding window of the download quota (at most so many MiB every so many hours): how much was
// downloaded inside the window, and how long until enough of it has left the window. Pure over
// the tracker's buckets; UI thread (the App's tracker).
#include <chrono>
#include <cstdint>

#include "app/app.h"

namespace quota {

using Clock = std::chrono::steady_clock;

// The bytes of the buckets younger than `window`; older buckets are dropped. A bucket exactly
// `window` old is dropped and not counted.
[[nodiscard]] std::uint64_t bytes_in_window(app::QuotaTracker& quota, Clock::time_point now, Clock::duration window);

// How long from `now` until the bytes in the window fall below `limit`: zero when they are below
// it already. Older buckets are dropped as by bytes_in_window.
[[nodiscard]] Clock::duration wait_until_below(app::QuotaTracker& quota, Clock::time_point now, std::uint64_t limit,
                                               Clock::duration window);

}  // namespace quota
