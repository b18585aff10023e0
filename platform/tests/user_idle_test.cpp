/*
 * Idleness as logind reports it over the system bus: the test flips the mock's IdleHint through a
 * connection of its own and expects the next answer to follow, while a bus that can't be reached
 * gives no answer rather than "not idle".
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <systemd/sd-bus.h>

#include "platform/tests/mock_logind.h"
#include "platform/user_idle.h"

namespace {

using platform_test::MockLogind;

TEST_F(MockLogind, UserIdleFollowsLogindsIdleHint) {
  EXPECT_EQ(platform::user_idle(), false);
  sd_bus* bus = nullptr;
  ASSERT_GE(sd_bus_open_system(&bus), 0);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  // This call waits for the reply, so the second question comes after the mock has answered the
  // change.
  const int set = sd_bus_set_property(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                      "org.freedesktop.login1.Manager", "IdleHint", &error, "b", 1);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  ASSERT_GE(set, 0);
  EXPECT_EQ(platform::user_idle(), true);
}

TEST(UserIdle, NoBusNoAnswer) {
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  EXPECT_EQ(platform::user_idle(), std::nullopt);
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
