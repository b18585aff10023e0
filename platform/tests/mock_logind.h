#pragma once
// A private bus standing in for the system bus, with python3-dbusmock's logind on it, for the
// tests of what the program asks of logind.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "testing/child_process.h"
#include "testing/private_bus.h"

namespace platform_test {

namespace fs = std::filesystem;

using Inhibitor = std::tuple<std::string, std::string, std::string, std::string>;

// logind's inhibitors as ListInhibitors reports them; nothing when the call fails.
inline std::optional<std::vector<Inhibitor>> list_inhibitors() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return std::nullopt;
  sd_bus_message* reply = nullptr;
  std::optional<std::vector<Inhibitor>> out;
  if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                         "ListInhibitors", nullptr, &reply, "") >= 0) {
    out.emplace();
    sd_bus_message_enter_container(reply, 'a', "(ssssuu)");
    const char *what, *who, *why, *mode;
    unsigned uid, pid;
    while (sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid) > 0) {
      out->emplace_back(what, who, why, mode);
    }
  }
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return out;
}

// A private bus standing in for the system bus, with a mock logind on it.
class MockLogind : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/lib/python3/dist-packages/dbusmock")) {
      GTEST_SKIP() << "dbus-daemon or python3-dbusmock is missing";
    }
    dir_ = fixture::make_temp_folder("logind");
    bus_.emplace("DBUS_SYSTEM_BUS_ADDRESS");
    ASSERT_TRUE(bus_->ok()) << bus_->log();
    mock_ = fixture::spawn_child({"/usr/bin/python3", "-m", "dbusmock", "--template", "logind", "--system"},
                                 dir_ / "mock.log", "");
    for (int i = 0; i < 1000 && !list_inhibitors(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(list_inhibitors().has_value()) << fixture::read_text_file(dir_ / "mock.log");
  }
  void TearDown() override {
    fixture::stop_child(mock_, std::chrono::seconds(2));
    bus_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  fs::path dir_;
  std::optional<fixture::PrivateBus> bus_;
  pid_t mock_ = -1;
};

}  // namespace platform_test
