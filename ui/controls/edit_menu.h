#pragma once
// The Edit context menu of an editable text field: Undo, Cut, Copy, Paste, Delete and Select all,
// each enabled by the editor's state, the password rule and the clipboard (a read off the UI thread
// starts when the menu opens, and Paste is enabled once it brought a text; never in the off-screen
// test mode). It opens on a secondary click on the field, Shift+F10
// while the field has the focus or the driver's "context menu" request, is shown by the popup
// routine in a window of its own, and gives the field the focus back when it closes. UI thread,
// inside the field's toolkit window.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/controls/edit_core.h"
#include "ui/menu/menu_row.h"
#include "ui/widgets/mirror.h"

namespace winui {

enum class EditCommand : std::uint8_t { undo = 0, cut = 1, copy = 2, paste = 3, del = 4, select_all = 5 };

struct EditMenuInputs {
  bool can_undo = false;
  bool has_selection = false;
  bool password = false;
  bool clipboard_text = false;  // the clipboard read started when the menu opened gave a text
  bool text_empty = true;
};
// The rows in order, labels in the UI language, each row's value its command. Pure but for the
// translation of the labels.
[[nodiscard]] std::vector<chrome::MenuRow> edit_menu_rows(const EditMenuInputs& in);

// The clipboard text as the field takes it: CR LF pairs become line feeds in a multi-line field,
// a one-line field gets one line.
[[nodiscard]] std::string cleaned_paste(std::string_view clipboard, bool multi_line);

// Opens, shows and carries out the Edit menu of the editor `field`; `painted`: the field's
// rectangle as painted. True when the text changed.
bool edit_context_menu(const EditResponse& field, const widgets::RectF& painted, std::string& text, bool password,
                       bool multi_line);

}  // namespace winui
