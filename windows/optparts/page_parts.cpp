/*
 * Places headings, frames, captions and dialog buttons for the Options pages. Positions are in
 * points while font widths come out scaled, so a width is divided by `b.scale` before it is added
 * to a point position, and at_x, at_y and pt convert the other way. Parameters named `english`
 * expect untranslated words, whereas page_wrapped expects text that is already translated. Text
 * painted directly through a font is also recorded with record_text, so tools can find it.
 */
#include "windows/optparts/page_parts.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "texts/ui_language.h"
#include "ui/controls/check_box.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/fonts/font_files.h"
#include "ui/icons/toolbar_pictures.h"
#include "ui/paint/primitives.h"
#include "ui/paint/text_painters.h"
#include "ui/text/style_shapers.h"
#include "ui/text/word_wrap.h"
#include "ui/widgets/node_windows.h"
#include "windows/dialogs/body_parts.h"

namespace options {

void page_header_ending(dialog::BodyContext& b, int icon, std::string_view english_title, float title_right,
                        float rule_x0, float rule_x1) {
  // Turns the right edge into a start position: an English title 150 pt wide ending at 400 starts
  // at 250. page_header keeps that end for translations too. The width is measured in bold because
  // page_header draws bold by default.
  page_header(b, icon, english_title, title_right - text::bold_shaper().width(english_title) / b.scale, rule_x0, rule_x1);
}

void page_header(dialog::BodyContext& b, int icon, std::string_view english_title, float title_x, float rule_x0,
                 float rule_x1, bool bold_title, float icon_top) {
  const paint::RectF square = widgets::mirror_rect({b.at_x(21), b.at_y(icon_top), b.at_x(53), b.at_y(icon_top + 32)});
  icons::paint_tinted_image(b.painter, icons::toggle_icon_image(icon, true), square);
  const std::string_view shown = i18n::tr(english_title);
  text::TextPainter bold(text::bold_shaper());
  text::TextPainter& font = bold_title ? bold : b.text;
  float x = b.at_x(title_x);
  // Keeps the right end where the English title has it: if that is 100 wide and the translation
  // 130, the start moves 30 to the left.
  if (shown != english_title) x += font.width(english_title) - font.width(shown);
  // A theme's larger bold font keeps the title within the rule under it, and a longer title or
  // translation stays clear of the icon before it.
  x = std::min(x, b.at_x(rule_x1 + 2) - font.width(shown));
  x = std::max(x, b.at_x(57));
  // The same two limits as the clamps above, from 57 to 2 pt past the rule's end. A title that
  // fits this room therefore satisfies both clamps at once.
  const float room = b.pt(rule_x1 + 2 - 57);
  if (font.width(shown) <= room) {
    dialogs::record_text(font.paint(b.painter.list, x, b.at_y(69), shown, dialogs::text_colour(), b.right_to_left), shown);
  } else {
    // A title too long for the room beside the icon (Russian's "Имена пользователей и пароли для
    // серверов/сайтов") takes two lines there, between the tabs and the rule, rather than running
    // past the rule's end and the page's edge.
    const std::vector<std::string> lines = text::wrap_text(font.measure(), shown, room);
    std::optional<text::Rect> all;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Counted up from the last line, which stays on 74 just above the rule: two lines have their
      // baselines at 60 and 74.
      const float baseline = 74 - 14 * static_cast<float>(lines.size() - 1 - i);
      const text::Rect r = font.paint(b.painter.list, b.at_x(57), b.at_y(baseline), lines[i], dialogs::text_colour(), b.right_to_left);
      // The lines' boxes are joined, so the title is recorded as a single text and not once per
      // line.
      all = all ? text::Rect{std::min(all->left, r.left), std::min(all->top, r.top), std::max(all->right, r.right),
                             std::max(all->bottom, r.bottom)}
                : r;
    }
    if (all) dialogs::record_text(*all, shown);
  }
  paint::etched_separator(b.painter, b.at_x(rule_x0), b.at_y(78), b.pt(rule_x1 - rule_x0 + 2));
}

void group_frame(dialog::BodyContext& b, float x, float y, float width, float height, std::string_view english_caption) {
  const std::string_view caption = i18n::tr(english_caption);
  const float caption_width = std::ceil(b.text.width(caption) / b.scale);
  // The caption starts at x + 9 and the gap ends 2 pt after it, but at least 9 pt before the
  // frame's right side. With x 16, width 392 and a 120 pt caption, the gap runs from 23 to 147 and
  // could reach 399 at most.
  const float gap_end = std::min(x + width - 9, x + 9 + caption_width + 2);
  paint::frame_with_gap(b.painter, {b.at_x(x), b.at_y(y), b.at_x(x + width), b.at_y(y + height)},
                        std::pair{b.at_x(x + 7), b.at_x(gap_end)});
  dialogs::paint_line(b, x + 9, y + 4, caption);
}

void page_check(dialog::BodyContext& b, float x, float y, bool& value, std::string_view english, bool enabled) {
  (void)winui::check_box(b.text, b.at_x(x), b.at_y(y), value, english, enabled);
}

int ok_cancel_bar(dialog::BodyContext& b, float x, float y, bool ok_enabled) {
  const auto ok = dialogs::dialog_button(b, x, y, 73, "OK",
                                         ok_enabled ? winui::ButtonKind::default_button : winui::ButtonKind::disabled);
  const auto cancel = dialogs::dialog_button(b, x + 81, y, 73, "Cancel", winui::ButtonKind::normal);
  const widgets::FrameInput& in = widgets::current_input();
  // Tested before OK, so cancelling wins if both arrive in one frame, and it still works while OK
  // is disabled.
  if (cancel.clicked || widgets::escape_pressed(in)) return 2;
  // Without this, Enter would confirm a dialog whose OK button is disabled.
  if (!ok_enabled) return 0;
  return ok.clicked || widgets::enter_pressed(in) ? 1 : 0;
}

void page_text(dialog::BodyContext& b, float x, float y, std::string_view english) {
  dialogs::paint_line(b, x, y, i18n::tr(english));
}

void page_text_ending(dialog::BodyContext& b, float right, float y, std::string_view english) {
  const std::string_view shown = i18n::tr(english);
  // Measured on the translated text, so the right end stays fixed in each language.
  dialogs::paint_line(b, right - b.text.width(shown) / b.scale, y, shown);
}

}  // namespace options

namespace options {

std::size_t page_wrapped(dialog::BodyContext& b, float x, float y, float right, float line_height, std::string_view text,
                         palette::Colour colour) {
  const std::size_t lines =
      paint::wrapped_text(b.painter, b.text, b.at_x(x), b.at_y(y), text, colour, b.at_x(right), b.pt(line_height),
                          i18n::catalogue().language_code(i18n::current_language()), b.right_to_left);
  // From the last baseline down 3 pt for descenders: y 380 with two lines of 13 gives 396. No
  // lines count as one, which keeps the unsigned subtraction from wrapping.
  const float bottom = y + line_height * static_cast<float>(std::max<std::size_t>(lines, 1) - 1) + 3;
  dialogs::record_text({b.at_x(x), b.at_y(y - 11), b.at_x(right), b.at_y(bottom)}, text);
  return lines;
}

void name_control(std::uint32_t id, std::string_view name) {
  if (widgets::NodeTable* table = widgets::current_nodes()) {
    // Works only after the control has been drawn, as its node must already be recorded. Without a
    // node table or a matching node the call does nothing.
    if (widgets::Node* node = table->recorded(id)) node->name = std::string(name);
  }
}

}  // namespace options
