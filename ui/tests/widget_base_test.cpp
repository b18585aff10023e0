/*
 * Checks the keyboard, wheel, state, mirroring and popup helpers and the start inputs without
 * opening a window. The keyboard tests hand a made-up FrameInput to a helper; some helpers take
 * the press out of it, so a new question mostly gets a new input. The state and popup tests keep
 * one UiState throughout, and later lines build on entries left by earlier ones, so their order
 * matters. Frame numbers and times are plain arguments, so the timing rules are checked without
 * waiting.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ui/tests/key_press.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/ui_state.h"

namespace {

using namespace widgets;

// The fourth member repeats ctrl, so a press made with Ctrl sets both.
Mods with(bool alt, bool ctrl, bool shift) { return {alt, ctrl, shift, ctrl}; }
using zdtest::one_press;

TEST(Keyboard, ShortcutMatching) {
  const Shortcut alt_down{{true, false, false, false}, Key::down};
  EXPECT_TRUE(matches({Key::down, with(true, false, true)}, alt_down)) << "Alt+Shift+Down still matches";
  EXPECT_FALSE(matches({Key::down, with(true, true, false)}, alt_down)) << "Ctrl must match exactly";
  EXPECT_FALSE(matches({Key::down, {}}, alt_down));

  FrameInput shift_enter = one_press(Key::enter, with(false, false, true));
  // The refused press must stay in the input, because enter_or_escape is given the same one.
  EXPECT_FALSE(enter_pressed(shift_enter));
  EXPECT_TRUE(enter_or_escape(shift_enter));

  FrameInput prev = one_press(Key::tab, with(false, true, true));
  EXPECT_EQ(tab_switch_keys(prev).next, false);
  // A second input for the same keys, as the first call may have taken the press out of its own.
  FrameInput prev2 = one_press(Key::tab, with(false, true, true));
  const TabSwitch t = tab_switch_keys(prev2);
  EXPECT_TRUE(t.previous);
  EXPECT_FALSE(t.next);
  FrameInput next = one_press(Key::tab, with(false, true, false));
  EXPECT_TRUE(tab_switch_keys(next).next);
  // Shift+Tab counts as a Tab key here, while Ctrl+Tab is refused and so left to the switching of
  // tabs.
  FrameInput shift_tab = one_press(Key::tab, with(false, false, true));
  EXPECT_TRUE(tab_keys(shift_tab));
  FrameInput ctrl_tab = one_press(Key::tab, with(false, true, false));
  EXPECT_FALSE(tab_keys(ctrl_tab));
}

TEST(Keyboard, ConsumedPressIsGoneForLaterControls) {
  FrameInput in = one_press(Key::escape);
  // Asking with escape_pressed leaves the press in place and key_pressed takes it, hence two hits
  // followed by two misses.
  EXPECT_TRUE(escape_pressed(in));
  EXPECT_TRUE(key_pressed(in, Key::escape));
  EXPECT_FALSE(key_pressed(in, Key::escape));
  EXPECT_FALSE(escape_pressed(in));
}

TEST(Keyboard, ZoomListScrollWheel) {
  struct Case {
    int current;
    Key key;
    int want;
  };
  // The results fit a zoom that first goes to the nearest step: 112 is closer to 100, so plus
  // gives 125, while 113 is closer to 125, so plus gives 150 and minus 100. At 200 plus changes
  // nothing.
  for (const auto& c : {Case{112, Key::plus, 125}, Case{112, Key::minus, 100}, Case{113, Key::equals, 150},
                        Case{113, Key::minus, 100}, Case{200, Key::plus, 200}, Case{175, Key::num0, 100}}) {
    SCOPED_TRACE(c.current);
    FrameInput in = one_press(c.key, with(false, true, false));
    EXPECT_EQ(zoom_keys(in, c.current).percent, c.want);
  }
  // Moving up from row 0 gives -1, so the caller must expect a row before the first.
  EXPECT_EQ(list_nav_keys(one_press(Key::up), true, 0, 0, 10, 99).row, -1);
  // With ten rows in view from row 0, Page Down first goes to the last visible row, 9, and from
  // there a whole page on to 9 + 10 = 19.
  EXPECT_EQ(list_nav_keys(one_press(Key::page_down), true, 3, 0, 10, 99).row, 9);
  EXPECT_EQ(list_nav_keys(one_press(Key::page_down), true, 9, 0, 10, 99).row, 19);
  EXPECT_EQ(list_nav_keys(one_press(Key::end), false, 0, 0, 10, 99).row, 99);
  EXPECT_FALSE(list_nav_keys(one_press(Key::down, with(true, false, false)), true, 0, 0, 10, 99).moved);
  EXPECT_EQ(scroll_keys(one_press(Key::page_down), 9, 100, 5), 14);
  FrameInput wheel;
  wheel.wheel.push_back({1, WheelUnit::line, {}});
  // The event with Ctrl held is left out of the sum: one line of 3 gives -3, where both events
  // would give -6.
  wheel.wheel.push_back({1, WheelUnit::line, with(false, true, false)});
  EXPECT_EQ(sum_wheel_events(wheel, 3, 10, 20), -3);
}

TEST(Keyboard, FocusMarksFollowTheLastInput) {
  // Escape and a letter do not switch the focus marks on, Tab does, and a pointer press switches
  // them off.
  EXPECT_FALSE(keyboard_in_use_after(false, one_press(Key::escape)));
  EXPECT_FALSE(keyboard_in_use_after(false, one_press(Key::a)));
  EXPECT_TRUE(keyboard_in_use_after(false, one_press(Key::tab)));
  FrameInput click;
  click.pointer_pressed = true;
  EXPECT_FALSE(keyboard_in_use_after(true, click));
}

TEST(UiStateKeys, TypedEntriesAndIds) {
  UiState s;
  const WidgetId id = state_id("pane", std::uint64_t{42});
  EXPECT_EQ(s.get<float>(id), std::nullopt);
  EXPECT_EQ(s.get_or<float>(id, 1.5f), 1.5f);
  s.set<float>(id, 3.0f);
  // Entries are found by id and type together, so this bool leaves the float alone and an int
  // under the same id is still absent.
  s.set<bool>(id, true);
  EXPECT_EQ(s.get<float>(id), 3.0f);
  EXPECT_EQ(s.get<bool>(id), true) << "two types share one id";
  EXPECT_EQ(s.get<int>(id), std::nullopt);
  EXPECT_EQ(s.take<float>(id), 3.0f);
  EXPECT_EQ(s.get<float>(id), std::nullopt);
  EXPECT_NE(state_id("grow", "about"), state_id("grow", "options"));
  EXPECT_NE(state_id("grow", "about"), state_id("grow"));
  EXPECT_NE(state_id("hwnd", std::uint64_t{1}), state_id("hwnd", std::uint64_t{2}));
}

TEST(Mirror, SpansSnapAndDots) {
  {
    MirrorScope scope(0, 400, true);
    // The arguments are a start and a width: 400 - 10 - 10 = 380 is the new start and 390 the end.
    // A point stands for a whole unit, so 0 becomes 399 and not 400.
    const auto [a, b] = mirror_interval(10, 10);
    EXPECT_EQ(a, 380);
    EXPECT_EQ(b, 390);
    EXPECT_EQ(mirror_point(0), 399);
    {
      MirrorScope ltr(0, 100, false);
      EXPECT_EQ(mirror_point(0), 0) << "a left-to-right container mirrors nothing";
    }
  }
  EXPECT_EQ(mirror_point(5), 5);
  pop_mirror_span();  // empty: nothing happens
  // At scale 1.25 both edges round to device pixel 13 (12.625 and 12.875). The rectangle still
  // keeps one pixel of width, so it runs from 13 / 1.25 = 10.4 to 14 / 1.25 = 11.2.
  const RectF s = snap_rect({10.1f, 0, 10.3f, 1}, 1.25f);
  EXPECT_NEAR(s.min_x, 10.4f, 1e-5);
  EXPECT_NEAR(s.max_x, 11.2f, 1e-5);
  const auto dots = focus_dots({0, 0, 5, 5});
  // Twelve fits three dots, at 0, 2 and 4, on each of the four edges, with every corner counted
  // twice.
  EXPECT_EQ(dots.size(), 12u);
  EXPECT_EQ(dots[0], (std::pair<float, float>{0, 0}));
  EXPECT_EQ(dots[1], (std::pair<float, float>{0, 4}));
}

}  // namespace

#include "ui/widgets/popup_state.h"
#include "ui/window/start_inputs.h"

namespace {

TEST(PopupState, FocusTimerAndKeys) {
  using namespace widgets;
  UiState ui;
  const WidgetId w = state_id("shown", std::uint64_t{7});
  EXPECT_TRUE(update_popup_state(ui, w, 10, false, 0.0).opened_now);
  EXPECT_EQ(update_popup_state(ui, w, 11, false, 0.1).state, PopupState::open) << "never had the focus";
  EXPECT_EQ(update_popup_state(ui, w, 12, true, 0.2).state, PopupState::open);
  // The popup had the focus in frame 12, so losing it now starts a wait of 0.4 s. At 1.3 s it is
  // still waiting, and the focus at 1.35 s ends the wait.
  auto waiting = update_popup_state(ui, w, 13, false, 1.0);
  EXPECT_EQ(waiting.state, PopupState::waiting);
  EXPECT_NEAR(waiting.seconds_left, 0.4, 1e-9);
  EXPECT_EQ(update_popup_state(ui, w, 14, false, 1.3).state, PopupState::waiting);
  EXPECT_EQ(update_popup_state(ui, w, 15, true, 1.35).state, PopupState::open) << "focus back within 0.4 s";
  // A new loss of focus gets the full 0.4 s again, and 2.41 is just past its end.
  update_popup_state(ui, w, 16, false, 2.0);
  EXPECT_EQ(update_popup_state(ui, w, 17, false, 2.41).state, PopupState::timed_out);
  // Not drawn in frame 18: frame 19 starts a new opening that never closes at once.
  const auto again = update_popup_state(ui, w, 19, false, 9.0);
  EXPECT_TRUE(again.opened_now);
  EXPECT_EQ(again.state, PopupState::open);

  const WidgetId popup = state_id("popup-sub", "menu");
  note_popup_input(ui, popup, true, {Key::down, Key::enter});
  // Keys from several calls add up in order until take_window_keys hands them over and empties the
  // list.
  note_popup_input(ui, popup, false, {Key::escape});
  EXPECT_EQ(take_window_keys(ui, popup), (std::vector<Key>{Key::down, Key::enter, Key::escape}));
  EXPECT_TRUE(take_window_keys(ui, popup).empty());
  mark_keyboard_opened(ui, popup, 2);
  EXPECT_EQ(ui.get<PopupKeyboardState>(state_id("kb", popup)), (PopupKeyboardState{2, 0}));
  // Removes the keyboard record stored under the popup's "kb" id and keeps the given position
  // under the id passed last.
  reset_popup_keys(ui, popup, std::pair<float, float>{5, 6}, state_id("popup-dismissed-at", std::uint64_t{1}));
  EXPECT_EQ(ui.get<PopupKeyboardState>(state_id("kb", popup)), std::nullopt);
  EXPECT_EQ((ui.get<std::pair<float, float>>(state_id("popup-dismissed-at", std::uint64_t{1}))),
            (std::pair<float, float>{5, 6}));
}

TEST(StartInputs, TakenOnceAndSlowStart) {
  window::StartInputsCell<int> cell(5);
  EXPECT_EQ(cell.take(), 5);
  EXPECT_EQ(cell.take().error(), "the app was already made");
  using std::chrono::milliseconds;
  // Spaces around the number and one plus sign are accepted. A fraction, a minus or a double sign
  // gives no delay at all, and neither does a good number when the second argument is false.
  EXPECT_EQ(window::slow_start_delay(" +1500 ", true), milliseconds(1500));
  EXPECT_EQ(window::slow_start_delay("1500", false), std::nullopt);
  EXPECT_EQ(window::slow_start_delay("1.5", true), std::nullopt);
  EXPECT_EQ(window::slow_start_delay("-3", true), std::nullopt);
  EXPECT_EQ(window::slow_start_delay("++3", true), std::nullopt);
}

}  // namespace
