// The real program on a private X server: the first start after the language was asked offers the
// video helpers (none is installed in its data folder) and keeps `helpers_asked` in the list
// file, which keeps later starts from offering them again; Not now closes the offer.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/ui_driver.h"
#include "ui/tests/x_window_test.h"

namespace helpers_offer_program_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fixture::UiDriver;
using widgets::NodeRole;
using Json = nlohmann::json;

template <class F>
bool wait_until(F done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class HelpersOfferProgram : public zdtest::XWindowTest<> {
 protected:
  HelpersOfferProgram() : XWindowTest("helpers-offer-program") {}
  void TearDown() override {
    fixture::stop_child(pid_, 10s);
    XWindowTest::TearDown();
  }
  std::string log() const { return fixture::read_text_file(dir_ / "program.log"); }
  bool helpers_asked() const {
    const Json list = Json::parse(fixture::read_text_file(dir_ / "downloads.json"), nullptr, false);
    return !list.is_discarded() && list.value("settings", Json::object()).value("helpers_asked", false);
  }
  // Starts the program; the driver once its main window is there.
  std::optional<UiDriver> start() {
    pid_ = fixture::spawn_child({"/usr/bin/env", "HOME=" + (dir_ / "home").string(), "VORQ_TEST_DRIVER=1",
                                 "VORQ_TEST_HELPERS=1", ZD_PROGRAM},
                                dir_ / "program.log", "");
    auto driver = UiDriver::connect(dir_ / "test-driver.sock");
    if (!driver || !driver->wait_for_window("Zaro Download 0.5.2")) return std::nullopt;
    return std::move(*driver);
  }
  void quit() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ASSERT_TRUE(wait_until([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, 30s)) << log();
    pid_ = -1;
  }
  pid_t pid_ = -1;
};

TEST_F(HelpersOfferProgram, OfferedOnceAfterTheLanguageWasAsked) {
  const Json settings{{"language_asked", true}, {"show_start_dialog", false}};
  fixture::write_text_file(dir_ / "downloads.json",
                           Json{{"version", 3}, {"next_id", 1}, {"items", Json::array()}, {"settings", settings}}.dump());
  auto driver = start();
  ASSERT_TRUE(driver) << log();
  const auto offer = driver->wait_for_window("Get ready for video downloads");
  ASSERT_TRUE(offer) << log();
  ASSERT_TRUE(driver->press(*offer, *driver->wait_for_node(*offer, NodeRole::button, "Not now")));
  EXPECT_TRUE(wait_until(
      [&] {
        for (const auto& w : driver->windows())
          if (w.title == "Get ready for video downloads") return false;
        return true;
      },
      20s));
  // Kept in the list file, so that no later start offers them again.
  EXPECT_TRUE(wait_until([&] { return helpers_asked(); }, 30s)) << log();
  quit();
}

}  // namespace helpers_offer_program_test
