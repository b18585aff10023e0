#include "crash/client.h"
#include "crash/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace {

TEST(Records, EncodeInFieldOrder) {
  crash::Session session{"0.5.2", "unknown", "Built from source", "Linux", "Debian 12", "x86_64",
                         "system", true, 42, "", 1700000000, ""};
  EXPECT_EQ(crash::encode(session),
            R"({"version":"0.5.2","commit":"unknown","install":"Built from source","os":"Linux",)"
            R"("os_version":"Debian 12","arch":"x86_64","language":"system","dark":true,"pid":42,)"
            R"("exe":"","started":1700000000,"renderer":""})");
  EXPECT_EQ(crash::encode(crash::Freeze{7, true, 9, std::nullopt}),
            R"({"ui_thread":7,"main":true,"seconds":9,"busy":null})");
  EXPECT_EQ(crash::encode(crash::Freeze{7, true, 9, crash::Busy{1000, 250, std::nullopt}}),
            R"({"ui_thread":7,"main":true,"seconds":9,"busy":{"wall_ms":1000,"cpu_ms":250,"faults":null}})");
  EXPECT_EQ(crash::encode(crash::AppState{1, 0, 2, {}, 1.0f}),
            R"({"downloads":1,"running":0,"queues":2,"windows":[],"scale":1.0})");
  EXPECT_EQ(crash::float_json(1.25f), "1.25");
  EXPECT_EQ(crash::float_json(std::nanf("")), "null");
}

TEST(Records, RoundTripKeepsOddTexts) {
  const crash::Panic panic{"quote \" backslash \\ tab \t", "src/a.cpp:1:2", "Réseau-线程",
                           "0: x\n1: y\n"};
  EXPECT_EQ(crash::decode_panic(crash::encode(panic)), panic);
  const crash::AppState state{5, 1, 2, {"Options", "main"}, 1.5f};
  EXPECT_EQ(crash::decode_app_state(crash::encode(state)), state);
  const crash::Freeze freeze{3, true, 8, crash::Busy{8000, 7900, 12}};
  EXPECT_EQ(crash::decode_freeze(crash::encode(freeze)), freeze);
}

TEST(Records, DecodeRules) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"renderer may be missing",
       R"({"version":"1","commit":"c","install":"i","os":"o","os_version":"v","arch":"a","language":"l","dark":false,"pid":1,"exe":"","started":0})",
       true},
      {"pid may not",
       R"({"version":"1","commit":"c","install":"i","os":"o","os_version":"v","arch":"a","language":"l","dark":false,"exe":"","started":0})",
       false},
      {"unknown keys are skipped",
       R"({"extra":[1],"version":"1","commit":"c","install":"i","os":"o","os_version":"v","arch":"a","language":"l","dark":false,"pid":1,"exe":"","started":0})",
       true},
      {"a key twice is refused",
       R"({"pid":2,"version":"1","commit":"c","install":"i","os":"o","os_version":"v","arch":"a","language":"l","dark":false,"pid":1,"exe":"","started":0})",
       false},
      {"an array in field order", R"(["1","c","i","o","v","a","l",false,1,"",0,"r"])", true},
      {"not JSON", "{", false},
  };
  for (const auto& [name, payload, ok] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(crash::decode_session(payload).has_value(), ok);
  }
}

TEST(MonitorArgs, Parse) {
  using Args = std::vector<std::string>;
  const crash::MonitorArgs want{"/run/s.sock", "/d", 42};
  EXPECT_EQ(crash::parse_monitor_args(Args{"z", "--crash-monitor", "/run/s.sock", "--data", "/d",
                                           "--parent", "+42"}),
            want);
  EXPECT_EQ(crash::parse_monitor_args(Args{"z", "--parent", "42", "--data", "/d",
                                           "--crash-monitor", "/run/s.sock"}),
            want);
  for (const char* bad : {"-1", "4294967296", "12a", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(crash::parse_monitor_args(
        Args{"z", "--crash-monitor", "s", "--data", "/d", "--parent", bad}));
  }
  EXPECT_FALSE(crash::parse_monitor_args(Args{"z", "--crash-monitor", "s", "--data", "/d", "--parent"}));
  EXPECT_FALSE(crash::parse_monitor_args(Args{"z", "--crash-monitor", "s", "--parent", "1"}));
}

}  // namespace
