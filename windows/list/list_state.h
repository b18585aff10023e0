#pragma once
// What the download list keeps between frames: its live column layout (taken from and written
// back to the App's stored layout), the scroll positions, the column drag, the open filter popup
// and menus, the type-to-find buffer and the rubber band, and the rows it shows. UI thread.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/list/row_texts.h"
#include "app/list/selection_ops.h"
#include "store/list_records.h"
#include "windows/list/column_layout.h"
#include "windows/list/column_spans.h"
#include "windows/list/shown_rows.h"
#include "windows/list/text_widths.h"
#include "windows/list/type_to_find.h"

namespace list {

struct ColumnDrag {
  enum class Kind : std::uint8_t { none, resize, press, move };
  Kind kind = Kind::none;
  std::size_t column = 0;
  float start_width = 0;  // resize
  float press_x = 0;      // resize, press: the pointer at the press (unmirrored points)
  float grab = 0;         // move: press x less the column's left edge
};

struct FilterPopup {
  std::size_t column = 0;
  float x = 0, y = 0;  // its top-left corner, unmirrored points
};

// An open context menu of the list: a row's, the header's column menu, or the list's own where no
// row was hit.
struct OpenMenu {
  enum class Kind : std::uint8_t { row, header, space };
  Kind kind = Kind::row;
  std::uint64_t id = 0;  // the row's download
  float x = 0, y = 0;    // window units, as painted
  std::string key;
};

// What the nodes of a row given a node but not painted say (made from its kept texts).
struct NodeTexts {
  std::vector<std::string> readings;  // of its cells, one per shown column in display order
  std::string value;                  // the row's
  std::vector<std::string> cells;     // the cells' texts as shown, cut to their columns
};

// What those depend on beside the texts: the columns as laid out, the view's edges and the font.
struct NodeCellsSeen {
  std::vector<ColumnSpan> spans;
  float left = 0, view_right = 0, zoom = 0;
  const void* painter = nullptr;
  bool right_to_left = false;
  bool operator==(const NodeCellsSeen&) const = default;
};

struct ListState {
  ListView view = default_columns();
  std::optional<store::Layout> taken{};  // the App's layout the view was last made from or written to
  bool layout_taken = false;
  std::optional<std::size_t> scroll_to{};
  std::optional<FilterPopup> filter_popup{};
  float popup_scroll_x = 0;
  FindBuffer find{};
  ColumnDrag drag{};
  float band_x = 0, band_y = 0;  // rubber band start: content x (x plus the scroll), y from the first row
  std::uint8_t band_mode = 2;    // 0 replace, 1 add, 2 none
  // Where the primary button went down on an already selected row (points) and that row: moved
  // far enough with the button held, the selection's finished files are dragged out of the window;
  // released first, the click selects the row alone.
  struct FilesPress {
    float x = 0, y = 0;
    std::size_t row = 0;
  };
  std::optional<FilesPress> files_press{};
  float scroll_y = 0;
  bool focused = true;
  bool keys_blocked = false;
  // The categories tree held the keyboard at the last frame (Tab moved it there).
  bool tree_had_keys = false;
  app::DragBase drag_base{};
  // The selection, cursor and pivot as they were when last held against the shown rows, and
  // whether the shown downloads changed since while a rubber band kept its base.
  std::vector<std::uint64_t> kept{};
  bool kept_unsure = false;
  std::optional<std::uint64_t> kept_cursor{}, kept_pivot{};
  std::optional<OpenMenu> menu{};
  std::uint64_t menu_serial = 0;
  ShownRows rows{};
  TextWidths widths{};
  // The texts of rows given nodes but not painted, made again once a second or when the rows
  // change (the painted rows' texts are made every frame).
  std::unordered_map<std::uint64_t, app::RowTexts> node_texts{};
  double node_texts_time = -1;
  // What those rows' nodes say, made again with their texts or when the columns move.
  std::unordered_map<std::uint64_t, NodeTexts> node_cells{};
  NodeCellsSeen node_cells_seen{};
};

// The list takes the keyboard, from the categories tree as well (a click, Ctrl+A, a node's press).
void take_keyboard(ListState& st);

}  // namespace list
