/*
 * Draws the speed limit page and turns edits into requests. The fields are loaded once from the
 * download, then the window's state is what the controls show and change. Each frame notes the old
 * values, runs the controls, and compares to decide whether a speed_request or upload_request is
 * due. The window's body picks these up after the page is drawn, so nothing here touches the
 * running job. The upload half is drawn and evaluated only for torrents.
 */
#include "windows/progress/limiter_page.h"

#include <algorithm>
#include <cmath>

#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "ui/controls/button.h"
#include "ui/controls/caption_toggle.h"
#include "ui/controls/check_box.h"
#include "ui/controls/number_box.h"
#include "ui/paint/full_text.h"
#include "ui/text/caption.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/keyboard.h"
#include "windows/progress/limit_rules.h"

namespace progress {
namespace {

using theme::Role;

// Later sources win: a limit stored with the item replaces the one the running job reports, and
// only the stored one ticks the remember box. A job limit of 51200 shows as 50, but with a stored
// limit of 102400 the box shows 100.
void load_fields(app::ProgressWindow& w, const store::Item& item, const LimiterLive& live) {
  if (item.torrent && item.torrent->upload_limit) {
    w.limit_uploading = true;
    w.upload_text = kbytes_text(*item.torrent->upload_limit);
  }
  if (live.job_limit) {
    w.use_limiter = true;
    w.speed_text = kbytes_text(*live.job_limit);
  }
  if (item.own_limit) {
    w.use_limiter = true;
    w.speed_text = kbytes_text(*item.own_limit);
    w.remember_limit = true;
  }
  // Set even when no limit was found; otherwise the next frame would load again and overwrite what
  // the user is typing.
  w.limiter_loaded = true;
}

// A limit box: digits only; true when it committed in this frame (left, Enter, or a value set by
// an assistive tool or the driver).
bool limit_box(dialog::BodyContext& b, float x, std::string& text, bool enabled) {
  const widgets::RectF r{b.at_x(x), b.at_y(100), b.at_x(x + 77), b.at_y(123)};
  const winui::EditResponse e = winui::digits_box(r, text, enabled);
  const bool enter = e.focused && widgets::enter_pressed(widgets::current_input());
  // Typing alone does not commit, so a half-typed number such as the 5 of 500 is not sent as a
  // limit.
  return e.lost_focus || enter || (e.changed && !e.focused);
}

palette::Colour label_colour(bool on) {
  return theme::current_palette()[on ? Role::text : Role::progress_label_disabled];
}

}  // namespace

float hide_tab_left(const dialog::BodyContext& b) {
  // The right edge is fixed at 497 and the width held between 96 and 190, so the left edge lies
  // between 401 and 307.
  const float width = std::clamp(text::caption_width_ceil(b.text.width(i18n::tr("Hide tab")) / b.scale, 96), 96.0F, 190.0F);
  return 497 - width;
}

bool hide_tab_button(dialog::BodyContext& b) {
  const widgets::RectF r{b.at_x(hide_tab_left(b)), b.at_y(135), b.at_x(497), b.at_y(156)};
  return winui::button_caption(b.text, r, "Hide tab", winui::ButtonKind::normal, b.scale).clicked;
}

void limiter_page(dialog::BodyContext& b, app::ProgressWindow& w, const store::Item& item, const LimiterLive& live) {
  if (!w.limiter_loaded) load_fields(w, item, live);
  const theme::ThemePalette& palette = theme::current_palette();
  const bool torrent = item.torrent.has_value();

  b.text.paint(b.painter.list, b.at_x(33), b.at_y(51), i18n::tr("Transfer rate"), palette[Role::text], b.right_to_left);
  if (live.downloading)
    b.text.paint(b.painter.list, b.at_x(136), b.at_y(51), i18n::format_speed(live.rate), palette[Role::text],
                 b.right_to_left);

  // Taken before the check box runs, since the box changes use_limiter in place.
  const bool was_on = w.use_limiter;
  // For a torrent the captions must end before the upload column, which starts at 290.
  const bool use_changed =
      winui::check_box(b.text, b.at_x(33), b.at_y(64), w.use_limiter, "Use Speed Limiter", true,
                       torrent ? std::optional<float>(b.at_x(286)) : std::nullopt)
          .clicked;
  (void)paint::label_with_tip(b.painter, b.text, b.at_x(33), b.at_y(92), i18n::tr("Maximum download speed:"),
                              label_colour(w.use_limiter), b.at_x(torrent ? 284 : 525),
                              paint::full_text_id({"limit-label", std::to_string(w.id)}));
  const bool committed = limit_box(b, 33, w.speed_text, w.use_limiter);
  b.text.paint(b.painter.list, b.at_x(118), b.at_y(113), i18n::tr("KBytes/sec"), label_colour(w.use_limiter),
               b.right_to_left);

  const bool was_remember = w.remember_limit;
  // The box and its caption each work on their own copy, and at most one copy is written back
  // below. Sharing one value could let both toggle it in a single frame and cancel out.
  bool box = w.remember_limit;
  const auto check = winui::check_box(b.text, b.at_x(33), b.at_y(134), box, "", true);
  // The caption takes two lines, so the check box is drawn with an empty one and its node is given
  // both lines joined as its label.
  const std::string line1(i18n::tr("Remember Speed Limiter settings for this file"));
  const std::string line2(i18n::tr("on download stop/resume"));
  (void)winui::set_label_node(check.id, line1 + " " + line2);
  b.text.paint(b.painter.list, b.at_x(51), b.at_y(137), line1, palette[Role::text], b.right_to_left);
  b.text.paint(b.painter.list, b.at_x(51), b.at_y(150), line2, palette[Role::text], b.right_to_left);
  bool zone = w.remember_limit;
  // The caption's click zone stops short of "Hide tab", drawn later over its right end: the first
  // control under the pointer takes the click.
  const float zone_right = std::min(501.0F, hide_tab_left(b) - 4);
  const bool zone_clicked =
      winui::caption_toggle({b.at_x(51), b.at_y(127), b.at_x(zone_right), b.at_y(154)}, "remember-limit", zone,
                            winui::ToggleSense::caption_of_box)
          .clicked;
  if (check.clicked) w.remember_limit = box;
  else if (zone_clicked) w.remember_limit = zone;

  const std::uint64_t number = read_kbytes(w.speed_text);
  const bool remember_changed = w.remember_limit != was_remember;
  // A commit counts only if the limiter was on before this frame's click. Turning the limiter on
  // with an empty or zero box sends nothing until a usable number is committed, while turning it
  // off goes through whatever the box holds. A box with 50 sends 51200 bytes per second; the
  // product cannot overflow, because read_kbytes gives 0 for numbers that would.
  if ((use_changed || (committed && was_on) || remember_changed) && (number != 0 || !w.use_limiter))
    w.speed_request = app::ProgressWindow::SpeedRequest{w.use_limiter, number * 1024, w.remember_limit};

  if (torrent) {
    const bool upload_changed = winui::check_box(b.text, b.at_x(290), b.at_y(64), w.limit_uploading, "Limit uploading",
                                                 true, b.at_x(528))
                                    .clicked;
    (void)paint::label_with_tip(b.painter, b.text, b.at_x(290), b.at_y(92), i18n::tr("Maximum upload speed:"),
                                label_colour(w.limit_uploading), b.at_x(525),
                                paint::full_text_id({"upload-label", std::to_string(w.id)}));
    const bool upload_committed = limit_box(b, 290, w.upload_text, w.limit_uploading);
    b.text.paint(b.painter.list, b.at_x(375), b.at_y(113), i18n::tr("KBytes/sec"), label_colour(w.limit_uploading),
                 b.right_to_left);
    // A number follows the same rule as the download box: zero is not sent while the limit is on.
    if (reads_as_number(w.upload_text)) {
      const std::uint64_t up = read_kbytes(w.upload_text);
      if ((upload_changed || (upload_committed && w.limit_uploading)) && !(w.limit_uploading && up == 0))
        w.upload_request = app::ProgressWindow::UploadRequest{w.limit_uploading, up * 1024};
    } else if (upload_changed && !w.limit_uploading) {
      // Text that is not a number can still accompany switching the limit off, so that case is
      // sent with a rate of 0.
      w.upload_request = app::ProgressWindow::UploadRequest{false, 0};
    }
  }
}

}  // namespace progress
