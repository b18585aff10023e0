// The fallback picker for real: zenity on a private X server, answered with xdotool the way a user
// types a path into the file chooser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <future>

#include "ui/tests/x_window_test.h"
#include "windows/pickers/tests/fake_portal.h"
#include "windows/pickers/zenity_chooser.h"

namespace {

using namespace std::chrono_literals;
using winui::PickAnswer;
using winui::PickKind;

class ZenityChooser : public zdtest::XWindowTest<> {
 protected:
  ZenityChooser() : XWindowTest("zenity-chooser", false) {}
  void SetUp() override {
    XWindowTest::SetUp();
    if (IsSkipped()) return;
    const auto found = fixture::find_program({}, "xdotool");
    if (::access(winui::zenity::kProgram, X_OK) != 0 || !found) GTEST_SKIP() << "zenity or xdotool is not installed";
    xdotool_ = found->string();
    // zenity's toolkit wants a session bus; without one it would start a bus of its own (and the
    // services on it) that outlives the test.
    bus_.emplace(false);
    if (!bus_->ok()) GTEST_SKIP() << "no dbus-daemon";
  }
  void TearDown() override {
    bus_.reset();
    XWindowTest::TearDown();
  }
  // The id of the dialog titled `title` once it is shown (`wait` seconds at most), focused for typing.
  std::string focus_dialog(const std::string& title, int wait = 60) {
    std::string id = run_tool({"/usr/bin/timeout", std::to_string(wait), xdotool_, "search", "--sync", "--onlyvisible",
                               "--name", "^" + title + "$"});
    if (const auto end = id.find('\n'); end != std::string::npos) id.resize(end);
    if (!id.empty()) run_tool({xdotool_, "windowfocus", "--sync", id});
    return id;
  }
  std::string xdotool_;
  std::optional<picker_test::SessionBus> bus_;
};

TEST_F(ZenityChooser, ATypedPathIsTheAnswerAndEscapeIsNoChoice) {
  const auto file = dir_ / "pick me.txt";
  std::ofstream(file) << "x";
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> keys;  // xdotool commands once the dialog has the focus
    PickAnswer want;
  };
  const Case cases[] = {
      // Ctrl+L gives the location box the keyboard with its text selected: a round typed again on a
      // loaded machine replaces what an earlier one left instead of adding to it.
      {"typed path", {{"key", "ctrl+l"}, {"type", "--delay", "30", file.string()}, {"key", "Return"}}, file},
      {"escape", {{"key", "Escape"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string title = std::string("Zenity pick ") + c.name;
    auto picked = std::async(std::launch::async, [&] {
      return winui::zenity::choose_file({PickKind::OpenFile, title, dir_, "", {{"Text", {"txt"}}, {"All", {}}}});
    });
    if (focus_dialog(title).empty()) {
      ADD_FAILURE() << "zenity's dialog did not appear: " << run_tool({xdotool_, "search", "--name", "."});
      return;  // the dialog's end is then waited for by the future
    }
    // The chooser may take a moment to take the keyboard; the keys are sent again until it closes,
    // each round to the dialog given the focus again, as a person clicks it: on a loaded machine the
    // toolkit can map it anew once its contents are read, and the focus set before went with the
    // old mapping, every key after it to no window.
    std::future_status status = std::future_status::timeout;
    for (int round = 0; round < 6 && status != std::future_status::ready; ++round) {
      if (round > 0) (void)focus_dialog(title, 2);
      for (auto command : c.keys) {
        command.insert(command.begin(), xdotool_);
        run_tool(command);
      }
      status = picked.wait_for(10s);
    }
    // A dialog that never took the keys is closed, so that the test ends with its failure instead of
    // waiting on the chooser for ever.
    for (int round = 0; round < 10 && status != std::future_status::ready; ++round) {
      (void)focus_dialog(title, 2);
      run_tool({xdotool_, "key", "Escape"});
      status = picked.wait_for(2s);
    }
    ASSERT_EQ(status, std::future_status::ready)
        << "the keyboard's window: " << run_tool({xdotool_, "getwindowfocus", "getwindowname"})
        << "shown: " << run_tool({xdotool_, "search", "--onlyvisible", "--name", "."});
    const auto got = picked.get();
    ASSERT_TRUE(got.has_value()) << "zenity ran";
    EXPECT_EQ(*got, c.want);
  }
}

}  // namespace
