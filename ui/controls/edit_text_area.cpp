/*
 * Runs one frame of a one-line editor: keys first, then the pointer, then scrolling and painting.
 * Keys can change the text, so the line is laid out after them, and the pointer, the scroll and
 * the selection all read that one layout. Offsets in the text and positions on the line are
 * matched by index, which lets a password box paint bullets while the editor state keeps offsets
 * into the real text.
 */
#include "ui/controls/edit_text_area.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/edit_keys.h"
#include "ui/controls/edit_line_layout.h"
#include "ui/controls/edit_line_paint.h"
#include "ui/controls/text_bounds.h"
#include "ui/text/style_shapers.h"
#include "ui/text/text_painter.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/frame_input.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace winui {
namespace {

constexpr std::string_view kBullet = "\u25CF";

// A password box shows one bullet per character; its caret positions match the text's one to one.
std::string shown_text(const std::string& text, bool password) {
  if (!password) return text;
  std::string out;
  // The bounds count both ends of the text, so three characters have four bounds and give three
  // bullets.
  const std::size_t n = grapheme_bounds(text).size() - 1;
  for (std::size_t i = 0; i < n; ++i) out += kBullet;
  return out;
}

}  // namespace

TextAreaResult edit_text_area(const paint::Painter& p, EditorState& state, std::string& text, palette::Colour colour,
                              bool enabled, const TextAreaSetup& s) {
  TextAreaResult out;
  state.set_password(s.password);
  state.fit(text);
  const fonts::TextShaper& shaper =
      text::shaper(fonts::Family::tahoma, theme::current_theme().sizes[theme::Size::font_dialog]);
  // Press and drag come as painted x values, so they are measured against the mirrored area.
  const widgets::RectF area = widgets::mirror_rect(s.area);
  const float view = area.max_x - area.min_x;

  if (enabled && s.focused) {
    EditKeyOptions keys;
    keys.right_to_left = s.right_to_left;
    keys.copy_out = s.copy_out;
    keys.ask_paste = s.ask_paste;
    out.changed = apply_edit_keys(widgets::current_input(), state, text, keys).changed;
  }

  std::string shown = shown_text(text, s.password);
  LineCarets line = line_carets(shaper, shown, s.right_to_left);
  // Index i means the same caret position in both lists, though the bytes differ: a bullet takes
  // three bytes, so after two one-byte characters the caret is at byte 2 of the text and byte 6 of
  // the shown line.
  const std::vector<std::size_t> text_bounds = s.password ? grapheme_bounds(text) : line.bounds;
  const auto index_of = [&](std::size_t at) {
    // Finds the last bound at or before the offset: with bounds 0, 1 and 3, offset 2 gives index
    // 1.
    const auto it = std::upper_bound(text_bounds.begin(), text_bounds.end(), at);
    return it == text_bounds.begin() ? 0 : static_cast<std::size_t>(std::prev(it) - text_bounds.begin());
  };
  const auto origin = [&] {
    // A line that fits ignores the scroll. Aligned right, it ends one pixel before the edge, which
    // leaves room for a thin caret there.
    if (line.width <= view) return s.alignment == 2 ? area.max_x - line.width - 1 : area.min_x;
    return area.min_x - state.scroll;
  };

  if (enabled && (s.press_x || s.drag_x)) {
    // The scroll is updated only further down, so the point is matched against the line as it was
    // last scrolled.
    const float x = (s.press_x ? *s.press_x : *s.drag_x) - origin();
    const std::size_t at = text_bounds[std::min(nearest_caret(line, x), text_bounds.size() - 1)];
    if (s.press_x && s.double_click && !s.password) {
      const auto [from, to] = word_around(text, at);
      state.set_selection(text, from, to);
    } else {
      // A held drag extends from the anchor its press set, as a press with Shift does from the
      // existing anchor.
      state.place_caret(text, at, s.extend || (!s.press_x && s.drag_x));
    }
  }

  const std::size_t caret_i = std::min(index_of(state.caret()), line.x.size() - 1);
  const float caret_x = line.x[caret_i];
  // Without the focus a line that is too long keeps its scroll, and one that fits goes back to 0.
  if (s.focused)
    state.scroll = scroll_to_caret(state.scroll, caret_x, view, line.width);
  else if (line.width <= view)
    state.scroll = 0;

  const float zoom = window::zoom_factor();
  EditLinePaint paint;
  paint.area = area;
  paint.origin_x = origin();
  const fonts::LineLayout block = shaper.line(shown, s.right_to_left);
  // The text sits at the top of its area with its baseline where a caption on the box's line has it.
  paint.top = std::round(area.min_y + 10 * zoom + 1 - block.baseline);
  paint.caret_top = area.min_y;
  paint.caret_bottom = area.max_y;
  paint.shown = shown;
  paint.right_to_left = s.right_to_left;
  paint.colour = colour;
  if (s.focused && state.has_selection()) {
    const auto [from, to] = state.selection();
    paint.selection = selection_spans(line, line.bounds[index_of(from)], line.bounds[index_of(to)]);
  }
  // The caret shows only while the box's window has the keyboard: a box keeps its focus in a window
  // behind another, but typing goes to the other.
  if (s.focused && enabled && window::drawn_window_has_keyboard()) paint.caret_x = caret_x;
  text::TextPainter tp(shaper);
  paint_edit_line(p, tp, paint);
  return out;
}

}  // namespace winui
