/*
 * Turns the frame's unconsumed key presses into at most one action. Find, find next, add and move
 * are looked for first, in that order of rank; the two removals follow only when none of them came
 * and no edit field has the keyboard.
 */
#include "windows/main/shortcut_keys.h"

namespace mainwin {
namespace {

using widgets::Key;
using widgets::KeyPress;

bool plain(const KeyPress& p) { return !p.mods.ctrl && !p.mods.alt && !p.mods.shift && !p.mods.command; }
// The window's input marks Ctrl as the command modifier too: Ctrl alone is both.
bool ctrl_only(const KeyPress& p) { return p.mods.ctrl && !p.mods.alt && !p.mods.shift; }

// Whether a press of the frame matches, taking it out of the input when `take`.
template <class Match>
bool came(widgets::FrameInput& in, Match match, bool take) {
  bool found = false;
  // The loop goes on past the first match: a key pressed twice in one frame gives one action and
  // leaves no second press behind.
  for (KeyPress& p : in.presses) {
    if (p.consumed || !match(p)) continue;
    found = true;
    if (take) p.consumed = true;
  }
  return found;
}

}  // namespace

std::optional<app::Action> shortcut_action(widgets::FrameInput& in, bool editing) {
  using app::ActionKind;
  // All four are taken before one is chosen. With F3 and Ctrl+N in the same frame, FindNext is
  // returned and the Ctrl+N press is consumed too.
  const bool find = came(in, [](const KeyPress& p) { return p.key == Key::f && ctrl_only(p); }, true);
  const bool find_next = came(in, [](const KeyPress& p) { return p.key == Key::f3 && plain(p); }, true);
  const bool add = came(in, [](const KeyPress& p) { return p.key == Key::n && ctrl_only(p); }, true);
  const bool move = came(
      in, [](const KeyPress& p) { return (p.key == Key::m && ctrl_only(p)) || (p.key == Key::f2 && plain(p)); }, true);
  if (find) return app::Action{.kind = ActionKind::Find};
  if (find_next) return app::Action{.kind = ActionKind::FindNext};
  if (add) return app::Action{.kind = ActionKind::AddUrl};
  if (move) return app::Action{.kind = ActionKind::MoveRename};
  // Leaves before Delete is looked for, so its presses stay unconsumed for the edit field.
  if (editing) return std::nullopt;
  const auto shift_delete = [](const KeyPress& p) {
    return p.key == Key::del && p.mods.shift && !p.mods.ctrl && !p.mods.alt && !p.mods.command;
  };
  if (came(in, shift_delete, true)) return app::Action{.kind = ActionKind::RemoveWithFiles};
  if (came(in, [](const KeyPress& p) { return p.key == Key::del && plain(p); }, true)) {
    return app::Action{.kind = ActionKind::Remove};
  }
  return std::nullopt;
}

}  // namespace mainwin
