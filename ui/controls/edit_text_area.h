#pragma once
// The one-line editor inside an edit box's text area: a press on the text places the caret (Shift
// extends the selection, a double click selects the word) and a drag selects; while the box has
// the keyboard focus its keys and typed text edit the caller's text; the line is shaped, scrolled
// to keep the caret in view and painted with its caret in the box's text colour. A disabled area
// is painted only and takes no input. UI thread, inside a toolkit window.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/controls/editor_state.h"
#include "ui/paint/primitives.h"

namespace winui {

struct TextAreaSetup {
  widgets::RectF area;  // logical, window pixels
  bool password = false;
  std::uint8_t alignment = 0;    // 0 left, 2 right (as painted)
  bool right_to_left = false;    // the UI's direction: the line's paragraph direction
  bool focused = false;          // the box holds the keyboard focus in this frame
  std::optional<float> press_x;  // a press on the text in this frame, at this painted x
  bool double_click = false;
  bool extend = false;          // Shift was held with the press
  std::optional<float> drag_x;  // the pointer while a press that began on the text is held
  std::function<void(std::string_view)> copy_out;
};

struct TextAreaResult {
  bool changed = false;
};

TextAreaResult edit_text_area(const paint::Painter& p, EditorState& state, std::string& text, palette::Colour colour,
                              bool enabled, const TextAreaSetup& setup);

}  // namespace winui
