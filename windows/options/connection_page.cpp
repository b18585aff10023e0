// The page of connections and limits: the connections a new download opens (up to 32, or 128
// with "Allow more than 32 connections"), and the download quota of so many megabytes every so
// many hours.
#include <algorithm>
#include <string>

#include "app/options/options_open.h"
#include "app/texts/number_texts.h"
#include "app/texts/ui_language.h"
#include "i18n/placeholders.h"
#include "ui/controls/check_box.h"
#include "ui/controls/number_box.h"
#include "ui/paint/primitives.h"
#include "windows/dialogs/body_parts.h"
#include "windows/options/option_page_bodies.h"
#include "windows/options/page_parts.h"

namespace options {
namespace {

constexpr std::uint32_t kUsualCap = 32;

// Turning the many connections off brings the typed count and every exception down to 32.
void lower_to_usual_cap(app::OptionsForm& form) {
  constexpr std::uint64_t kNoNumber = ~std::uint64_t{0};
  if (const std::uint64_t typed = app::typed_number(form.connections_text, kNoNumber, 0xFFFF'FFFF);
      typed != kNoNumber && typed > kUsualCap)
    form.connections_text = std::to_string(kUsualCap);
  for (settings::ConnectionException& e : form.working.conn_exceptions) e.count = std::min(e.count, kUsualCap);
}

void connections_group(dialog::BodyContext& b, app::OptionsForm& form) {
  settings::Settings& s = form.working;
  group_frame(b, 21, 102, 380, 195, "Max. connections number");
  page_text_ending(b, 262, 126, "Default max. conn. number");
  (void)winui::spin_box({b.at_x(268), b.at_y(112), b.at_x(369), b.at_y(133)}, form.connections_text, 1,
                        s.many_connections ? 128 : kUsualCap, true, "opt-conns");
  const bool many_before = s.many_connections;
  const std::string cap = i18n::format_integer(kUsualCap);
  const std::string many = intl::fill_placeholders(i18n::tr("Allow more than {n} connections"), {{"n", cap}});
  (void)winui::check_box(b.text, b.at_x(33), b.at_y(142), s.many_connections, many, true);
  if (many_before && !s.many_connections) lower_to_usual_cap(form);
  paint::etched_separator(b.painter, b.at_x(30), b.at_y(163), b.pt(359));
}

void limits_group(dialog::BodyContext& b, app::OptionsForm& form) {
  settings::Settings& s = form.working;
  const std::string_view caption = i18n::tr("Download limits");
  const float gap_end = 37 + 16 + b.text.width(caption) / b.scale + 2;
  paint::frame_with_gap(b.painter, {b.at_x(21), b.at_y(315), b.at_x(401), b.at_y(397)},
                        std::pair{b.at_x(37), b.at_x(gap_end)});
  (void)winui::check_box(b.text, b.at_x(37), b.at_y(310), s.limits_on, caption, true);
  page_text_ending(b, 170, 343, "Download no more than");
  (void)winui::number_box({b.at_x(178), b.at_y(330), b.at_x(214), b.at_y(350)}, form.quota_mb_text, 1, 999'999,
                          s.limits_on);
  dialogs::name_last_control(i18n::tr("MBytes"));
  page_text(b, 222, 343, "MBytes");
  page_text_ending(b, 170, 364, "every");
  (void)winui::number_box({b.at_x(178), b.at_y(351), b.at_x(214), b.at_y(371)}, form.quota_hours_text, 1, 999,
                          s.limits_on);
  dialogs::name_last_control(i18n::tr("hours"));
  page_text(b, 225, 364, "hours");
  (void)winui::check_box(b.text, b.at_x(37), b.at_y(376), s.limits_warn, "Show warning before stopping downloads",
                         s.limits_on);
}

}  // namespace

void connection_page(PageContext& page) {
  dialog::BodyContext& b = page.body;
  page_header(b, "Connections and Limits", 245, 63, 399);
  connections_group(b, page.form);
  limits_group(b, page.form);
}

}  // namespace options
