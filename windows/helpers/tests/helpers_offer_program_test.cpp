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
#include "testing/program_test.h"
#include "testing/program_window.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"

namespace helpers_offer_program_test {

using namespace fixture::program_names;

class HelpersOfferProgram : public fixture::ProgramTest {
 protected:
  HelpersOfferProgram() : ProgramTest("helpers-offer-program", ZD_PROGRAM, true) {}
  bool helpers_asked() const {
    const Json list = saved_list();
    return !list.is_discarded() && list.value("settings", Json::object()).value("helpers_asked", false);
  }
  // Starts the program; the driver once its main window is there.
  UiDriver* open() {
    if (!start({"VORQ_TEST_HELPERS=1"})) return nullptr;
    return &driver();
  }
  void quit() {
    ::kill(program_.pid(), SIGTERM);
    ASSERT_TRUE(program_.wait_for_exit(30s)) << log();
  }
};

TEST_F(HelpersOfferProgram, OfferedOnceAfterTheLanguageWasAsked) {
  write_list({{"show_start_dialog", false}});
  UiDriver* driver = open();
  ASSERT_TRUE(driver) << log();
  const auto offer = driver->wait_for_window("Get ready for video downloads");
  ASSERT_TRUE(offer) << log();
  ASSERT_TRUE(driver->press(*offer, *driver->wait_for_node(*offer, NodeRole::button, "Not now")));
  EXPECT_TRUE(fixture::window_gone(*driver, "Get ready for video downloads"));
  // Kept in the list file, so that no later start offers them again.
  EXPECT_TRUE(wait_until([&] { return helpers_asked(); }, 30s)) << log();
  quit();
}

}  // namespace helpers_offer_program_test
