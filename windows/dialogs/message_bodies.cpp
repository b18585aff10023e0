#include "windows/dialogs/message_bodies.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/texts/ui_language.h"
#include "ui/paint/full_text.h"
#include "ui/text/word_wrap.h"
#include "ui/theme/current_theme.h"
#include "ui/controls/button.h"
#include "ui/widgets/dialog_state.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_shell.h"

namespace dialogs {
namespace {

using theme::Role;
using winui::ButtonKind;

constexpr float kButtonWidth = 73, kButtonHeight = 21;

palette::Colour ink() { return theme::current_palette()[Role::text]; }

std::string_view language_code() { return i18n::catalogue().language_code(i18n::current_language()); }

// The lines of a wrapped text painted at (x, y), right edge `right`, in the dialog's points, each in
// the UI language's direction.
std::size_t paint_wrapped(dialog::BodyContext& b, float x, float y, std::string_view text, float right) {
  if (text.empty()) return 0;
  const std::string joined = text::join_paragraph_lines(text, language_code());
  const std::vector<std::string> lines = text::wrap_text(b.text.measure(), joined, std::max(1.0f, b.pt(right - x)));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    b.text.paint(b.painter.list, b.at_x(x), b.at_y(y + kLineHeight * static_cast<float>(i)), lines[i], ink(),
                 b.right_to_left);
  }
  return lines.size();
}

// Keeps the height the text needs; a change asks for another frame at once, in which the window
// takes it.
void keep_grown_height(std::string_view window_id, float needed) {
  const auto kept = ::dialogs::grown_height(window_id);
  if (kept && *kept == needed) return;
  ::dialogs::set_grown_height(window_id, needed);
  window::repaint_after(std::chrono::milliseconds(0));
}

winui::ButtonResponse push_button(dialog::BodyContext& b, float x, float y, std::string_view caption, ButtonKind kind) {
  const widgets::RectF r{b.at_x(x), b.at_y(y), b.at_x(x + kButtonWidth), b.at_y(y + kButtonHeight)};
  return winui::button(b.text, r, caption, kind, b.scale);
}

}  // namespace

bool message_box_body(dialog::BodyContext& b, std::string_view message, float width, std::string_view window_id,
                      float grown) {
  widgets::MirrorScope span(b.x, b.at_x(width), b.right_to_left);
  const std::size_t n = paint_wrapped(b, 16, 24, message, width - 16);
  keep_grown_height(window_id, n == 0 ? 0 : kLineHeight * static_cast<float>(n - 1));
  const auto ok = push_button(b, (width - kButtonWidth) / 2, 47 + grown, i18n::tr("OK"), ButtonKind::default_button);
  return ok.clicked || widgets::enter_or_escape(widgets::current_input());
}

bool limit_notice_body(dialog::BodyContext& b, const std::array<std::string, 2>& lines) {
  constexpr float kWidth = 420;
  widgets::MirrorScope span(b.x, b.at_x(kWidth), b.right_to_left);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto tip = paint::full_text_id({"notice-line", i == 0 ? "0" : "1"});
    paint::label_with_tip(b.painter, b.text, b.at_x(11), b.at_y(21 + kLineHeight * static_cast<float>(i)), lines[i],
                          ink(), b.at_x(409), tip);
  }
  const auto ok = push_button(b, 173, 57, i18n::tr("OK"), ButtonKind::default_button);
  return ok.clicked || widgets::enter_or_escape(widgets::current_input());
}

Answer yes_no_body(dialog::BodyContext& b, std::string_view question, std::string_view window_id, float grown) {
  constexpr float kWidth = 400;
  widgets::MirrorScope span(b.x, b.at_x(kWidth), b.right_to_left);
  const std::size_t n = paint_wrapped(b, 11, 22, question, 389);
  keep_grown_height(window_id, n > 3 ? kLineHeight * static_cast<float>(n - 3) : 0);
  const auto yes = push_button(b, 234, 64 + grown, i18n::tr("Yes"), ButtonKind::default_button);
  const auto no = push_button(b, 316, 64 + grown, i18n::tr("No"), ButtonKind::normal);
  const widgets::FrameInput& in = widgets::current_input();
  if (no.clicked || widgets::escape_pressed(in)) return Answer::no;
  if (yes.clicked || widgets::enter_pressed(in)) return Answer::yes;
  return Answer::none;
}

}  // namespace dialogs
