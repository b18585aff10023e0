/*
 * Checks that remote_host_names splits at commas, trims blanks, drops empty pieces and lowers
 * ASCII letters only, keeping the order of the names.
 */
#include <gtest/gtest.h>

#include "platform/remote_hosts.h"

namespace {

TEST(RemoteHosts, Table) {
  EXPECT_EQ(platform::remote_host_names("  Example.LAN,,b  "), (std::vector<std::string>{"example.lan", "b"}));
  EXPECT_EQ(platform::remote_host_names(""), std::vector<std::string>{});
  EXPECT_EQ(platform::remote_host_names(" , ,"), std::vector<std::string>{});
  EXPECT_EQ(platform::remote_host_names("Ä.local"), std::vector<std::string>{"Ä.local"});  // ASCII only
}

}  // namespace
