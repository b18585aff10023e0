// The dialog windows' entries in the UI state and the rule that tells a new opening.
#include <gtest/gtest.h>

#include <vector>

#include "ui/widgets/dialog_state.h"

namespace {

using namespace dialogs;
using widgets::state_id;

// Checks the state dialogs keep between frames by passing pass numbers by hand to plain UiState
// objects, with no window or toolkit frame running. A dialog counts as still open while its passes
// repeat or follow one another, and a gap or a step back makes it a new opening that loses what
// the earlier one stored. The later tests cover the state shared by all windows, which lives
// outside any one UiState, and the helpers that clear groups of entries derived from one base id.
TEST(DialogState, OpeningRuleAcrossFrames) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> passes;  // frames in which the dialog is drawn
    std::uint64_t openings;
    bool last_is_new;
  };
  const Case cases[] = {
      {"first frame", {5}, 1, true},
      {"drawn in n and n+1", {5, 6}, 1, false},
      {"same frame twice", {5, 5}, 1, false},
      {"skipped one frame", {5, 7}, 2, true},
      {"stays open, then reopened", {5, 6, 7, 20, 21}, 2, false},
      {"a new window's pass count starts low", {50, 3}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiState ui;
    const WidgetId base = base_id("about");
    bool fresh = false;
    for (std::uint64_t pass : c.passes) {
      // Overwritten on each pass, so the check after the loop sees only the last frame's verdict:
      // 5, 6, 7, 20, 21 opens at 5 and at 20, yet ends false because 21 follows 20.
      fresh = run_opening_rule(ui, "about", pass);
      // What the frame learns about its window: a place, a framing, a handle, a sent focus request.
      ui.set(base, WindowPlace{10, 20, 1.5f});
      remember_window(ui, state_id("framed", base), {300, 200}, base, 0x42);
      ui.set<bool>(state_id("focus-sent", base), true);
    }
    // The count has to outlive the entries a new opening drops, or the skipped-frame case would
    // read 1 instead of 2.
    EXPECT_EQ(openings(ui, viewport_id("about")), c.openings);
    EXPECT_EQ(fresh, c.last_is_new);
    EXPECT_EQ(openings(ui, viewport_id("options")), 0u);
  }

  // A new opening drops the place, the framing, the handle and the focus request.
  UiState ui;
  const WidgetId base = base_id("about");
  run_opening_rule(ui, "about", 1);
  ui.set(base, WindowPlace{10, 20, 1.5f});
  remember_window(ui, state_id("framed", base), {300, 200}, base, 0x42);
  ui.set<bool>(state_id("focus-sent", base), true);
  EXPECT_EQ(window_handle(ui, base), 0x42u);
  EXPECT_FALSE(run_opening_rule(ui, "about", 2));
  EXPECT_EQ(ui.get<WindowPlace>(base), (WindowPlace{10, 20, 1.5f})) << "a dialog that stays open keeps its place";
  // Pass 3 is missing between 2 and 4, so this is a new opening.
  EXPECT_TRUE(run_opening_rule(ui, "about", 4));
  EXPECT_EQ(ui.get<WindowPlace>(base), std::nullopt);
  EXPECT_EQ(ui.get<FramedSize>(state_id("framed", base)), std::nullopt);
  EXPECT_EQ(window_handle(ui, base), std::nullopt);
  EXPECT_EQ(ui.get<bool>(state_id("focus-sent", base)), std::nullopt);
}

TEST(DialogState, ProgramWideKeysAreSharedByEveryWindow) {
  // This state outlives a single test, so it is emptied here and again at the end to keep the
  // tests independent of their order.
  widgets::program_state() = {};
  UiState main_window, dialog;
  widgets::set_current_window_state(&main_window, 5);
  EXPECT_FALSE(widgets::keyboard_cues_on());
  EXPECT_EQ(main_rect(), std::nullopt);
  widgets::set_keyboard_cues();
  set_main_rect({0, 0, 800, 600, 1.25f});
  set_grown_height("about", 42.5f);
  widgets::set_wheel_taken();

  widgets::set_current_window_state(&dialog, 2);
  EXPECT_TRUE(widgets::keyboard_cues_on()) << "cues turned on in the main window show in dialogs";
  EXPECT_EQ(main_rect(), (MainWindowRect{0, 0, 800, 600, 1.25f}));
  EXPECT_EQ(grown_height("about"), 42.5f);
  EXPECT_EQ(grown_height("message"), std::nullopt);
  // The dialog now has the same pass number, 5, in which the main window took the wheel; a mark
  // shared by the windows would read as taken here.
  widgets::set_current_window_state(&dialog, 5);
  EXPECT_FALSE(widgets::wheel_taken()) << "the wheel is taken per window, on its own pass numbers";
  EXPECT_EQ(dialog.get<bool>(state_id(widgets::kKeyboardCues)), std::nullopt) << "nothing program-wide in a window";
  // Both states are locals, so the current-window pointer is cleared before they go out of scope.
  widgets::set_current_window_state(nullptr, 0);
  widgets::program_state() = {};
}

TEST(DialogState, NamedAccessorsAndSettlingReset) {
  UiState ui;

  const WidgetId base = base_id("add-url");
  // The progress windows keep their framing under a key of their own; forget_window leaves it.
  const WidgetId own_key = state_id("progress-framed", base);
  remember_window(ui, own_key, {10, 20}, base, 7);
  forget_window(ui, base);
  EXPECT_EQ(window_handle(ui, base), std::nullopt);
  EXPECT_EQ(ui.get<FramedSize>(own_key), (FramedSize{10, 20}));

  EXPECT_FALSE(shown_flag(ui, base));
  // The first call records pass 10; the flags are set after it because a reset would drop them.
  reset_settling_if_new(ui, base, 10);
  ui.set<bool>(state_id("shown", base), true);
  ui.set<std::int32_t>(state_id("front", base), 30);
  reset_settling_if_new(ui, base, 11);
  EXPECT_TRUE(shown_flag(ui, base)) << "settled in the previous frame: kept";
  // Pass 12 never came, so 13 does not follow 11 and both entries go.
  reset_settling_if_new(ui, base, 13);
  EXPECT_FALSE(shown_flag(ui, base)) << "a frame without settling: a new window";
  EXPECT_EQ(ui.get<std::int32_t>(state_id("front", base)), std::nullopt);

  const WidgetId picker = state_id("date-picker");
  ui.set(state_id("month", picker), widgets::CalendarDay{2026, 12, 1});
  ui.set(state_id("cursor", picker), widgets::CalendarDay{2026, 12, 17});
  // The picker's own id holds a value besides the ids derived from it, and forgetting must clear
  // all three.
  ui.set<bool>(picker, true);
  widgets::forget_calendar_state(ui, picker);
  EXPECT_EQ(ui.get<widgets::CalendarDay>(state_id("month", picker)), std::nullopt);
  EXPECT_EQ(ui.get<widgets::CalendarDay>(state_id("cursor", picker)), std::nullopt);
  EXPECT_EQ(ui.get<bool>(picker), std::nullopt);
}

}  // namespace
