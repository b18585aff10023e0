#pragma once
// Whole numbers typed into number boxes and spin boxes: digits only, no more of them than the
// largest value has, Up and Down (and Page Up and Page Down by 10) step the value, an error frame
// while the text is no number in [min, max], and a clean number put back when the box loses the
// focus. A spin box adds up-down buttons 18 pt wide at its end. The caller keeps the number as text
// of ASCII digits; the box shows it in the UI language's digits and reads back digits typed or
// pasted in any system ("١٢" and "12" are the same number).
// Callers pass min <= max. Rectangles are logical window pixels. UI thread, inside a toolkit window.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "ui/controls/edit_core.h"

namespace winui {

// The digits-only core on `rect` (the caller paints the frame).
EditResponse digits_edit(const widgets::RectF& rect, std::string& text, std::int64_t min, std::int64_t max,
                         bool enabled);
EditResponse number_box(const widgets::RectF& rect, std::string& text, std::int64_t min, std::int64_t max,
                        bool enabled);
// A framed box of digits with no bounds and no error frame (an empty text stays empty): the digits
// shown and read back as in a number box, no more of them than `most` has, the text at the reading
// start, or at the left in every language with `at_left` (a port number).
EditResponse digits_box(const widgets::RectF& rect, std::string& text, bool enabled,
                        std::int64_t most = std::numeric_limits<std::int64_t>::max(), bool at_left = false);
// A framed box of a decimal number ("2.00"), like a digits box: the caller keeps ASCII digits with
// "." (a "," typed in English stays), the box shows them in the UI language's digits and decimal
// mark ("2,00", "٢٫٠٠") and reads back a mark or digits typed in any system; at most `longest`
// characters.
EditResponse decimal_box(const widgets::RectF& rect, std::string& text, bool enabled, std::size_t longest);
// `salt` names the box's buttons in its window ("files-at-once", "opt-remote-port").
EditResponse spin_box(const widgets::RectF& rect, std::string& text, std::int64_t min, std::int64_t max, bool enabled,
                      std::string_view salt);
// Free text with up-down buttons: the step pressed in this frame (-1, 0, +1) is the caller's to apply.
std::pair<EditResponse, int> text_spin_box(const widgets::RectF& rect, bool enabled, std::string_view salt,
                                           std::string& text);

}  // namespace winui
