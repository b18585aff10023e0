/*
 * Picks the key text by the action's kind alone, except for the interface size; the results view
 * string literals, so they stay valid for good.
 */
#include "windows/menus/key_hints.h"

namespace menus {

std::optional<std::string_view> shortcut_hint(const app::Action& action) {
  using app::ActionKind;
  switch (action.kind) {
    case ActionKind::AddUrl: return "Ctrl+N";
    case ActionKind::Remove: return "Delete";
    case ActionKind::RemoveWithFiles: return "Shift+Delete";
    case ActionKind::MoveRename: return "Ctrl+M";
    case ActionKind::InterfaceSize:
      // Only the entry for 100 has a key; 125, for example, gets none.
      if (action.position == 100) return "Ctrl+0";
      return std::nullopt;
    case ActionKind::Open: return "Enter";
    case ActionKind::Properties: return "Alt+Enter";
    case ActionKind::Find: return "Ctrl+F";
    case ActionKind::FindNext: return "F3";
    case ActionKind::SelectAll: return "Ctrl+A";
    default: return std::nullopt;
  }
}

}  // namespace menus
