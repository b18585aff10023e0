/*
 * Maps a body's coordinates in points to window coordinates through its BodyContext, then hands
 * the result to the shared button and label code.
 */
#include "ui/dialog/body_helpers.h"

#include "ui/controls/context_menus.h"
#include "ui/paint/full_text.h"
#include "ui/theme/current_theme.h"

namespace dialog {

widgets::RectF rect_at(const BodyContext& b, float left, float top, float right, float bottom) {
  return {b.at_x(left), b.at_y(top), b.at_x(right), b.at_y(bottom)};
}

winui::ButtonResponse push(BodyContext& b, float left, float top, float width, std::string_view english,
                           winui::ButtonKind kind) {
  // The 21 is added while still in points, so the height follows the zoom like the other edges.
  return winui::button_translated(b.text, rect_at(b, left, top, left + width, top + 21), english, kind, b.scale);
}

void text_line(BodyContext& b, float x, float y, std::string_view text, theme::Role role, float right,
               std::string_view key) {
  // The rectangle the label returns also places the readable node, which gets the whole `text`,
  // however much of it was drawn.
  const paint::Label l = paint::label_with_tip(b.painter, b.text, b.at_x(x), b.at_y(y), text,
                                               theme::current_palette()[role], b.at_x(right),
                                               paint::full_text_id({key}));
  (void)winui::readable_text({l.rect.left, l.rect.top, l.rect.right, l.rect.bottom}, key, text);
}

}  // namespace dialog
