// The extra host names: a set override wins over VORQ_REMOTE_HOSTS even when it is empty, and only
// the first value set counts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/remote/hosts_override.h"

namespace {

struct Case {
  const char* name;
  std::vector<std::optional<std::string>> sets;  // in call order
  const char* env;
  std::vector<std::string> want;
};

const Case kCases[] = {
    {"nothing set, no variable", {}, nullptr, {}},
    {"nothing set: the variable, cleaned", {}, " NAS.Lan ,, box ", {"nas.lan", "box"}},
    {"a call without a value is no override", {std::nullopt}, "box", {"box"}},
    {"a set override wins over the variable", {"Phone.Home"}, "box", {"phone.home"}},
    {"an empty override still wins", {""}, "box", {}},
    {"an override of blanks and commas wins too", {" , "}, "box", {}},
    {"the first value wins", {"first", "second"}, nullptr, {"first"}},
    {"an empty first value wins over a later one", {"", "second"}, "box", {}},
    {"a call without a value changes nothing later", {"first", std::nullopt}, nullptr, {"first"}},
    {"a value after a call without one counts", {std::nullopt, "late"}, "box", {"late"}},
};

TEST(HostsOverride, Cases) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    app::HostsOverride hosts;
    for (const auto& value : c.sets) hosts.set(value);
    EXPECT_EQ(hosts.hosts(c.env), c.want);
  }
}

}  // namespace
