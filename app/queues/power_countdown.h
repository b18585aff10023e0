#pragma once
// The power action a finished queue armed (`App::power_deadline`): the number of seconds its
// countdown shows, the message for its kind, and carrying it out through logind (which is asked
// first whether it may). The windowed program shows the countdown and posts a failure as a notice;
// the headless loop runs the action when the deadline passes and logs a failure. UI thread.

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "app/app.h"

namespace app {

// The whole seconds left, one more when at least a millisecond of the next second remains. Pure.
[[nodiscard]] std::uint64_t countdown_seconds(std::chrono::steady_clock::duration remaining);

// "The computer will shut down in {n} seconds." and its sleep and hibernate forms, English.
[[nodiscard]] std::string_view countdown_template(store::PowerAction kind);

// Drops the armed action and carries it out now; logind's refusal or the bus's error comes back.
std::expected<void, std::string> turn_off_now(App& app);

// The same, a failure queued as the notice "The computer could not be turned off: {error}".
void turn_off_now_with_notice(App& app);

}  // namespace app
