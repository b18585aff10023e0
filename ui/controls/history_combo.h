#pragma once
// The editable combo box with a history: a one-line edit box with a drop-down arrow at its end
// that opens the list of earlier entries. The dialogs put the pieces together each frame: the edit
// part, the arrow (its click toggles the caller's open flag, as Alt+Down or F4 do while the edit
// part has the focus), Up and Down walking the history while the list is closed, and the list
// while it is open. Rectangles are logical window coordinates (mirrored in the innermost mirror
// span). UI thread, inside a toolkit window.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/controls/edit_core.h"
#include "ui/widgets/mirror.h"

namespace winui {

inline constexpr std::size_t kHistoryRows = 20;
inline constexpr std::size_t kHistoryEntryWhole = 72;  // characters shown whole; a longer entry is cut in the middle

// The list's labels: the first 20 entries, one longer than 72 characters as its first 36, "…"
// and its last 35; every '&' doubled so it shows as it stands. Pure.
[[nodiscard]] std::vector<std::string> history_rows(std::span<const std::string> entries);

// The edit part with the chevron at its end; always enabled, never a password.
EditResponse combo_edit_box(const widgets::RectF& rect, std::string& text);

struct ArrowResponse {
  bool clicked = false;
  bool hovered = false;
};
// The arrow at the end of the box `rect`; `open`: the list is shown. The click that closed the
// list does not open it again.
ArrowResponse combo_arrow_button(const widgets::RectF& rect, std::string_view salt, bool open);

// Up and Down while the edit part has the focus: the entry before or after the current one (the
// first when none is current). (moved, new index).
std::pair<bool, std::size_t> history_keys(const EditResponse& edit, std::size_t count, std::optional<std::size_t> current);

// The drop-down list while `open` is set; a chosen entry comes back as (true, index) and clears
// `open`, as a dismissal does. An empty history shows `placeholder`, which can't be chosen.
std::pair<bool, std::size_t> history_popup(std::string_view history_salt, const widgets::RectF& rect,
                                           std::span<const std::string> entries, std::string_view placeholder, bool& open);

}  // namespace winui
