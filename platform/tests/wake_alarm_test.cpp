/*
 * Wake-up alarms, checked against what the machine running the tests permits: two tests create a
 * CLOCK_REALTIME_ALARM timer themselves and expect the platform code to reach the same result, so
 * they hold with or without the right to set one.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/timerfd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "platform/wake_alarm.h"
#include "testing/child_process.h"

namespace {

namespace fs = std::filesystem;
using platform::WakeSupport;

TEST(WakeSupport, ProbesTheClockAndTheRight) {
  const fs::path dir = fixture::make_temp_folder("rtc");
  fs::create_directories(dir / "rtc0");
  EXPECT_EQ(platform::probe_wake_support(dir), WakeSupport::no_alarm);
  fixture::write_text_file(dir / "rtc0" / "wakealarm", "");
  const WakeSupport with_alarm = platform::probe_wake_support(dir);
  // Made after the call under test, so that errno below is this probe's own; EPERM means the clock
  // exists but the right to it is missing.
  const int probe = ::timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC);
  if (probe >= 0) {
    ::close(probe);
    EXPECT_EQ(with_alarm, WakeSupport::allowed);
  } else {
    EXPECT_EQ(with_alarm, errno == EPERM ? WakeSupport::needs_admin : WakeSupport::no_alarm);
  }
  fs::remove_all(dir);
}

TEST(WakeSupport, TestWordOnlyOffScreen) {
  ::setenv("VORQ_OFFSCREEN", "1", 1);
  ::setenv("VORQ_TEST_WAKE", "needs-admin", 1);
  // With both variables set the word decides, whatever this machine could do.
  EXPECT_EQ(platform::wake_support(), WakeSupport::needs_admin);
  ::unsetenv("VORQ_OFFSCREEN");
  ::unsetenv("VORQ_TEST_WAKE");
}

TEST(WakeTimer, ThreadSetsAndCancelsOrSaysWhy) {
  // An hour ahead, so the alarm is not due before the cancel below.
  const auto set = platform::ask_wake_timer(platform::WakeRequest{.at = std::time(nullptr) + 3600, .queue = "q"});
  const int probe = ::timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC);
  if (probe >= 0) {
    ::close(probe);
    EXPECT_EQ(set, std::nullopt);
  } else {
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(*set, "timerfd_create failed (" + std::to_string(errno) + ")");
  }
  EXPECT_EQ(platform::ask_wake_timer(std::nullopt), set);  // the same answer for a cancel
}

}  // namespace
