/*
 * Draws the about box anew in each frame and sizes its window from what was drawn. The body lays
 * out the description and the links from their measured widths, works out how much height they
 * need beyond the base, and stores that under the window's id. The next frame's request reads the
 * stored height before the window is made, so a change shows one frame later. The app's flag keeps
 * the window coming back until OK, Escape or Enter ends it.
 */
#include "windows/dialogs/about_box.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>
#include <vector>

#include "app/actions/project_pages.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/help/source_revision.h"
#include "texts/language_digits.h"
#include "texts/ui_language.h"
#include "core/version.h"
#include "i18n/placeholders.h"
#include "store/launch.h"
#include "ui/controls/button.h"
#include "ui/controls/context_menus.h"
#include "ui/controls/headline_box.h"
#include "ui/controls/link.h"
#include "ui/text/word_wrap.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/dialog_state.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_shell.h"
#include "windows/dialogs/dialog_request.h"

namespace dialogs {
namespace {

using theme::Role;

// Names the window in its request and also keys the stored grown height, so both uses must keep
// the same id.
constexpr std::string_view kId = "about";
// Layout numbers are in points before zoom. Text starts at 80 and ends at kRight, which leaves a
// column 324 wide.
constexpr float kWidth = 420, kBaseHeight = 236, kRight = 404, kLineHeight = 13;
constexpr float kLinkGap = 18, kLinkRow = 16;

constexpr std::string_view kDescription =
    "A download manager built to be fast. Videos are found by yt-dlp; torrents run on libtorrent.";

std::string language_code() { return std::string(i18n::catalogue().language_code(i18n::current_language())); }

// What a link opens; the help index and the sponsor page stay shut in the off-screen test mode.
void open_link(std::string_view key) {
  const bool test_mode = winui::offscreen_test_mode();
  // A key that matches no branch opens nothing, so a new link needs a branch here as well as an
  // entry in the link table.
  if (key == "home") {
    if (!test_mode) launch::open_with_system(app::help_page_address("", language_code()));
  } else if (key == "source") {
    launch::open_with_system(app::source_address());
  } else if (key == "credits") {
    launch::open_with_system(app::credits_address());
  } else if (key == "support") {
    if (!test_mode) launch::open_with_system(app::sponsor_address());
  }
}

// The left edge of a link that follows one ending at `end` on row `top`: on the same row when it
// fits before the right edge (or the row is empty), else at the start of the next row.
std::pair<float, float> follow(float end, float top, float width) {
  // For example, a link 80 wide after one ending at 350 would span 368 to 448, past 404, so it
  // goes to 80 on a row 16 lower. After one ending at 200 it starts at 218 on the same row.
  const float left = end + kLinkGap;
  if (left + width > kRight && end > 80) return {80, top + kLinkRow};
  return {left, top};
}

}  // namespace

std::string about_version_line() {
  // The version in the language's digits, as the window's other numbers; the commit is a name.
  return intl::fill_placeholders(i18n::tr("Version {version} ({commit})"),
                                 {{"version", i18n::in_language_digits(build::kVersion)},
                                  {"commit", std::string(help::source_revision())}});
}

// Drawing and input happen in the same pass: the links act as they are drawn, and the result tells
// whether to close. `grown` must be the value the window's height was made with, since the OK
// button is placed by it.
bool about_body(dialog::BodyContext& b, float grown) {
  widgets::MirrorScope span(b.x, b.at_x(kWidth), b.right_to_left);
  const theme::ThemePalette& palette = theme::current_palette();

  paint_program_icon(b.painter, widgets::mirror_rect({b.at_x(16), b.at_y(16), b.at_x(64), b.at_y(64)}));
  const std::string_view name = i18n::tr("Zaro Download");
  const text::Rect n = b.text.paint(b.painter.list, b.at_x(80), b.at_y(28), name, palette[Role::text], b.right_to_left);
  (void)winui::readable_text({n.left, n.top, n.right, n.bottom}, "about-name", name);

  const std::string version = about_version_line();
  const text::Rect v = b.text.paint(b.painter.list, b.at_x(80), b.at_y(46), version, palette[Role::text_muted],
                                    b.right_to_left);
  (void)winui::copyable_text({v.left, v.top, v.right, v.bottom}, "about-version", version, false);

  const std::string_view description = i18n::tr(kDescription);
  // The limit is kept at 1 or more, so the wrapping never gets a zero or negative width.
  const std::vector<std::string> lines =
      text::wrap_text(b.text.measure(), std::string(description), std::max(1.0f, b.pt(kRight - 80)));
  (void)winui::readable_text(
      widgets::mirror_rect({b.at_x(80), b.at_y(60), b.at_x(kRight), b.at_y(72 + kLineHeight * float(lines.size()))}),
      "about-description", description);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    b.text.paint(b.painter.list, b.at_x(80), b.at_y(72 + kLineHeight * static_cast<float>(i)), lines[i],
                 palette[Role::text], b.right_to_left);
  }

  // Widths in points: the painter's measure is in window units at this zoom.
  const auto width_of = [&](std::string_view english) { return b.text.width(i18n::tr(english)) / b.scale; };
  // The links start 14 below the text block: two lines of description give 72 + 26 + 14 = 112.
  const float y0 = 72 + kLineHeight * static_cast<float>(lines.size()) + 14;
  const float home_end = 80 + width_of("Home page");
  // Each step starts from the row the last one returned. When the source link wraps, the credits
  // link is measured from its end on the new row.
  const auto [source_x, y1] = follow(home_end, y0, width_of("Source code"));
  const auto [credits_x, y2] = follow(source_x + width_of("Source code"), y1, width_of("Licenses and credits"));
  struct AboutLink {
    std::string_view caption, key;
    float x, y;
  };
  // The captions must match the ones measured above, or the places would not fit the drawn links.
  // The last link has a row of its own, 22 below the credits link.
  const AboutLink links[] = {{"Home page", "home", 80, y0},
               {"Source code", "source", source_x, y1},
               {"Licenses and credits", "credits", credits_x, y2},
               {"Support Zaro on GitHub Sponsors", "support", 80, y2 + 22}};
  for (const auto& link : links) {
    if (winui::link(b.text, b.at_x(link.x), b.at_y(link.y), link.caption, link.key)) open_link(link.key);
  }

  // The last link's row plus 12 may reach 194, which is 10 above the OK button's unmoved top. With
  // y2 at 180 the box needs 180 + 34 - 194 = 20 more, and with y2 at 112 the result is negative
  // and becomes 0.
  const float needed = std::ceil(std::max(0.0f, y2 + 22 + 12 - 194));
  // `needed` comes from the texts and not from `grown`, so the stored value settles and the
  // repaints stop. An unset height differs even from 0, so the first pass stores one and asks for
  // a frame.
  if (grown_height(kId) != needed) {
    set_grown_height(kId, needed);
    window::repaint_after(std::chrono::milliseconds(0));
  }

  // The button moves down with the window: its bottom stays 11 above the box's lower edge, as 236
  // - 225 with no growth.
  const widgets::RectF ok_rect{b.at_x(336), b.at_y(204 + grown), b.at_x(336 + 73), b.at_y(204 + grown + 21)};
  const auto ok = winui::button(b.text, ok_rect, i18n::tr("OK"), winui::ButtonKind::default_button, b.scale);
  const widgets::FrameInput& in = widgets::current_input();
  return ok.clicked || widgets::escape_pressed(in) || widgets::enter_pressed(in);
}

bool open_about_window() {
  // Read once and captured by value, so the window's height and the body's layout agree within a
  // frame even when the body stores a new height.
  const float grown = grown_height(kId).value_or(0);
  const dialog::DialogRequest request = dialog_request(kId, "About Zaro Download", kWidth, kBaseHeight + grown);
  return dialog::show_dialog<bool>(
             request,
             [grown](dialog::BodyContext& b) -> std::optional<bool> {
               if (about_body(b, grown)) return true;
               return std::nullopt;
             },
             true)
      .value_or(false);
}

void run_about_window(app::App& app) {
  // The flag is tested first, so the window is not shown while it is unset. It is cleared in the
  // frame the window finishes.
  if (app.slots->about_window && open_about_window()) app.slots->about_window = false;
}

}  // namespace dialogs
