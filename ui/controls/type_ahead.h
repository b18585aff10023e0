#pragma once
// Type-to-find in lists: the letters typed within a second of each other make one search text; a
// row (or a combo box's item) whose text begins with it, compared in lower case, is selected. One
// letter typed again and again walks through the rows that begin with it. The search text lives in
// the window's UI state and starts afresh after a pause of more than a second.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/widgets/ui_state.h"

namespace winui {

inline constexpr double kTypeAheadPause = 1.0;  // seconds

struct TypeAheadRecord {
  std::string text;  // lower case
  double at = 0;     // seconds of the input clock
  bool operator==(const TypeAheadRecord&) const = default;
};

struct TypeAheadSearch {
  std::string text;    // what a row must begin with
  bool from_next = false;  // one letter pressed repeatedly: the search starts after the current row
  bool operator==(const TypeAheadSearch&) const = default;
};

// The typed text without control characters (below 32, and 127 to 159).
[[nodiscard]] std::string without_control_characters(std::string_view typed);
// Lower case as the UI language's text rules have it (any thread).
[[nodiscard]] std::string lower_case(std::string_view text);

// Whether `typed` at `now` goes into the search: text with a letter always; spaces alone only
// while a search is under way, so that "audio only f" reaches past the space, and a space on its
// own (which ticks or presses things in lists) starts none. Pure.
[[nodiscard]] bool type_ahead_takes(const std::optional<TypeAheadRecord>& record, std::string_view typed, double now);

// Adds `typed` (not empty) to the record at `now` and gives the search it makes. Pure.
[[nodiscard]] TypeAheadSearch extend_type_ahead(std::optional<TypeAheadRecord>& record, std::string_view typed, double now);

// The first of `count` positions from `current` (or the one after it), wrapping round once, whose
// text in lower case begins with the search; `text_at` gives a position's text. Pure.
[[nodiscard]] std::optional<std::size_t> find_by_prefix(std::size_t count,
                                                        const std::function<std::string(std::size_t)>& text_at,
                                                        std::optional<std::size_t> current,
                                                        const TypeAheadSearch& search);

// A list's selection as type-ahead changes it.
struct RowSelection {
  bool has_selection = false;
  std::uint64_t selected = 0;   // a display position
  bool scroll_into_view = false;
};
// One frame of a row list's type-ahead: the text typed in this frame (none while Ctrl or Alt is
// held) searched over the rows' display texts in display order (`order`: display position to row
// index). True when a row was found and selected. UI thread, inside the list's frame.
bool row_list_type_ahead(RowSelection& selection, std::string_view list_salt, std::span<const std::string> rows,
                         std::span<const std::size_t> order);

}  // namespace winui
