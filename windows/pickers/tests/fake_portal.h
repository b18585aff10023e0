#pragma once
// A private session bus for one test (fixture::PrivateBus: nothing is started on demand), with the test's own file chooser portal on it
// (fake_portal.py) when asked: DBUS_SESSION_BUS_ADDRESS names the bus while the fixture lives.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "testing/child_process.h"
#include "testing/private_bus.h"

namespace picker_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SessionBus {
 public:
  // Starts the bus, and the fake portal on it when `with_portal`. Check ok() afterwards.
  explicit SessionBus(bool with_portal) {
    if (!bus_.ok() || !fs::exists("/usr/bin/python3")) return;
    dir_ = fixture::make_temp_folder("picker-bus");
    if (!with_portal) {
      ok_ = true;
      return;
    }
    portal_ = fixture::spawn_child({"/usr/bin/python3", std::string(ZD_PICKERS_TESTS) + "/fake_portal.py"},
                                   dir_ / "portal.log", "");
    for (int i = 0; i < 2000 && !open_count(); ++i) std::this_thread::sleep_for(10ms);
    ok_ = open_count().has_value();
  }
  ~SessionBus() {
    stop_portal();
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] std::string log() const { return fixture::read_text_file(dir_ / "portal.log"); }
  void stop_portal() { fixture::stop_child(portal_, 2s); }

  // The portal's dialogs still open; nothing when it can't be asked.
  [[nodiscard]] std::optional<unsigned> open_count() const {
    std::optional<unsigned> out;
    call("OpenCount", [&](sd_bus_message* reply) {
      unsigned n = 0;
      if (sd_bus_message_read(reply, "u", &n) >= 0) out = n;
    });
    return out;
  }
  // Waits up to 30 s until `n` dialogs are open.
  [[nodiscard]] bool wait_open(unsigned n) const {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (open_count() != n) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  // The recorded calls as JSON: [{"method", "title", "options"}...].
  [[nodiscard]] std::string calls() const {
    std::string out;
    call("Calls", [&](sd_bus_message* reply) {
      const char* text = nullptr;
      if (sd_bus_message_read(reply, "s", &text) >= 0) out = text;
    });
    return out;
  }
  // Closes the oldest open dialog with `uri` chosen, or cancelled for "".
  bool answer(const std::string& uri) const {
    bool answered = false;
    call("Answer", [&](sd_bus_message* reply) {
      int ok = 0;
      if (sd_bus_message_read(reply, "b", &ok) >= 0) answered = ok != 0;
    }, uri.c_str());
    return answered;
  }

 private:
  template <class F>
  void call(const char* method, F read, const char* arg = nullptr) const {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return;
    sd_bus_message* reply = nullptr;
    const int r = arg != nullptr
                      ? sd_bus_call_method(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                           "org.zarodownload.FakePortal", method, nullptr, &reply, "s", arg)
                      : sd_bus_call_method(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                           "org.zarodownload.FakePortal", method, nullptr, &reply, "");
    if (r >= 0) read(reply);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
  }

  fixture::PrivateBus bus_;  // a session bus that starts no services of its own
  fs::path dir_;
  pid_t portal_ = -1;
  bool ok_ = false;
};

}  // namespace picker_test
