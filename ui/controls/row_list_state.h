#pragma once
// What a scrolling row list (row_list.h) keeps between frames, in its caller's own state: plain
// values only, so that state records outside the UI can hold it.
#include <cstddef>
#include <optional>
#include <string>

namespace winui {

struct RowListState {
  std::optional<std::size_t> selected;
  std::string caption;   // the list's accessible name, translated
  std::size_t first = 0;   // the first visible row
  float wheel = 0;         // the wheel's turn not yet a whole row
  bool scroll_to_selected = false;
};

}  // namespace winui
