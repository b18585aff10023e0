#pragma once
// A desktop's accessibility bus for window tests: a session bus of the test's own
// (dbus-run-session) with at-spi2's bus launcher on it, running from the start or left for the
// first one who asks for it to start (D-Bus activation). While it runs, DBUS_SESSION_BUS_ADDRESS
// names it for this process and the programs it starts; the AT-SPI client script
// (ui/tests/access_client.py) drives windows through it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/child_process.h"
#include "ui/access/bus_probe.h"

namespace zdtest {

class AccessibilityBus {
 public:
  static constexpr const char* kLauncher = "/usr/libexec/at-spi-bus-launcher";

  // What is missing for it ("" when nothing is): the packages to install.
  static std::string missing() {
    for (const char* p : {"/usr/bin/dbus-run-session", kLauncher, "/usr/lib/python3/dist-packages/pyatspi"})
      if (!std::filesystem::exists(p)) return fmt::format("{} (packages dbus-bin, at-spi2-core, python3-pyatspi)", p);
    return {};
  }

  enum class Launcher { running, on_demand };

  // Starts the session bus with its log in `folder` and, with the launcher running, waits until it
  // serves; ok() tells. On demand, the launcher starts only when someone asks for its address.
  explicit AccessibilityBus(const std::filesystem::path& folder, Launcher launcher = Launcher::running)
      : log_(folder / "accessibility-bus.log"), xprop_log_(folder / "xprop.out") {
    using namespace std::chrono_literals;
    forget_display_property();
    const std::string then = launcher == Launcher::running ? fmt::format("exec {} --launch-immediately", kLauncher)
                                                           : std::string("exec sleep infinity");
    pid_ = fixture::spawn_child({"/usr/bin/dbus-run-session", "--", "/bin/sh", "-c",
                                 fmt::format("echo \"address=$DBUS_SESSION_BUS_ADDRESS\"; {}", then)},
                                log_, "", true);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::string address;
    while (address.empty() && std::chrono::steady_clock::now() < deadline) {
      const std::string text = fixture::read_text_file(log_);
      if (const auto at = text.find("address="); at != std::string::npos) {
        if (const auto end = text.find('\n', at); end != std::string::npos) address = text.substr(at + 8, end - at - 8);
      }
      if (address.empty()) std::this_thread::sleep_for(10ms);
    }
    if (address.empty()) return;
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    if (launcher == Launcher::on_demand) {
      ok_ = !launcher_runs();
      return;
    }
    // The launcher's own name first: asking it for its address before would start a second one.
    while (!launcher_runs() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    while (!(ok_ = a11y::accessibility_bus_reachable()) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
  }
  ~AccessibilityBus() {
    fixture::stop_child(pid_, std::chrono::seconds(2), true);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    forget_display_property();
  }
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;

  [[nodiscard]] bool ok() const { return ok_; }

  // Whether someone owns the launcher's name on the session bus (asked without starting it).
  [[nodiscard]] bool launcher_runs() const {
    const std::filesystem::path out = log_.parent_path() / "name-has-owner.out";
    (void)fixture::run_child({"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"},
                             out, "");
    return fixture::read_text_file(out).find("boolean true") != std::string::npos;
  }
  [[nodiscard]] std::string log() const { return fixture::read_text_file(log_); }

  // Runs the AT-SPI client script (in `source_dir`) to its end with `args`, its output into `out`:
  // the exit status and what it printed.
  static std::pair<int, std::string> run_client(const std::filesystem::path& source_dir, std::vector<std::string> args,
                                                const std::filesystem::path& out) {
    std::vector<std::string> command{"/usr/bin/python3", "-u", (source_dir / "ui/tests/access_client.py").string()};
    command.insert(command.end(), args.begin(), args.end());
    const int status = fixture::run_child(std::move(command), out, "");
    return {status, fixture::read_text_file(out)};
  }

 private:
  // The launcher names its bus on the display's root window as well, and a launcher stopped with
  // its session may leave the name behind for the next test on the same X server.
  void forget_display_property() const {
    if (std::getenv("DISPLAY")) fixture::run_child({"/usr/bin/xprop", "-root", "-remove", "AT_SPI_BUS"}, xprop_log_, "");
  }

  std::filesystem::path log_, xprop_log_;
  pid_t pid_ = -1;
  bool ok_ = false;
};

}  // namespace zdtest
