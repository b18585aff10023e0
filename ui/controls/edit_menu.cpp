/*
 * Runs the Edit menu of a text field over several frames. A request to open stores the position
 * and a started clipboard read in the UI state; while that entry exists, each frame fits the
 * editor state to the text, rebuilds the rows and shows the popup. When the popup closes, the
 * entry is removed, the picked row's value becomes a command on the editor state, and the field is
 * made active again.
 */
#include "ui/controls/edit_menu.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/controls/context_menus.h"
#include "ui/controls/control_texts.h"
#include "ui/controls/edit_input_filter.h"
#include "ui/controls/editor_state.h"
#include "ui/menu/popup_menu.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/clipboard_reader.h"

namespace winui {
namespace {

// What an open Edit menu keeps: where it opened and the clipboard read it started then (none in
// the off-screen test mode). Paste is enabled once the read brought a text.
struct OpenEditMenu {
  float x = 0, y = 0;
  window::ClipboardReadRef clipboard;
};

window::ClipboardReadRef read_clipboard() {
  if (offscreen_test_mode()) return nullptr;
  return window::start_clipboard_read();
}

// The command travels as the row's value and comes back in the popup's outcome, where
// edit_context_menu casts it to EditCommand again.
chrome::MenuRow row(std::string_view label, bool enabled, EditCommand command) {
  return {chrome::RowKind::item, enabled, false, control_text(label), static_cast<std::uint64_t>(command), {}};
}

}  // namespace

std::vector<chrome::MenuRow> edit_menu_rows(const EditMenuInputs& in) {
  // A password box keeps Delete but not Cut and Copy, since deleting hands no text out.
  const bool copyable = in.has_selection && !in.password;
  return {row("&Undo", in.can_undo, EditCommand::undo),
          chrome::MenuRow::separator(),
          row("Cu&t", copyable, EditCommand::cut),
          row("&Copy", copyable, EditCommand::copy),
          row("&Paste", in.clipboard_text, EditCommand::paste),
          row("&Delete", in.has_selection, EditCommand::del),
          chrome::MenuRow::separator(),
          row("Select &all", !in.text_empty, EditCommand::select_all)};
}

std::string cleaned_paste(std::string_view clipboard, bool multi_line) {
  if (!multi_line) return clean_single_line_paste(clipboard);
  std::string out;
  out.reserve(clipboard.size());
  for (std::size_t i = 0; i < clipboard.size(); ++i) {
    // Only the CR of a pair is dropped; its LF is copied in the next turn. A CR with no LF after
    // it stays.
    if (clipboard[i] == '\r' && i + 1 < clipboard.size() && clipboard[i + 1] == '\n') continue;
    out.push_back(clipboard[i]);
  }
  return out;
}

bool edit_context_menu(const EditResponse& field, const widgets::RectF& painted, std::string& text, bool password,
                       bool multi_line) {
  widgets::UiState& ui = widgets::ui_state();
  // The field's id seeds the hash, so each field has a menu entry of its own.
  const widgets::WidgetId menu = ImHashStr("edit-menu", 0, field.id);
  if (const auto at = context_menu_asked({field.id, painted, field.focused, field.hovered})) {
    ui.set(menu, OpenEditMenu{at->first, at->second, read_clipboard()});
  }
  const auto open = ui.get<OpenEditMenu>(menu);
  if (!open) return false;

  const std::shared_ptr<EditorState> state = editor_state(field.state_key);
  // The password rule and the text's length must be known to the state before the rows ask it
  // anything and before a command runs, as the text is the caller's and may have changed since the
  // last frame.
  state->set_password(password);
  state->fit(text);
  // Asked afresh in each frame the menu is up, so Paste can become enabled while the user looks at
  // it. The same answer is what Paste inserts below.
  const std::optional<std::string> clipboard = window::clipboard_answer(open->clipboard).text;
  const EditMenuInputs in{state->can_undo(), state->has_selection(), password, clipboard.has_value(), text.empty()};
  const std::vector<chrome::MenuRow> rows = edit_menu_rows(in);
  const chrome::PopupOutcome shown =
      chrome::context_popup_menu(field_menu_name("edit-", field.id), open->x, open->y, rows);
  // Past this point the popup has closed, with or without a pick; without the removal the next
  // frame would show it again.
  if (shown.open()) return false;
  ui.remove<OpenEditMenu>(menu);

  bool changed = false;
  if (shown.picked()) {
    switch (static_cast<EditCommand>(shown.value)) {
      case EditCommand::undo: changed = state->undo(text); break;
      case EditCommand::cut:
        if (const auto cut = state->cut(text)) {
          copy_text(*cut);
          changed = true;
        }
        break;
      case EditCommand::copy:
        if (const auto copied = state->copy(text)) copy_text(*copied);
        break;
      case EditCommand::paste:
        if (clipboard) changed = state->paste(text, cleaned_paste(*clipboard, multi_line));
        break;
      case EditCommand::del: changed = state->delete_selection(text); break;
      case EditCommand::select_all: state->select_all(text); break;
    }
  }
  // The field has the keyboard again.
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (g && g->CurrentWindow) {
    ImGui::SetActiveID(field.id, g->CurrentWindow);
    ImGui::SetFocusID(field.id, g->CurrentWindow);
  }
  return changed;
}

}  // namespace winui
