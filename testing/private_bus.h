#pragma once
// A D-Bus daemon of the test's own, which starts no services on demand (nothing of the system is
// activated behind the test's back), named in an environment variable while it lives. Header
// only.

#include <stdlib.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "testing/child_process.h"
#include "testing/temp_folder.h"

namespace fixture {

class PrivateBus {
 public:
  // `variable`: DBUS_SESSION_BUS_ADDRESS, or DBUS_SYSTEM_BUS_ADDRESS for a stand-in system bus.
  // Waits up to 30 s for the daemon's address; ok() says whether it came.
  explicit PrivateBus(std::string variable = "DBUS_SESSION_BUS_ADDRESS") : variable_(std::move(variable)) {
    using namespace std::chrono_literals;
    if (!std::filesystem::exists("/usr/bin/dbus-daemon")) return;
    write_text_file(folder_.path() / "bus.conf", R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" + folder_.path().string() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
    daemon_ = spawn_child({"/usr/bin/dbus-daemon", "--config-file=" + (folder_.path() / "bus.conf").string(),
                           "--nofork", "--print-address=1"},
                          folder_.path() / "bus.log", "");
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (address_.empty() && std::chrono::steady_clock::now() < end) {
      const std::string log = read_text_file(folder_.path() / "bus.log");
      if (const auto nl = log.find('\n'); nl != std::string::npos && log.starts_with("unix:")) address_ = log.substr(0, nl);
      if (address_.empty()) std::this_thread::sleep_for(10ms);
    }
    if (address_.empty()) return;
    if (const char* old = std::getenv(variable_.c_str())) saved_ = old;
    ::setenv(variable_.c_str(), address_.c_str(), 1);
  }
  ~PrivateBus() {
    if (!address_.empty()) {
      if (saved_) {
        ::setenv(variable_.c_str(), saved_->c_str(), 1);
      } else {
        ::unsetenv(variable_.c_str());
      }
    }
    stop_child(daemon_, std::chrono::seconds(5));
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  [[nodiscard]] bool ok() const { return !address_.empty(); }
  [[nodiscard]] const std::string& address() const { return address_; }
  // What the daemon said (its address, or why it did not start).
  [[nodiscard]] std::string log() const { return read_text_file(folder_.path() / "bus.log"); }

 private:
  std::string variable_;
  TempFolder folder_{"private-bus"};
  pid_t daemon_ = -1;
  std::string address_;
  std::optional<std::string> saved_;
};

}  // namespace fixture
