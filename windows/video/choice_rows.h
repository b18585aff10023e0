#pragma once
// The lists of the video window: the formats of one video and the entries of a playlist. A framed
// list of 17-point rows with an optional check box at the start of each, its text and a text at the
// end (a size, a duration), the selected row highlighted, a scroll bar when the rows do not all
// fit. A click or a press asked of a row's node selects it (the press also flips its check
// mark); Up, Down, Home and End move the selection while the pointer last chose this list, and
// letters typed then select the next row whose find text begins with them; a double click or
// Space reports the row to toggle. UI thread, inside the dialog's frame; logical coordinates in a
// mirror span.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog/dialog_runner.h"

namespace videodlg {

struct ChoiceRow {
  std::string text{};
  std::string end_text{};
  std::string find_text{};        // what typed letters are matched against
  std::string icon{};             // the file name whose type picks the row's icon; empty: none
  std::optional<bool> checked{};  // none: no check box
  bool dimmed = false;
};

struct ChoiceRowsEvents {
  std::optional<std::size_t> selected{};  // a row newly chosen this frame
  std::optional<std::size_t> toggled{};   // a row whose check mark is to flip
};

// `key` names the list in its window; `name` is its accessible name (translated).
ChoiceRowsEvents choice_rows(dialog::BodyContext& b, std::string_view key, std::string_view name, float left, float top,
                             float right, float bottom, const std::vector<ChoiceRow>& rows,
                             std::optional<std::size_t> selected);

}  // namespace videodlg
