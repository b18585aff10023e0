// Power actions reach logind as its own methods, without asking for a password; without a bus the
// failure is worded.
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <string>
#include <utility>
#include <vector>
#include <tuple>

#include "platform/power_action.h"
#include "platform/tests/mock_logind.h"

namespace {

// The mock's record of logind calls: (method, first argument as a boolean) for the power methods.
std::vector<std::pair<std::string, bool>> power_calls() {
  std::vector<std::pair<std::string, bool>> calls;
  sd_bus* bus = nullptr;
  // A bus that can't be opened gives an empty list, the same as no power calls.
  if (sd_bus_open_system(&bus) < 0) return calls;
  sd_bus_message* reply = nullptr;
  if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Mock",
                         "GetCalls", nullptr, &reply, "") >= 0) {
    // Each record is a time, a method name and an array of variants with the arguments.
    sd_bus_message_enter_container(reply, 'a', "(tsav)");
    while (sd_bus_message_enter_container(reply, 'r', "tsav") > 0) {
      std::uint64_t when = 0;
      const char* method = nullptr;
      sd_bus_message_read(reply, "ts", &when, &method);
      const std::string name = method;
      // Stays true when a call has no boolean as its first argument, so such a call can't pass for
      // one made with false.
      bool first = true;
      sd_bus_message_enter_container(reply, 'a', "v");
      // Entered only if there is a first argument and it is a boolean.
      if (sd_bus_message_enter_container(reply, 'v', "b") > 0) {
        int value = 1;
        sd_bus_message_read(reply, "b", &value);
        first = value != 0;
        sd_bus_message_exit_container(reply);
      }
      sd_bus_message_skip(reply, nullptr);
      // The first exit leaves the argument array, the second the record itself; without both, the
      // loop could not step to the next record.
      sd_bus_message_exit_container(reply);
      sd_bus_message_exit_container(reply);
      // The record may hold other methods too, such as the questions asked before an action, and
      // those are left out.
      if (name == "PowerOff" || name == "Suspend" || name == "Hibernate") calls.emplace_back(name, first);
    }
  }
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return calls;
}

using PowerActions = platform_test::MockLogind;

// The boolean is logind's `interactive` argument, and false means it must not ask the user for
// authorization. The list is compared in order, one entry for each action run.
TEST_F(PowerActions, EachKindIsItsLogindMethodWithoutPrompting) {
  ASSERT_TRUE(platform::run_power_action(platform::PowerKind::shut_down).has_value());
  ASSERT_TRUE(platform::run_power_action(platform::PowerKind::sleep).has_value());
  ASSERT_TRUE(platform::run_power_action(platform::PowerKind::hibernate).has_value());
  EXPECT_EQ(power_calls(), (std::vector<std::pair<std::string, bool>>{
                               {"PowerOff", false}, {"Suspend", false}, {"Hibernate", false}}));
}

// Makes the mock's logind answer `answer` to `method` (CanPowerOff and the like).
bool set_can_answer(const std::string& method, const std::string& answer) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return false;
  // The mock runs this text as Python and returns what `ret` holds, for example ret = 'no'.
  const std::string code = "ret = '" + answer + "'";
  // The arguments are the interface, the method name, its input signature (empty, as it takes
  // nothing), its output signature (one string) and the code.
  const int r = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Mock",
                                   "AddMethod", nullptr, nullptr, "sssss", "org.freedesktop.login1.Manager",
                                   method.c_str(), "", "s", code.c_str());
  sd_bus_flush_close_unref(bus);
  return r >= 0;
}

// "no", "challenge" and "na" all refuse, and the error names the question and its answer: "logind
// does not allow it now (CanPowerOff: no)". "challenge" counts as a refusal because it would need
// the user to authenticate.
TEST_F(PowerActions, OnlyAYesToTheCanQuestionLetsTheActionGo) {
  const std::tuple<platform::PowerKind, const char*, const char*> cases[] = {
      {platform::PowerKind::shut_down, "CanPowerOff", "no"},
      {platform::PowerKind::sleep, "CanSuspend", "challenge"},
      {platform::PowerKind::hibernate, "CanHibernate", "na"},
  };
  for (const auto& [kind, can_method, answer] : cases) {
    SCOPED_TRACE(can_method);
    ASSERT_TRUE(set_can_answer(can_method, answer));
    const auto outcome = platform::run_power_action(kind);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), std::string("logind does not allow it now (") + can_method + ": " + answer + ")");
  }
  // The question comes before the action, so a refusal leaves no power call behind.
  EXPECT_TRUE(power_calls().empty());
  ASSERT_TRUE(set_can_answer("CanSuspend", "yes"));
  EXPECT_TRUE(platform::run_power_action(platform::PowerKind::sleep).has_value());
  // Only the allowed Suspend is recorded, which also shows that the refused attempts above added
  // nothing.
  EXPECT_EQ(power_calls(), (std::vector<std::pair<std::string, bool>>{{"Suspend", false}}));
}

TEST(PowerAction, NoBusIsAWordedFailure) {
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  const auto outcome = platform::run_power_action(platform::PowerKind::shut_down);
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  // Checked only after the variable is cleared: a failed ASSERT returns at once and would leave
  // the dead address to later tests.
  ASSERT_FALSE(outcome.has_value());
  // Only the start is compared, since the system's own error text follows it.
  EXPECT_TRUE(outcome.error().starts_with("the system bus can't be reached: ")) << outcome.error();
}

}  // namespace
