// The real program on a private X server: the first start after the language was asked offers the
// video helpers (none is installed in its data folder) and keeps `helpers_asked` in the list
// file, which keeps later starts from offering them again; Not now closes the offer. The Helpers
// window registers the program the desktop's file chooser (the test's own portal) gave.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "tools/registry/registry.h"
#include "testing/ui_driver.h"
#include "testing/program_test.h"
#include "testing/program_window.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"
#include "windows/pickers/tests/fake_portal.h"

namespace helpers_offer_program_test {

using namespace fixture::program_names;

class HelpersOfferProgram : public fixture::ProgramTest {
 protected:
  HelpersOfferProgram() : ProgramTest("helpers-offer-program", ZD_PROGRAM, true) {}
  bool helpers_asked() const {
    const Json list = saved_list();
    return !list.is_discarded() && list.value("settings", Json::object()).value("helpers_asked", false);
  }
  // Starts the program with a PATH that holds none of the computer's programs, so that it finds no
  // helper as the system's; the driver once its main window is there.
  UiDriver* open() {
    std::filesystem::create_directories(home_ / "path");
    if (!start({"VORQ_TEST_HELPERS=1", "PATH=" + (home_ / "path").string()})) return nullptr;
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

// "Use another program..." of the ffmpeg row: the file chooser opens, the chosen program is
// registered and shown in its row, and the button opens the chooser again afterwards.
TEST_F(HelpersOfferProgram, AnotherProgramChosenInTheFileChooserIsRegistered) {
  if (!fs::exists("/usr/bin/ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  picker_test::SessionBus bus(true);
  if (!bus.ok()) GTEST_SKIP() << "no session bus for the portal";
  write_list({{"show_start_dialog", false}, {"helpers_asked", true}});
  const auto main = start();
  ASSERT_TRUE(main) << log();
  ASSERT_TRUE(fixture::choose_menu(driver(), *main, {"Tasks", "Download video from a page..."})) << log();
  const auto video = driver().wait_for_window("Download video from a page");
  ASSERT_TRUE(video) << log();
  ASSERT_TRUE(driver().press(*video, *driver().wait_for_node(*video, NodeRole::button, "Helpers...")));
  const auto panel = driver().wait_for_window("Helpers");
  ASSERT_TRUE(panel) << log();
  // The rows' buttons top to bottom, each named by its program: yt-dlp, ffmpeg, gallery-dl.
  const auto other_buttons = [&] {
    std::vector<UiNode> found;
    for (const UiNode& n : driver().nodes(*panel))
      if (n.role == NodeRole::button && n.name.starts_with("Use another program for ") && n.enabled) found.push_back(n);
    std::ranges::sort(found, {}, [](const UiNode& n) { return n.rect.y; });
    return found;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::vector<UiNode> buttons;
    ASSERT_TRUE(wait_until([&] { return (buttons = other_buttons()).size() == 3; })) << names(*panel);
    ASSERT_EQ(buttons[1].name, "Use another program for ffmpeg...");
    ASSERT_TRUE(driver().press(*panel, buttons[1]));
    ASSERT_TRUE(bus.wait_open(1)) << "no file chooser opened\n" << bus.log() << log();
    if (round == 1) {
      ASSERT_TRUE(bus.answer(""));
      break;
    }
    ASSERT_TRUE(bus.answer("file:///usr/bin/ffmpeg"));
    EXPECT_TRUE(wait_until([&] {
      for (const UiNode& n : driver().nodes(*panel))
        if (n.role == NodeRole::text && n.name.starts_with("Your own program:") &&
            n.name.find("/usr/bin/ffmpeg") != std::string::npos)
          return true;
      return false;
    })) << names(*panel) << log();
    const auto registered = tools::load_programs(tools::tools_folder().value())[tools::ToolKind::Ffmpeg];
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->exe, fs::path("/usr/bin/ffmpeg"));
  }
}

}  // namespace helpers_offer_program_test
