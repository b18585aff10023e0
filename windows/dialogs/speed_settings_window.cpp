/*
 * Shows the speed limiter's settings and lets its controls write straight into a pending copy held
 * in the app's slots. That optional copy is also the sign that the window is open:
 * run_speed_settings_window returns at once when it is empty. While speed_body gives no answer the
 * edits stay in the slot from frame to frame. An answer empties the slot, and only OK passes the
 * values on to be applied.
 */
#include "windows/dialogs/speed_settings_window.h"
#include "app/slots/window_slots.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "app/limits/speed_settings.h"
#include "core/ascii.h"
#include "texts/ui_language.h"
#include "ui/controls/number_box.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/dialog_state.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"

namespace dialogs {
namespace {

constexpr std::string_view kSpeedId = "speed-settings";
constexpr float kSpeedWidth = 453;
// The upper bound of both number boxes, in KBytes/sec; the lower one is 1, so neither box offers 0
// as a limit.
constexpr std::int64_t kLargestSpeed = 9'999'999;

// The first line: the sentence around its number box, the box where "{kb}" stands.
void per_file_line(dialog::BodyContext& b, app::SpeedSettings& s) {
  const std::string sentence(i18n::tr("Maximum download speed for one file {kb} KBytes/sec"));
  // A translation may put the box anywhere in its sentence. If it has no "{kb}", the whole
  // sentence goes before the box and nothing after it.
  const std::size_t at = sentence.find("{kb}");
  const std::string before = sentence.substr(0, at == std::string::npos ? sentence.size() : at);
  const std::string after = at == std::string::npos ? std::string() : sentence.substr(at + 4);
  // The spaces around the mark are trimmed because the layout adds its own gaps of 6 points: 180
  // points of text put the box at 197 to 247 and the rest at 253.
  const float before_width = b.text.measure().width(ascii::trim(before)) / b.scale;
  const float box_left = std::max(11.0f, 11 + before_width + 6);
  paint_line(b, 11, 21, ascii::trim(before));
  (void)winui::number_box({b.at_x(box_left), b.at_y(7), b.at_x(box_left + 50), b.at_y(30)}, s.per_file_text, 1, kLargestSpeed,
                          true);
  paint_line(b, box_left + 50 + 6, 21, ascii::trim(after));
}

// True is OK, false is Cancel, and an empty result means the window stays open. `grown` is the
// extra height this frame's window was made with, so the controls below the note move down by
// exactly that much.
std::optional<bool> speed_body(dialog::BodyContext& b, app::SpeedSettings& s, float grown) {
  widgets::MirrorScope span(b.x, b.at_x(kSpeedWidth), b.right_to_left);
  const auto& colours = theme::current_palette();
  per_file_line(b, s);
  const std::size_t lines = paint_wrapped_lines(
      b, 11, 47,
      i18n::tr("Note: Internet servers may break connection when the speed is too limited! Thus it's not\n"
               "recommended to use Speed Limiter to download from servers that do not support\n"
               "\"resume\" feature."),
      449);
  // The plain layout has room for three lines of the note. Five lines keep 2 × 13 = 26 points for
  // the next pass; three or fewer keep 0, which lets a grown window shrink again after a change of
  // language.
  keep_grown(kSpeedId, lines > 3 ? 13 * static_cast<float>(lines - 3) : 0);
  (void)dialog_check(b, 11, 86 + grown, s.on_startup, "Always turn on Speed Limiter on Zaro Download startup");
  paint::etched_separator(b.painter, b.at_x(11), b.at_y(108 + grown), b.pt(431));
  // The box stands after the check box's whole caption (the box's 16 points, the caption, the 5
  // points a caption ends before its bound), at 196 points at the least.
  const float caption = b.text.width(i18n::tr("Limit all downloads together to")) / b.scale;
  // A caption of 150 points gives 183 and the box stays at 196; one of 190 moves it to 223.
  const float box_left = std::max(196.0f, std::ceil(11 + 16 + caption + 5 + 1));
  (void)winui::check_box(b.text, b.at_x(11), b.at_y(121 + grown), s.limit_all, "Limit all downloads together to", true,
                         b.at_x(box_left));
  (void)winui::number_box({b.at_x(box_left), b.at_y(116 + grown), b.at_x(box_left + 60), b.at_y(139 + grown)},
                          s.global_text, 1, kLargestSpeed, s.limit_all);
  // The unit stands 8 points after the 60-point box and is greyed with it while the common limit
  // is off.
  b.text.paint(b.painter.list, b.at_x(box_left + 68), b.at_y(131 + grown), i18n::tr("KBytes/sec"),
               colours[s.limit_all ? theme::Role::text : theme::Role::text_disabled], b.right_to_left);
  (void)dialog_check(b, 29, 143 + grown, s.only_while_active, "Only while I'm using the computer", s.limit_all);
  const auto ok = dialog_button(b, 285, 164 + grown, 73, "OK", winui::ButtonKind::default_button);
  const auto cancel = dialog_button(b, 369, 164 + grown, 73, "Cancel", winui::ButtonKind::normal);
  const widgets::FrameInput& in = widgets::current_input();
  // Cancel is looked at before OK, so a frame that holds both drops the edits.
  if (cancel.clicked || widgets::escape_pressed(in)) return false;
  if (ok.clicked || widgets::enter_pressed(in)) return true;
  return std::nullopt;
}

}  // namespace

void run_speed_settings_window(app::App& app) {
  if (!app.slots->speed_settings) return;
  // Read once and used for both the window's height and the body, so the two agree within a frame.
  const float grown = grown_height(kSpeedId).value_or(0);
  const dialog::DialogRequest request = dialog_request(kSpeedId, "Speed Limiter settings", kSpeedWidth, 197 + grown);
  std::optional<app::SpeedSettings>* slot = &app.slots->speed_settings;
  const auto ok = dialog::show_dialog<bool>(
      request,
      [slot, grown](dialog::BodyContext& b) -> std::optional<bool> {
        if (!*slot) return false;
        return speed_body(b, **slot, grown);
      },
      false);
  // No answer yet: the slot keeps the edits for the next pass.
  if (!ok) return;
  // Copied out first, because the reset destroys the value in the slot; the reset closes the
  // window for OK and Cancel alike.
  const app::SpeedSettings confirmed = *app.slots->speed_settings;
  app.slots->speed_settings.reset();
  if (*ok) app::apply_speed_settings(app, confirmed);
}

}  // namespace dialogs
