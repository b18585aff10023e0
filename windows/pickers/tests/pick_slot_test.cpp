// The answer slots of the pickers, in a window's UI state without drawing: an answer waits for its
// key until taken, and keeps the key busy meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "ui/widgets/ui_state.h"
#include "windows/pickers/file_picker.h"
#include "windows/pickers/tests/fake_portal.h"

namespace {

using namespace std::chrono_literals;
using winui::PickAnswer;
using winui::PickKind;

// Calls take_picked_file until it answers (30 s at most).
std::optional<PickAnswer> wait_taken(std::string_view key) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  for (;;) {
    if (auto answer = winui::take_picked_file(key)) return answer;
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
}

class PickSlot : public ::testing::Test {
 protected:
  void SetUp() override { widgets::set_current_window_state(&state_, 1); }
  void TearDown() override { widgets::set_current_window_state(nullptr, 0); }
  widgets::UiState state_;
};

TEST_F(PickSlot, AnAnswerNotTakenKeepsItsKeyBusy) {
  picker_test::SessionBus bus(true);
  if (!bus.ok()) GTEST_SKIP() << "no dbus-daemon or python3-dbus for the test's portal";
  EXPECT_EQ(winui::take_picked_file("first"), std::nullopt) << "nothing started under the key";
  winui::pick_file_async("first", {PickKind::OpenFile, "First", std::nullopt, "", {}});
  ASSERT_TRUE(bus.wait_open(1)) << bus.log();
  EXPECT_EQ(winui::take_picked_file("first"), std::nullopt) << "the dialog is still open";
  ASSERT_TRUE(bus.answer("file:///srv/one"));

  // Not taken: a new request under the key is dropped, while another key opens its dialog.
  winui::pick_file_async("first", {PickKind::OpenFile, "First again", std::nullopt, "", {}});
  winui::pick_file_async("second", {PickKind::OpenFile, "Second", std::nullopt, "", {}});
  ASSERT_TRUE(bus.wait_open(1));
  EXPECT_EQ(bus.calls().find("First again"), std::string::npos);
  EXPECT_EQ(wait_taken("first"), std::optional<PickAnswer>(std::filesystem::path("/srv/one")));
  EXPECT_EQ(winui::take_picked_file("first"), std::nullopt) << "an answer is taken once";
  ASSERT_TRUE(bus.answer(""));
  EXPECT_EQ(wait_taken("second"), std::optional<PickAnswer>(PickAnswer{}));
}

}  // namespace
