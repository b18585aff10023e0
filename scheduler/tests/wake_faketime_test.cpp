/*
 * Checks the wake-up plan on the real clock during nights when Berlin changes its time. The parent
 * runs this binary under faketime, the child plans one queue and prints the moment it asked for,
 * and the parent compares that with what the date command says. An environment variable carries
 * the start hour and keeps the child test idle in ordinary runs.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "scheduler/wake_state.h"
#include "testing/child_process.h"

namespace {

namespace fs = std::filesystem;

// Runs inside a child under faketime (see below): plans on the real clock and prints what the
// timer was asked for.
TEST(WakeTimerChild, PlanOnTheShiftedClock) {
  const char* hour = std::getenv("ZD_WAKE_CHILD_HOUR");
  if (hour == nullptr) GTEST_SKIP() << "only run by WakeTimer.RealClockAcrossZoneChanges";
  wake::WakeState state;
  std::optional<platform::WakeRequest> asked;
  // Records the request instead of setting a timer, so the machine is never really asked to wake.
  state.ask_timer = [&](const std::optional<platform::WakeRequest>& request) {
    asked = request;
    return std::optional<std::string>();
  };
  // Fixes the answer, so the plan does not depend on what the test machine supports.
  state.support = [] { return platform::WakeSupport::allowed; };
  store::Queue night{.name = "Night"};
  night.schedule.start_at = store::ClockTime{static_cast<std::uint8_t>(std::stoi(hour)), 30, 0};
  night.schedule.wake = true;
  wake::set_wake_timer(state, {night});
  ASSERT_TRUE(asked.has_value());
  std::cout << "wake-at=" << asked->at << "\n";
}

std::int64_t berlin(const std::string& text, const fs::path& dir) {
  // EXPECT is used because ASSERT cannot stand in a function that returns a value.
  EXPECT_EQ(fixture::run_child({"/usr/bin/env", "TZ=Europe/Berlin", "date", "-d", text, "+%s"}, dir / "date", ""), 0);
  return std::stoll(fixture::read_text_file(dir / "date"));
}

// The whole plan on the process clock, shifted by faketime into the nights the clocks change;
// `date -d` is the oracle.
TEST(WakeTimer, RealClockAcrossZoneChanges) {
  if (!fs::exists("/usr/bin/faketime")) GTEST_SKIP() << "faketime is not installed";
  const fs::path dir = fixture::make_temp_folder("faketime");
  struct Case {
    const char* name;
    const char* now;
    const char* hour;
    std::string oracle;
  };
  // The start is at 2:30 and the wake-up a minute before. On 29 March 2:29 does not exist, so it
  // becomes 3:29; on 25 October it comes twice, and CEST names the first.
  const Case cases[] = {
      {"wake moment in the skipped hour: an hour later", "2026-03-29 01:00:00", "2", "2026-03-29 03:29"},
      {"wake moment in the repeated hour: the earlier", "2026-10-25 01:00:00", "2", "2026-10-25 02:29 CEST"},
      {"an ordinary night", "2026-06-10 01:00:00", "2", "2026-06-10 02:29"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string hour_env = std::string("ZD_WAKE_CHILD_HOUR=") + c.hour;
    // faketime preloads its library, which AddressSanitizer would reject at startup unless its
    // link order check is off.
    const int status = fixture::run_child(
        {"/usr/bin/env", "TZ=Europe/Berlin", hour_env, "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0",
         "/usr/bin/faketime", c.now, fs::read_symlink("/proc/self/exe").string(),
         "--gtest_filter=WakeTimerChild.PlanOnTheShiftedClock"},
        dir / "child", "");
    const std::string out = fixture::read_text_file(dir / "child");
    ASSERT_EQ(status, 0) << out;
    const auto at = out.find("wake-at=");
    ASSERT_NE(at, std::string::npos) << out;
    // Skips the 8 characters of the marker; stoll then stops at the line end, before the test
    // runner's own output.
    EXPECT_EQ(std::stoll(out.substr(at + 8)), berlin(c.oracle, dir));
  }
  fs::remove_all(dir);
}

}  // namespace
