#pragma once
// The timer that wakes the computer for a scheduled queue: a timerfd on CLOCK_REALTIME_ALARM held by
// the "vorq-wake" thread, and whether this computer and process may set one at all.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Codes are fixed; 5 and above mean that no timer can be set.
enum class WakeSupport : std::uint8_t {
  timers_off = 0,
  battery_off = 1,
  allowed = 2,
  not_on_battery = 4,
  needs_admin = 5,  // no right to set wake alarms (CAP_WAKE_ALARM)
  no_alarm = 6,     // no real-time clock with a wake alarm
  mac_admin = 7,
};

// Cached for 2 s; any thread. In the off-screen test mode (VORQ_OFFSCREEN=1) the word in
// VORQ_TEST_WAKE ("timers-off", "battery-off", "not-on-battery", "needs-admin", "no-alarm",
// "mac-admin") decides.
[[nodiscard]] WakeSupport wake_support();
// The probe behind it: no `rtc_class`/*/wakealarm gives NoAlarm; a refused CLOCK_REALTIME_ALARM
// timer NeedsAdmin. Blocking.
[[nodiscard]] WakeSupport probe_wake_support(const std::filesystem::path& rtc_class = "/sys/class/rtc");

struct WakeRequest {
  std::int64_t at = 0;  // seconds since 1970 UTC
  std::string queue;
};

// Sets (or, without a request, cancels) the wake timer on the "vorq-wake" thread, started on first
// use and kept until the process ends. Waits at most 5 s for the answer; an error text on failure
// ("the wake timer's thread is gone" when it did not answer). UI thread in practice; any thread.
[[nodiscard]] std::optional<std::string> ask_wake_timer(const std::optional<WakeRequest>& request);

}  // namespace platform
