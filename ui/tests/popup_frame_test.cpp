// One popup frame after another, as the owner window runs them.
#include <gtest/gtest.h>

#include "ui/widgets/keyboard.h"
#include "ui/widgets/popup_frame.h"

namespace {

using widgets::Key;
using widgets::WidgetId;

// Runs popup frames on one UiState, which carries noted keys, focus times and the opener from
// frame to frame. Each frame calls begin, note and end in that order, under a new pass number.
struct PopupRun {
  widgets::UiState ui;
  const WidgetId popup = widgets::state_id("popup-sub", "edit-menu");
  const WidgetId window = widgets::state_id("shown", std::uint64_t{3});
  std::uint64_t pass = 0;

  // One frame: `owner` is the owner's input, `noted` the keys the popup's window saw.
  widgets::PopupFrameEnd frame(widgets::FrameInput& owner, bool owner_focused, double now,
                               std::vector<Key> noted = {}, bool popup_focused = false) {
    ++pass;
    const widgets::PopupFrame f = widgets::begin_popup_frame(ui, owner, popup);
    // Copied before this frame's keys are noted, so what the popup's window saw arrives with the
    // next frame.
    keys = f.keys;
    widgets::note_popup_input(ui, popup, popup_focused, noted);
    return widgets::end_popup_frame(ui, f, owner, popup, window, 1, pass, owner_focused, now);
  }
  std::vector<Key> keys;
};

widgets::FrameInput presses(std::initializer_list<widgets::KeyPress> list) {
  widgets::FrameInput in;
  in.presses.assign(list.begin(), list.end());
  return in;
}

TEST(PopupFrame, KeysReachThePopupOnceAndInOrder) {
  PopupRun run;
  widgets::FrameInput none;
  run.frame(none, true, 0.0, {Key::down, Key::down});  // noted in the popup's window
  // Up goes to the popup ahead of the two Downs noted a frame earlier; C is held with Ctrl and is
  // left in the owner's input.
  widgets::FrameInput owner = presses({{Key::up, {}}, {Key::c, {false, true, false, false}}});
  EXPECT_FALSE(run.frame(owner, true, 0.1).close);
  EXPECT_EQ(run.keys, (std::vector<Key>{Key::up, Key::down, Key::down})) << "the owner's first, no Ctrl key";
  EXPECT_FALSE(widgets::pressed(owner, Key::up)) << "taken from the owner's controls";
  EXPECT_TRUE(widgets::pressed(owner, Key::c)) << "Ctrl+C stays with the owner";
  widgets::FrameInput later;
  run.frame(later, true, 0.2);
  EXPECT_TRUE(run.keys.empty()) << "noted keys are handed over once";
}

TEST(PopupFrame, ClosingRules) {
  struct Case {
    const char* what;
    bool escape, click;
    bool focused_later;
    double later;
    bool closes;
  };
  for (const Case& c : {Case{"escape", true, false, true, 0.1, true}, Case{"click", false, true, true, 0.1, true},
                        Case{"focus lost 0.3 s", false, false, false, 0.3, false},
                        Case{"focus lost 0.4 s", false, false, false, 0.4, true}}) {
    PopupRun run;
    // The control to give the focus back to is looked up under an id made from the popup's, so it
    // has to be stored before the popup closes.
    run.ui.set(widgets::state_id("opener", run.popup), WidgetId{42});
    widgets::FrameInput opening = presses({{Key::escape, {}}});
    EXPECT_FALSE(run.frame(opening, true, 0.0).close) << c.what << ": never in the frame it opened";
    widgets::FrameInput focused;
    run.frame(focused, true, 0.0);
    if (!c.focused_later) {
      widgets::FrameInput blur;
      // Neither window has the focus from 0.5 on, so the wait starts here and a repaint is asked
      // for 0.4 s later. At 0.8 the popup is still open; at 0.9 it closes.
      const auto waiting = run.frame(blur, false, 0.5);
      ASSERT_TRUE(waiting.repaint_after) << c.what;
      EXPECT_NEAR(*waiting.repaint_after, 0.4, 1e-9);
    }
    widgets::FrameInput in = c.escape ? presses({{Key::escape, {}}}) : widgets::FrameInput{};
    if (c.click) {
      in.pointer_pressed = true;
      in.press_origin = std::pair<float, float>{12, 34};
    }
    const auto end = run.frame(in, c.focused_later, 0.5 + c.later);
    EXPECT_EQ(end.close, c.closes) << c.what;
    if (c.closes) {
      EXPECT_EQ(end.opener, WidgetId{42}) << c.what << ": the focus goes back";
    }
    // Only a click outside leaves its place, here (12, 34), under window 1, the number given to
    // end_popup_frame(); Escape and lost focus leave none.
    const auto at = run.ui.get<std::pair<float, float>>(widgets::dismissed_at_id(1));
    EXPECT_EQ(at.has_value(), c.click) << c.what;
  }
}

}  // namespace
