#pragma once
// One popup menu or drop-down list for one frame of the window that opened it. The owner calls it
// in every frame while its popup is open, always under the same key; each call hands the keys of
// the frame to the popup (arrows, Home, End, Enter, Space, access keys, Escape), keeps the level's
// window in place and in step with the rows, and answers whether the popup stays open, which row
// was chosen, or that it was dismissed (Escape, a pointer press in the owner's window, both
// windows without the focus for 0.4 s, the owner's window hidden or minimised, its window closed
// by the window manager or another program). A dismissing press is kept under ("popup-dismissed-at",
// viewport id) so that it does not open the popup again. A submenu row of the first level opens
// its rows as a second level (the pointer coming onto it, Right, Enter or its access key) beside
// it; Left or Escape close it again, and so does the pointer resting 0.35 s on a command row of the
// first level. A menu of the main window answers Left and Right at its first level with a step to
// the neighbouring menu. A popup the owner stops calling for a frame closes, and counts as opened
// anew when called again. UI thread, inside the owner's frame.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "ui/menu/menu_row.h"
#include "ui/menu/menu_window.h"
#include "ui/widgets/ui_state.h"

namespace chrome {

struct PopupOutcome {
  enum class Kind : std::uint8_t { open, picked, dismissed, step };
  Kind kind = Kind::open;
  std::size_t row = 0;        // the chosen row of the first level
  std::uint64_t value = 0;    // its value, or its submenu row's
  std::optional<std::size_t> sub_row{};  // the chosen row of its submenu
  int step = 0;               // -1 or +1: the neighbouring menu is asked for
  // Dismissed by Escape or because the owner window was hidden: no press on the opener decides.
  bool for_good = false;
  [[nodiscard]] bool open() const { return kind == Kind::open; }
  [[nodiscard]] bool picked() const { return kind == Kind::picked; }
  [[nodiscard]] bool dismissed() const { return kind == Kind::dismissed; }
  [[nodiscard]] bool stepped() const { return kind == Kind::step; }
};

// (x, y): where the popup opens, in the owner window's coordinates (a context menu at the pointer,
// a drop-down list at its box's bottom-left corner, bottom-right in a right-to-left UI, which
// opens leftwards from it).
PopupOutcome popup_frame(PopupMode mode, std::string_view key, float x, float y, std::span<const MenuRow> rows);
// Context menus (the Edit and Copy menus).
inline PopupOutcome context_popup_menu(std::string_view key, float x, float y, std::span<const MenuRow> rows) {
  return popup_frame(PopupMode::context, key, x, y, rows);
}
// The main window's menus: the menu bar's and its context menus.
inline PopupOutcome main_popup_menu(std::string_view key, float x, float y, std::span<const MenuRow> rows) {
  return popup_frame(PopupMode::main, key, x, y, rows);
}
// Drop-down lists (combo boxes and history lists).
inline PopupOutcome combo_popup_menu(std::string_view key, float x, float y, std::span<const MenuRow> rows) {
  return popup_frame(PopupMode::list, key, x, y, rows);
}

// The popup's own id in the owner's UI state, from which its keyboard record's id derives.
[[nodiscard]] widgets::WidgetId popup_id(std::string_view key);
// An opener that opens its popup from the keyboard highlights a row first: the given one, or the
// first that is not a separator.
void open_popup_at_row(std::string_view key, std::uint32_t row);
void open_popup_at_first_row(std::string_view key);
// Opens the popup (when its opener next shows it under `key`) with the submenu of first-level row
// `row` open and its first row highlighted, the keyboard cues on; again for the same key with
// another row replaces both.
void open_popup_submenu(std::string_view key, std::uint32_t row);

// Closes the popup of `key` at once (its opener shows another one instead, or none).
void close_popup(std::string_view key);

// Whether a popup of the current window stayed open in this frame so far: the window's own keys
// wait while one is open.
[[nodiscard]] bool popup_open_this_frame();

// The point where the last dismissing press went in the current window, and forgetting it.
[[nodiscard]] std::optional<std::pair<float, float>> dismissed_at();
void forget_dismissed_at();

}  // namespace chrome
