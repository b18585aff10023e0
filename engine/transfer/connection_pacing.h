#pragma once
// When a download that already streams its first answer opens more connections. A new connection
// costs a connect and a request before its first byte; while the first answer brings the rest
// sooner than that, a second connection would only fetch again what is already on its way (and cut
// the first answer short where the planner splits it off).

#include "engine/transfer/planner.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace download {

// What the download has seen since its first answer came.
struct PaceReading {
  std::uint64_t received = 0;                      // bytes taken since the first answer came
  std::chrono::steady_clock::duration elapsed{};   // since the first answer came
  std::chrono::steady_clock::duration new_connection{};  // a new connection's wait for its first byte
};

// Fewer bytes than this since the first answer do not count as a rate until a new connection's
// start has gone by.
inline constexpr std::uint64_t kLeastRateSample = 65'536;

// True when the planner has work for one more connection and the work left would outlast a new
// connection's start at the rate seen so far; with less than kLeastRateSample received, not before
// a new connection's start has gone by.
[[nodiscard]] bool worth_another_connection(const planner::Planner& table, const PaceReading& reading);

// When the rule is asked again while connection 0 streams the first answer.
struct PaceTimes {
  std::chrono::steady_clock::time_point last_check{};
  std::optional<std::chrono::steady_clock::time_point> first_answer_waiting{};  // connection 0 waits since
  std::chrono::steady_clock::duration new_connection{};
};

// How long connection 0 waits for more of the first answer before the rule is asked again: an
// eighth of a new connection's start.
[[nodiscard]] std::chrono::steady_clock::duration quiet_spell(std::chrono::steady_clock::duration new_connection);

// True once a new connection's start has gone by since the last check, or once connection 0 has
// waited a quiet spell for more of the first answer. A server that holds its bytes back (one that
// sends in bursts and pauses between them) shows at its first pause; while the bytes come faster
// than connection 0 takes them it never waits, and the rate seen in the first milliseconds (which
// undersells such a server) is not asked until a new connection's start has gone by.
[[nodiscard]] bool pace_check_due(const PaceTimes& times, std::chrono::steady_clock::time_point now);

}  // namespace download
