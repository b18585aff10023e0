// The page of connections and limits: the connections a new download opens (up to 32, or 128
// with "Allow more than 32 connections") with the per-server exceptions (and the limits the
// engine learned, shown but not editable), the download quota of so many megabytes every so many
// hours, and which DNS the program's own lookups use.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
#include <string>

#include "app/options/options_open.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "ui/controls/check_box.h"
#include "ui/controls/number_box.h"
#include "ui/paint/primitives.h"
#include "windows/dialogs/body_parts.h"
#include "engine/net/dns_providers.h"
#include "ui/controls/combo_box.h"
#include "windows/options/dns_dialog.h"
#include "windows/options/exception_editor.h"
#include "windows/options/exception_rows.h"
#include "windows/optparts/list_table.h"
#include "windows/options/option_page_bodies.h"
#include "windows/optparts/page_parts.h"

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
  (void)winui::check_box_shown(b.text, b.at_x(33), b.at_y(142), s.many_connections, many, true);
  if (many_before && !s.many_connections) lower_to_usual_cap(form);
  paint::etched_separator(b.painter, b.at_x(30), b.at_y(163), b.pt(359));
}

// The exceptions table with New, Delete and Edit in a column as wide as their widest caption.
void exceptions_group(dialog::BodyContext& b, app::OptionsForm& form) {
  constexpr std::string_view kTable = "opt-exceptions";
  page_text(b, 33, 180, "Exceptions:");
  float widest = 0;
  for (const std::string_view caption : {"New", "Delete", "Edit"})
    widest = std::max(widest, b.text.width(i18n::tr(caption)) / b.scale);
  const float width = widest <= 69 ? 73 : std::min(92.0f, std::ceil(widest + 16));
  const float column = 392 - width;
  auto& exceptions = form.working.conn_exceptions;
  std::vector<Row> rows;
  for (ExceptionRow& row : exception_rows(exceptions, form.learned_limits))
    rows.push_back(Row{std::move(row.server), std::move(row.number)});
  constexpr std::array kColumns{TableColumn{"Server", 241}, TableColumn{"Number", 291}};
  const TableAnswer table = list_table(b, form, kTable, 30, 184, column - 8, 284, kColumns, rows, true, "Exceptions:");
  // Only the user's own exceptions can be deleted or edited; the learned rows follow them.
  const std::optional<std::size_t> own =
      table.selected && *table.selected < exceptions.size() ? table.selected : std::nullopt;
  const auto enabled = own ? winui::ButtonKind::normal : winui::ButtonKind::disabled;
  const auto add = dialogs::dialog_button(b, column, 195, width, "New", winui::ButtonKind::normal);
  const auto remove = dialogs::dialog_button(b, column, 224, width, "Delete", enabled);
  const auto edit = dialogs::dialog_button(b, column, 254, width, "Edit", enabled);
  if (add.clicked) {
    open_exception_editor(form, std::nullopt);
  } else if (own && (remove.clicked || table.delete_requested)) {
    exceptions.erase(exceptions.begin() + static_cast<std::ptrdiff_t>(*own));
    exception_removed(form, *own);
    select_table_row(form, kTable, std::nullopt);
  } else if (own && (edit.clicked || table.activated)) {
    open_exception_editor(form, own);
  }
}

// The DNS list: the system's, the built-in providers, another; a choice other than the system's
// opens the DNS settings dialog, as "Settings..." does.
void dns_row(dialog::BodyContext& b, app::OptionsForm& form) {
  settings::Settings& s = form.working;
  page_text(b, 21, 421, "DNS:");
  std::vector<std::string> shown{std::string(i18n::tr("The system's DNS"))}, english{"The system's DNS"};
  std::size_t chosen = 0;
  const auto providers = dns::providers();
  for (std::size_t i = 0; i < providers.size(); ++i) {
    shown.emplace_back(providers[i].display_name);
    english.emplace_back(providers[i].display_name);
    if (s.dns_mode != 0 && providers[i].key == s.dns_provider) chosen = i + 1;
  }
  shown.emplace_back(i18n::tr("Another DNS..."));
  english.emplace_back("Another DNS...");
  if (s.dns_mode != 0 && chosen == 0) chosen = shown.size() - 1;
  const winui::ComboResult picked =
      winui::combo_box(b.text, {b.at_x(70), b.at_y(406), b.at_x(281), b.at_y(427)}, shown, chosen, true, "opt-dns", b.scale, english);
  dialogs::name_last_control(i18n::tr("DNS:"));
  if (picked.changed && picked.selected != chosen) {
    if (picked.selected == 0) {
      s.dns_mode = 0;
    } else {
      s.dns_provider = picked.selected <= providers.size() ? std::string(providers[picked.selected - 1].key) : "custom";
      if (s.dns_mode == 0 || (s.dns_mode == 1 && s.dns_provider == "nextdns")) s.dns_mode = 3;
      open_dns_dialog(form);
    }
  }
  const auto settings = dialogs::dialog_button(b, 289, 406, 103, "Settings...",
                                               s.dns_mode != 0 ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  if (settings.clicked && s.dns_mode != 0) open_dns_dialog(form);
}

void limits_group(dialog::BodyContext& b, app::OptionsForm& form) {
  settings::Settings& s = form.working;
  const std::string_view caption = i18n::tr("Download limits");
  const float gap_end = 37 + 16 + b.text.width(caption) / b.scale + 2;
  paint::frame_with_gap(b.painter, {b.at_x(21), b.at_y(315), b.at_x(401), b.at_y(397)},
                        std::pair{b.at_x(37), b.at_x(gap_end)});
  (void)winui::check_box_shown(b.text, b.at_x(37), b.at_y(310), s.limits_on, caption, true);
  page_text_ending(b, 170, 343, "Download no more than");
  (void)winui::number_box({b.at_x(178), b.at_y(330), b.at_x(214), b.at_y(350)}, form.quota_mb_text, 1, 999'999,
                          s.limits_on);
  // Each box is named by the words before it, as the sentence reads.
  dialogs::name_last_control(i18n::tr("Download no more than"));
  page_text(b, 222, 343, "MBytes");
  page_text_ending(b, 170, 364, "every");
  (void)winui::number_box({b.at_x(178), b.at_y(351), b.at_x(214), b.at_y(371)}, form.quota_hours_text, 1, 999,
                          s.limits_on);
  dialogs::name_last_control(i18n::tr("every"));
  page_text(b, 225, 364, "hours");
  (void)winui::check_box(b.text, b.at_x(37), b.at_y(376), s.limits_warn, "Show warning before stopping downloads",
                         s.limits_on);
}

}  // namespace

void connection_page(PageContext& page) {
  dialog::BodyContext& b = page.body;
  page_header(b, 16, "Connections and Limits", 245, 63, 399);
  connections_group(b, page.form);
  exceptions_group(b, page.form);
  limits_group(b, page.form);
  dns_row(b, page.form);
}

}  // namespace options
