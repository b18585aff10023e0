#pragma once
// A one-line text the user can read, focus and copy but not edit (a saved file's path, a checked
// file): the read-only field frame, the text cut with "..." and its whole text as a tooltip, the
// field's focus mark, the Copy menu and Ctrl+C. Its node is a text node whose name and value are
// the whole text. `rect` in window coordinates, logical (mirrored in the innermost mirror span).
// UI thread, inside a toolkit window.
#include <cstdint>
#include <string_view>

#include "ui/text/text_painter.h"
#include "ui/widgets/mirror.h"

namespace winui {

struct FieldResponse {
  std::uint32_t id = 0;
  bool clicked = false;
  bool hovered = false;
  bool focused = false;
  bool cut = false;  // the text was cut to fit
};

// `ltr_content`: a path or an address, kept in its left-to-right order in a right-to-left UI.
FieldResponse readonly_field(text::TextPainter& tp, const widgets::RectF& rect, std::string_view text, bool ltr_content,
                             std::string_view salt, float scale);

// What a right-to-left UI shows of a left-to-right text: the text between LEFT-TO-RIGHT ISOLATE
// and POP DIRECTIONAL ISOLATE.
[[nodiscard]] std::string isolate_left_to_right(std::string_view text);

}  // namespace winui
