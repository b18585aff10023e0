#pragma once
// The queue engine, run once per logic step and whenever a queue is started: scheduled starts and
// stops, the next downloads of every running queue, retries, finished queues and their
// after-queue actions.

#include <chrono>
#include <cstdint>

#include "app/app.h"
#include "store/queue_logic.h"

namespace app {

void queue_tick(App& app);

// Hang up, power action or exit after a finished queue or download. Bits 0-7 hang up, 8-15 exit,
// 16-23 force programs to close, 24-31 the power action (0 shut down, 1 sleep, 2 hibernate,
// 255 none).
void run_after_done(App& app, std::uint32_t flags);
[[nodiscard]] std::uint32_t after_done_flags(const store::Schedule& schedule);

// A local time of day `t` (seconds) is crossed between two ticks: within one date when
// prev < t <= now; on a later date when t > prev or t <= now; never when the date went back.
[[nodiscard]] bool time_crossed(std::uint32_t t, std::uint32_t prev_s, const store::Day& prev_day,
                                std::uint32_t now_s, const store::Day& today);

}  // namespace app
