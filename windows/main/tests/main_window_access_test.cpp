// The real program's main window as an assistive tool sees it over AT-SPI: the program started on
// a private X server with a desktop accessibility bus of the test's own, its main window found by
// its title as a frame of the application "zarodownload", a row of its list read with its place,
// and the window closed by the tool's press of its caption's Close button, which ends the program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "testing/child_process.h"
#include "ui/tests/accessibility_bus.h"
#include "ui/tests/x_window_test.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kMainTitle = "Zaro Download 0.5.2";
constexpr const char* kRow = "read-aloud.bin";

class MainWindowAccess : public zdtest::XWindowTest<> {
 protected:
  MainWindowAccess() : XWindowTest("main-window-access", false) {}
  void SetUp() override {
    XWindowTest::SetUp();
    if (IsSkipped()) return;
    if (const std::string missing = zdtest::AccessibilityBus::missing(); !missing.empty()) GTEST_SKIP() << missing;
  }
  void TearDown() override {
    fixture::stop_child(pid_, 10s);
    XWindowTest::TearDown();
  }

  // With one download in its list and a theme that draws the window's caption (and its buttons).
  void start_program() {
    const fs::path home = dir_ / "home";
    fs::create_directories(home);
    const nlohmann::json item{
        {"id", 1},         {"url", "http://127.0.0.1:9/1"}, {"file_name", kRow}, {"dest", (home / kRow).string()},
        {"size", 1000},    {"downloaded", 500},            {"status", "Stopped"}, {"category", "General"},
        {"description", ""}, {"last_try", nullptr},        {"error", nullptr},   {"resumable", nullptr},
        {"checksum", nullptr}, {"added", "Dec 18 13:39:59 2026"}, {"own_limit", nullptr}, {"video", nullptr},
        {"torrent", nullptr}, {"log", nlohmann::json::array()}, {"name_from_url", false}};
    const nlohmann::json list{{"version", 3},
                              {"next_id", 2},
                              {"items", nlohmann::json::array({item})},
                              {"settings", {{"language_asked", true}, {"show_start_dialog", false}}}};
    fixture::write_text_file(dir_ / "downloads.json", list.dump());
    pid_ = fixture::spawn_child({"/usr/bin/env", "HOME=" + home.string(),
                                 "XDG_CONFIG_HOME=" + (home / ".config").string(), "VORQ_THEME=metro", ZD_PROGRAM},
                                dir_ / "program.log", "");
  }
  // The program's exit status once it ended by itself; nullopt when it still runs after `limit`.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
      if (std::chrono::steady_clock::now() > end) return std::nullopt;
      std::this_thread::sleep_for(20ms);
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string log() { return fixture::read_text_file(dir_ / "program.log"); }

  pid_t pid_ = -1;
};

TEST_F(MainWindowAccess, AToolFindsTheMainWindowReadsARowAndClosesTheWindow) {
  zdtest::AccessibilityBus bus(dir_);
  ASSERT_TRUE(bus.ok()) << bus.log();
  start_program();
  const fs::path artefacts = ZD_WINDOWS_ARTEFACTS;
  fs::create_directories(artefacts);
  const auto [status, out] = zdtest::AccessibilityBus::run_client(ZD_SOURCE_DIR, {"main", kMainTitle, kRow},
                                                                  artefacts / "access-client-main-window.txt");
  EXPECT_EQ(status, 0) << out << "\n" << log();
  EXPECT_EQ(wait_for_exit(20s), 0) << "the tool's press of Close ended the program\n" << log();
}

}  // namespace
