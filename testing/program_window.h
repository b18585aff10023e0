#pragma once
// The real program on the test's X server, driven over its test-driver socket: started in test mode
// (VORQ_TEST_DRIVER=1) with the test's data folder, a private home (HOME, the XDG folders in it:
// testing/private_home.h) and the test's own variables; its output kept in the data folder's program.log; stopped
// (SIGTERM, then SIGKILL) with the object. A window manager for the suites whose windows must be
// framed and focused as on a desktop is fixture::Openbox (testing/openbox.h).
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/ui_driver.h"
#include "testing/window_test.h"

namespace fixture {

// The main window's title in the tests' build.
inline constexpr std::string_view kMainTitle = "Zaro Download 0.5.2";

// Writes the list file a program starts from into the data folder (downloads.json): `items`,
// `settings` over those of a start that asks no questions (fixture::list_file), and the keys of
// `more` (queues, columns).
void write_list_file(const std::filesystem::path& data, const nlohmann::json& items = nlohmann::json::array(),
                     const nlohmann::json& settings = nlohmann::json::object(),
                     const nlohmann::json& more = nlohmann::json::object());

class ProgramWindow {
 public:
  struct Start {
    std::filesystem::path program;  // the program's file (ZD_PROGRAM)
    std::filesystem::path data;     // the data folder (VORQ_DATA_DIR)
    std::filesystem::path home;     // HOME, with the XDG folders in it (fixture::PrivateHome)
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
  // Starts the program and waits for its window of `title` (the main window unless said): nullopt,
  // with a failure of the test that names what did not come up and gives the program's output.
  [[nodiscard]] std::optional<UiWindow> open(Start start, std::string_view title = kMainTitle);
  // A second start of the program with the first's home and variables and `args` (-d address,
  // -show screen), which hands them to the running one; its exit status, with a failure of the
  // test and its output when it was not 0.
  int start_again(const std::vector<std::string>& args);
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
  // The program's exit status once it ended by itself (-1 when a signal ended it; the driver is
  // dropped); nullopt when it still ran after `wait`.
  [[nodiscard]] std::optional<int> wait_for_exit(std::chrono::milliseconds wait);
  // SIGTERM, then SIGKILL after `wait`; the driver is dropped first. Nothing when not running.
  void stop(std::chrono::milliseconds wait = std::chrono::seconds(10));
  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] bool running() const { return pid_ > 0; }

 private:
  std::vector<std::string> command(const std::vector<std::string>& args) const;

  Start start_;
  std::filesystem::path data_;
  pid_t pid_ = -1;
  std::optional<UiDriver> driver_;
};

}  // namespace fixture
