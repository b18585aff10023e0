/*
 * Paints one frame of each small message window, in points from the body's corner, and turns that
 * frame's clicks and keys into the answer. A mirror scope over the content width is opened first
 * in each body, so that the text and buttons painted after it flip together in a right-to-left
 * language. Where the text can wrap, the height it needs beyond the window's own is kept under the
 * window id and comes back as `grown` on a later frame, which moves the buttons down.
 */
#include "windows/dialogs/message_bodies.h"

#include "texts/ui_language.h"
#include "ui/controls/button.h"
#include "ui/paint/full_text.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"

namespace dialogs {
namespace {

using winui::ButtonKind;

constexpr float kButtonWidth = 73, kButtonHeight = 21;

winui::ButtonResponse push_button(dialog::BodyContext& b, float x, float y, std::string_view caption, ButtonKind kind) {
  const widgets::RectF r{b.at_x(x), b.at_y(y), b.at_x(x + kButtonWidth), b.at_y(y + kButtonHeight)};
  return winui::button(b.text, r, caption, kind, b.scale);
}

}  // namespace

bool message_box_body(dialog::BodyContext& b, std::string_view message, float width, std::string_view window_id,
                      float grown) {
  widgets::MirrorScope span(b.x, b.at_x(width), b.right_to_left);
  const std::size_t n = paint_wrapped_lines(b, 16, 24, message, width - 16, true);
  // The window's own height holds one line, so a message of 3 lines keeps 13 * 2 = 26 points more.
  // Zero is tested first because n is unsigned and n - 1 would wrap around.
  keep_grown(window_id, n == 0 ? 0 : kLineHeight * static_cast<float>(n - 1));
  const auto ok = push_button(b, (width - kButtonWidth) / 2, 47 + grown, i18n::tr("OK"), ButtonKind::default_button);
  return ok.clicked || widgets::enter_or_escape(widgets::current_input());
}

bool limit_notice_body(dialog::BodyContext& b, const std::array<std::string, 2>& lines) {
  constexpr float kWidth = 420;
  widgets::MirrorScope span(b.x, b.at_x(kWidth), b.right_to_left);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto tip = paint::full_text_id({"notice-line", i == 0 ? "0" : "1"});
    const paint::Label shown = paint::label_with_tip(b.painter, b.text, b.at_x(11),
                                                     b.at_y(21 + kLineHeight * static_cast<float>(i)), lines[i], text_colour(),
                                                     b.at_x(409), tip);
    (void)record_text(shown.rect, lines[i], true);
  }
  const auto ok = push_button(b, 173, 57, i18n::tr("OK"), ButtonKind::default_button);
  return ok.clicked || widgets::enter_or_escape(widgets::current_input());
}

Answer yes_no_body(dialog::BodyContext& b, std::string_view question, std::string_view window_id, float grown,
                   Answer default_answer) {
  constexpr float kWidth = 400;
  widgets::MirrorScope span(b.x, b.at_x(kWidth), b.right_to_left);
  const std::size_t n = paint_wrapped_lines(b, 11, 22, question, 389, true);
  // Three lines fit before the window has to grow: 5 lines keep 13 * 2 = 26 points, 3 or fewer
  // keep 0.
  keep_grown(window_id, n > 3 ? kLineHeight * static_cast<float>(n - 3) : 0);
  const bool yes_default = default_answer == Answer::yes;
  const auto kind = [](bool is_default) { return is_default ? ButtonKind::default_button : ButtonKind::normal; };
  const auto yes = push_button(b, 234, 64 + grown, i18n::tr("Yes"), kind(yes_default));
  const auto no = push_button(b, 316, 64 + grown, i18n::tr("No"), kind(!yes_default));
  const widgets::FrameInput& in = widgets::current_input();
  // No and Escape are tested before Yes and Enter, so a frame that holds both answers No, even
  // where Yes is the default.
  if (no.clicked || widgets::escape_pressed(in)) return Answer::no;
  if (yes.clicked) return Answer::yes;
  if (widgets::enter_pressed(in)) return yes_default ? Answer::yes : Answer::no;
  return Answer::none;
}

}  // namespace dialogs
