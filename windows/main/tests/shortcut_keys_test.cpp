/*
 * Hand-built key presses go through `mainwin::shortcut_action`, with no window needed, and two
 * results are checked: the one action a frame's presses yield, and which presses come back marked
 * as consumed. The first test walks a table of cases, the second reads the marks the call leaves
 * in its input.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "windows/main/shortcut_keys.h"

namespace {

using app::ActionKind;
using widgets::Key;
using widgets::KeyPress;
using widgets::Mods;

// As the window's input gives Ctrl: the command modifier too.
constexpr Mods kCtrl{.ctrl = true, .command = true};
constexpr Mods kShift{.shift = true};
constexpr Mods kNone{};

TEST(ShortcutKeys, OneCommandByPrecedence) {
  struct Case {
    const char* what;
    std::vector<KeyPress> presses;
    // Passed as the second argument; when true, Delete and Shift+Delete yield nothing while Ctrl+F
    // still finds.
    bool editing;
    std::optional<ActionKind> expected;
  };
  // Rows with two presses list the losing key first, so taking the first press would fail: {F2,
  // F3} must give FindNext.
  const Case cases[] = {
      {"Ctrl+F", {{Key::f, kCtrl}}, false, ActionKind::Find},
      {"F3", {{Key::f3, kNone}}, false, ActionKind::FindNext},
      {"Ctrl+N", {{Key::n, kCtrl}}, false, ActionKind::AddUrl},
      {"Ctrl+N with Ctrl+F: only Find", {{Key::n, kCtrl}, {Key::f, kCtrl}}, false, ActionKind::Find},
      {"Ctrl+N with F3", {{Key::n, kCtrl}, {Key::f3, kNone}}, false, ActionKind::FindNext},
      {"Ctrl+M", {{Key::m, kCtrl}}, false, ActionKind::MoveRename},
      {"F2", {{Key::f2, kNone}}, false, ActionKind::MoveRename},
      {"F3 wins over F2", {{Key::f2, kNone}, {Key::f3, kNone}}, false, ActionKind::FindNext},
      {"Delete", {{Key::del, kNone}}, false, ActionKind::Remove},
      {"Shift+Delete", {{Key::del, kShift}}, false, ActionKind::RemoveWithFiles},
      {"Delete in an edit field", {{Key::del, kNone}}, true, std::nullopt},
      {"Shift+Delete in an edit field", {{Key::del, kShift}}, true, std::nullopt},
      {"Ctrl+F in an edit field still finds", {{Key::f, kCtrl}}, true, ActionKind::Find},
      {"Delete after F2: the move only", {{Key::del, kNone}, {Key::f2, kNone}}, false, ActionKind::MoveRename},
      {"a plain F", {{Key::f, kNone}}, false, std::nullopt},
      {"Ctrl+Shift+F", {{Key::f, {.ctrl = true, .shift = true}}}, false, std::nullopt},
      {"a key another control took", {{Key::del, kNone, true}}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    widgets::FrameInput in;
    in.presses = c.presses;
    const auto action = mainwin::shortcut_action(in, c.editing);
    // Only the kind is compared; no action becomes nullopt, which equals the expected value of the
    // rows that want none.
    EXPECT_EQ(action ? std::optional(action->kind) : std::nullopt, c.expected) << c.what;
  }
}

TEST(ShortcutKeys, TheMainWindowsKeysAreTakenFromTheInput) {
  widgets::FrameInput in;
  // Find wins here, yet the losing F3, Ctrl+N and F2 must be consumed too; plain A is no shortcut
  // and stays unconsumed.
  in.presses = {{Key::f, kCtrl}, {Key::f3, kNone}, {Key::n, kCtrl}, {Key::f2, kNone}, {Key::del, kNone},
                {Key::a, kNone}};
  (void)mainwin::shortcut_action(in, false);
  std::vector<bool> taken;
  for (const KeyPress& p : in.presses) taken.push_back(p.consumed);
  // Delete is looked at only when none of the others came, so it is left to the controls.
  EXPECT_EQ(taken, (std::vector<bool>{true, true, true, true, false, false}));
}

}  // namespace
