#pragma once
// The plain row lists of the feeds window, in the dialog body's points: the program's row list
// (ui/controls/row_list.h), one tab stop of the window named by its caption, each row's node named
// by its text. A focused list without a selected row shows the focus mark on its inside. The
// caller paints each row's contents. UI thread, inside a frame.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog/dialog_runner.h"

namespace feedsdlg {

struct RowList {
  std::string_view id;  // tells the list's rows and focus apart
  float left = 0, top = 0, right = 0, bottom = 0;  // points from the body's origin
  float row_height = 20;
  std::vector<std::string> names;  // each row's accessible text
  std::string caption;             // the list's accessible name, translated
  bool tab_stop = true;            // else it has the keyboard from a press on a row until a press outside it
};

struct RowListResult {
  std::optional<std::size_t> clicked{};  // selected by a click, a press or a key in this frame
  bool activated = false;                // double click, or Enter while it has the keyboard
  bool delete_key = false;               // Delete while it has the keyboard
  bool space = false;                    // Space on the selected row while it has the keyboard
};

// `paint(row, band)`: the row's contents in its band (points from the body's origin: left, top,
// right, bottom), after the selection's fill. `selected` is kept in range here.
RowListResult row_list(dialog::BodyContext& b, const RowList& list, std::optional<std::size_t>& selected,
                       std::size_t& first,
                       const std::function<void(std::size_t row, float left, float top, float right, bool selected)>& paint);

}  // namespace feedsdlg
