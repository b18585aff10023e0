// The windowless mode's start options: command line first, the environment second, blank values
// counting as none; ports from 1 to 65535. And what it reports of a remote control with no address.
#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

#include "app/headless/options.h"
#include "app/headless/remote_report.h"

namespace {

TEST(HeadlessOptions, CommandLineThenEnvironment) {
  ::setenv("VORQ_TEST_OPTION", "/from/env", 1);
  const std::tuple<const char*, std::vector<std::string>, std::optional<std::string>> cases[] = {
      {"separate value", {"zd", "--headless", "--data", "/d"}, "/d"},
      {"with equals", {"zd", "--data=/d", "--headless"}, "/d"},
      {"first one wins", {"zd", "--data=/a", "--data", "/b"}, "/a"},
      {"value looks like a flag", {"zd", "--data", "--headless"}, "--headless"},
      {"flag last: environment", {"zd", "--headless", "--data"}, "/from/env"},
      {"absent: environment", {"zd", "--headless"}, "/from/env"},
      {"blank value: none, environment not read", {"zd", "--data", "  "}, std::nullopt},
      {"empty after equals: none", {"zd", "--data="}, std::nullopt},
      {"value kept untrimmed", {"zd", "--data", " /d "}, " /d "},
      {"other option ignored", {"zd", "--database", "x"}, "/from/env"},
  };
  for (const auto& [name, args, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(headless::option_value(args, "data", "VORQ_TEST_OPTION"), want);
  }
  ::setenv("VORQ_TEST_OPTION", " ", 1);
  EXPECT_EQ(headless::option_value({"zd"}, "data", "VORQ_TEST_OPTION"), std::nullopt);
  ::unsetenv("VORQ_TEST_OPTION");
  EXPECT_EQ(headless::option_value({"zd"}, "data", "VORQ_TEST_OPTION"), std::nullopt);
}

// A misspelt option stops the start instead of being passed over; what an option takes as its
// value, and plain words, are never taken for one.
TEST(HeadlessOptions, UnknownOptions) {
  const std::tuple<const char*, std::vector<std::string>, std::optional<std::string>> cases[] = {
      {"the known ones", {"zd", "--headless", "--data", "/d", "--downloads=/e", "--port", "1", "--listen", "a", "--hosts", "h"}, {}},
      {"a misspelt one", {"zd", "--headless", "--data", "/d", "--dwonloads", "/e"}, "--dwonloads"},
      {"a misspelt one with equals", {"zd", "--headless", "--prot=80"}, "--prot=80"},
      {"a short one", {"zd", "--headless", "-n"}, "-n"},
      {"a value that looks like an option", {"zd", "--headless", "--data", "--weird"}, {}},
      {"an option's name as a prefix", {"zd", "--headless", "--database", "x"}, "--database"},
      {"the windowed start's words", {"zd", "/updated", "--headless", "/renderer", "opengl"}, {}},
      {"a lone dash", {"zd", "--headless", "-"}, {}},
      {"the program's own path", {"-zd", "--headless"}, {}},
  };
  for (const auto& [name, args, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(headless::unknown_option(args), want);
  }
  EXPECT_TRUE(headless::asks_for_help({"zd", "--headless", "--help"}));
  EXPECT_TRUE(headless::asks_for_help({"zd", "-h"}));
  EXPECT_FALSE(headless::asks_for_help({"--help"}));
}

TEST(HeadlessOptions, Ports) {
  const std::pair<const char*, std::optional<std::uint16_t>> cases[] = {{"8463", 8463}, {"+8463", 8463}, {" 80 ", 80},  {"1", 1},   {"65535", 65535},
                        {"0", {}},      {"65536", {}},   {"-1", {}},    {"+", {}},  {"80a", {}},
                        {"", {}},       {"99999999999", {}}};
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(headless::parse_port(text), want);
  }
}

// Every private address is watched for and taken when it comes; an address or adapter named with
// --listen is looked for once, so the report says it is not there instead of that it will start.
TEST(HeadlessRemoteReport, NoAddressSaysWhetherItWaits) {
  headless::RemoteState state;
  state.kind = headless::RemoteState::Kind::no_address;
  EXPECT_EQ(headless::remote_report(state, std::nullopt, std::nullopt),
            "The remote control has no local network address to listen on yet; it starts when one comes "
            "(--listen chooses one).\n");
  state.listen = "192.0.2.7";
  EXPECT_EQ(headless::remote_report(state, std::nullopt, std::nullopt),
            "The remote control can't listen on 192.0.2.7: no network adapter of this computer has that address or "
            "name (--listen chooses another; without it, every private address).\n");
}

}  // namespace
