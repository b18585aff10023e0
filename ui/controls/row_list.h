#pragma once
// A scrolling list of fixed-height rows whose contents the caller paints: the framed list
// background, the selected row's fill (inactive while the list has no keyboard), the wheel and a
// vertical scroll bar when the rows do not fit, Up, Down, Home, End, Page Up and Page Down while
// the list has the keyboard, a node per row (role list option) and the report of what happened in
// the frame. The caller keeps the state between frames. UI thread, inside a dialog's frame.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/controls/row_list_state.h"
#include "ui/paint/primitives.h"

namespace winui {

// Each entry holds the row it happened on in this frame, else nothing.
struct RowListResponse {
  std::optional<std::size_t> selection{};     // selected by a click, a node's press or a key
  std::optional<std::size_t> double_click{};
  std::optional<std::size_t> enter{};         // Enter while the list has the keyboard
  std::optional<std::size_t> space{};
  std::optional<std::size_t> del{};
  std::optional<std::size_t> context{};       // a secondary click
  float context_x = 0, context_y = 0;         // the pointer there
  bool focused = false;
};

// Window units, before mirroring (the list mirrors its own rectangles).
struct RowListSpec {
  std::string_view id;
  float left = 0, top = 0, right = 0, bottom = 0;
  float row_height = 17;
  std::size_t rows = 0;
  // The list is one tab stop of the window, named by the state's caption; else it is outside the
  // window's focus order and has the keyboard from a press on a row until a press outside it.
  bool tab_stop = true;
  // Window units per point of the frame, its inset and the scroll bar; 0: the painter's pixels per point.
  float scale = 0;
};

// What a row painter is given: the row, its top and the list's usable right edge (left of the
// scroll bar when one shows), both in window units before mirroring, and the row's text colour.
struct RowPaint {
  std::size_t row = 0;
  float top = 0;
  float left = 0, right = 0;
  palette::Colour ink{};
  bool selected = false, focused = false;  // focused: the selected row of the list with the keyboard
};

// `row_name(row)`: the row's accessible name. `paint` draws one visible row after its fill.
// `row_value(row)`, when given: the row's value and shown text for tools (a table row's cells),
// else both are its name.
RowListResponse row_list(const paint::Painter& p, RowListState& state, const RowListSpec& spec,
                         const std::function<std::string(std::size_t)>& row_name,
                         const std::function<void(const RowPaint&)>& paint,
                         const std::function<std::string(std::size_t)>& row_value = {});

// While the list has the keyboard: the letters typed in this frame select the first row whose
// text (from `text_at`) begins with them, as type-to-find does elsewhere. True when a row was found.
bool row_list_find(RowListState& state, std::string_view id, std::size_t rows, bool focused,
                   const std::function<std::string(std::size_t)>& text_at);

}  // namespace winui
