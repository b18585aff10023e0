#pragma once
// The context menus of texts: the one-row Copy menu of read-only texts (and Ctrl+C while the text
// has the focus), and the two small routines that make a painted text copyable or readable by
// screen readers. A menu opens on a secondary click at the pointer, or with Shift+F10 or the
// driver's "context menu" request at the field's lower-left corner, and is shown by the popup
// routine in a window of its own; it is open exactly while its position is kept in the window's UI
// state. UI thread, inside a toolkit window.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/widgets/mirror.h"

namespace winui {

// A field the menu belongs to: its widget id, its rectangle as painted and whether it has the
// keyboard focus and the pointer in this frame.
struct MenuField {
  std::uint32_t id = 0;
  widgets::RectF rect;
  bool focused = false;
  bool hovered = false;
};

// Where the field's menu under `word` ("copy-menu", "edit-menu") opens in this frame, when it is
// asked to: a secondary click, Shift+F10 while focused, or the driver's request.
[[nodiscard]] std::optional<std::pair<float, float>> context_menu_asked(const MenuField& field);
// The popup key of a field's menu: `prefix` ("copy-", "edit-") and the id's four upper-case
// hexadecimal digits of its low 16 bits.
[[nodiscard]] std::string field_menu_name(std::string_view prefix, std::uint32_t id);

// Through the off-screen test mode's guard onto the clipboard (in that mode only the log sees it).
void copy_text(std::string_view text);
// The off-screen test mode (VORQ_OFFSCREEN=1): the clipboard is neither read nor written.
[[nodiscard]] bool offscreen_test_mode();

// The Copy menu of a read-only text, and Ctrl+C while it has the focus: both copy the whole text.
void copy_context_menu(const MenuField& field, std::string_view text);

struct TextResponse {
  std::uint32_t id = 0;
  bool clicked = false;
  bool hovered = false;
};
// A painted text that takes clicks and offers the Copy menu; with `full_text_tooltip` the whole
// text shows while the pointer rests on it. `rect` as painted (window coordinates).
TextResponse copyable_text(const widgets::RectF& rect, std::string_view key, std::string_view text,
                           bool full_text_tooltip);
// A painted text that screen readers (and the driver) read: a text node, hovering only.
TextResponse readable_text(const widgets::RectF& rect, std::string_view key, std::string_view text);

}  // namespace winui
