/*
 * Checks that set_keep_awake takes a logind inhibitor lock when given a reason and reports whether
 * logind was reached. It runs against the mock logind, against the real one where present, and
 * with no bus at all. The lock outlasts the call that took it, so the tests that get one end by
 * passing nullopt.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/keep_awake.h"
#include "platform/tests/mock_logind.h"
#include "testing/child_process.h"

namespace {

namespace fs = std::filesystem;

using platform_test::list_inhibitors;
using platform_test::MockLogind;
using Inhibitor = platform_test::Inhibitor;

TEST_F(MockLogind, HoldIsAnInhibitorLock) {
  ASSERT_TRUE(platform::set_keep_awake(std::string("Zaro Download is running the queue \"Main download queue\"")));
  const auto held = list_inhibitors();
  ASSERT_TRUE(held.has_value());
  // The fields are what, who, why and mode. Comparing the whole list also shows that exactly one
  // lock is held.
  EXPECT_EQ(*held, (std::vector<Inhibitor>{{"sleep:idle", "Zaro Download",
                                            "Zaro Download is running the queue \"Main download queue\"", "block"}}));
  EXPECT_TRUE(platform::set_keep_awake(std::nullopt));
  EXPECT_TRUE(platform::set_keep_awake(std::nullopt));  // nothing held: still reached
}

// Where logind really runs, the lock shows in its own listing.
TEST(KeepAwake, RealLogindListsTheLock) {
  // The listing doubles as the probe: it is nullopt when no logind answers.
  if (!list_inhibitors() || !fs::exists("/usr/bin/systemd-inhibit")) GTEST_SKIP() << "no logind here";
  ASSERT_TRUE(platform::set_keep_awake(std::string("test hold")));
  const fs::path dir = fixture::make_temp_folder("inhibit");
  ASSERT_EQ(fixture::run_child({"/usr/bin/systemd-inhibit", "--list", "--no-pager"}, dir / "list", ""), 0);
  EXPECT_NE(fixture::read_text_file(dir / "list").find("Zaro Download"), std::string::npos);
  EXPECT_TRUE(platform::set_keep_awake(std::nullopt));
  fs::remove_all(dir);
}

TEST(KeepAwake, NoBusNoHold) {
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  // The socket does not exist, so no lock can be taken, and false tells the caller that.
  EXPECT_FALSE(platform::set_keep_awake(std::string("reason")));
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
