#pragma once
// The real program on the test's X server, driven over its test-driver socket: started in test mode
// (VORQ_TEST_DRIVER=1) with the test's data folder, a private home (HOME, and XDG_CONFIG_HOME in
// it) and the test's own variables; its output kept in the data folder's program.log; stopped
// (SIGTERM, then SIGKILL) with the object. A window manager for the suites whose windows must be
// framed and focused as on a desktop is fixture::Openbox (testing/openbox.h).
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/ui_driver.h"

namespace fixture {

class ProgramWindow {
 public:
  struct Start {
    std::filesystem::path program;  // the program's file (ZD_PROGRAM)
    std::filesystem::path data;     // the data folder (VORQ_DATA_DIR, set by the window tests' base)
    std::filesystem::path home;     // HOME; XDG_CONFIG_HOME is its .config
    std::vector<std::string> env{};   // more NAME=value variables
    std::vector<std::string> args{};  // the program's arguments
  };
  ProgramWindow() = default;
  ~ProgramWindow() { stop(); }
  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

  // Starts the program and connects the driver, waiting for its socket; the error (with the
  // program's output) when it did not come up.
  [[nodiscard]] std::optional<std::string> start(Start start);
  // The driver of the started program (start must have succeeded).
  [[nodiscard]] UiDriver& driver() { return *driver_; }
  // What the program printed so far.
  [[nodiscard]] std::string log() const;
  // The list file the program saved (downloads.json of the data folder); not an object when
  // missing or not JSON.
  [[nodiscard]] nlohmann::json saved_list() const;
  // The window of that title once it drew a frame; nullopt when it did not within the wait.
  [[nodiscard]] std::optional<UiWindow> wait_for_window(std::string_view title,
                                                        std::chrono::milliseconds wait = UiDriver::kWait);
  // SIGTERM, then SIGKILL after `wait`; the driver is dropped first. Nothing when not running.
  void stop(std::chrono::milliseconds wait = std::chrono::seconds(10));
  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] bool running() const { return pid_ > 0; }

 private:
  std::filesystem::path data_;
  pid_t pid_ = -1;
  std::optional<UiDriver> driver_;
};

}  // namespace fixture
