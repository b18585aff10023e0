#include "windows/progress/status_page.h"

#include <algorithm>
#include <cmath>

#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "store/list_records.h"
#include "ui/controls/context_menus.h"
#include "ui/paint/full_text.h"
#include "ui/theme/current_theme.h"
#include "windows/dialogs/where_from.h"

namespace progress {
namespace {

using theme::Role;

// A value cut at 520, copyable under its label, with its whole text as tooltip when cut; in a
// right-to-left language it reads from the right as its label does (an error's "Error:" first).
void value(dialog::BodyContext& b, float x, float y, const std::string& text, std::string_view key, Role colour) {
  const paint::Label l = paint::label_elided(b.painter, b.text, b.at_x(x), b.at_y(y), text,
                                             theme::current_palette()[colour], b.at_x(520), b.right_to_left);
  if (!text.empty())
    (void)winui::copyable_text({l.rect.left, l.rect.top, l.rect.right, l.rect.bottom}, key, text, l.cut);
}

// The address as shown: a password in it is never painted, only the user name.
std::string shown_address(const url::Url& address) {
  std::string text = address.href();
  if (address.password().empty()) return text;
  const std::string secret = ":" + std::string(address.password()) + "@";
  if (const auto at = text.find(secret); at != std::string::npos) text.erase(at, secret.size() - 1);
  return text;
}

}  // namespace

void status_page(dialog::BodyContext& b, const store::Item& item, const LiveState& live) {
  const theme::ThemePalette& palette = theme::current_palette();
  value(b, 33, 44, intl::isolate_ltr(shown_address(item.url)), "url", Role::text);

  const StatusTexts t = status_texts(item, live);
  const auto label_width = [&](std::string_view english) {
    return std::ceil(b.text.width(i18n::tr(english)) / b.scale) + 39;
  };
  const struct {
    std::string_view label;
    float y;
    const std::string* text;
  } rows[] = {{"Status", 61, &t.status},          {"File size", 80, &t.file_size},
              {"Downloaded", 96, &t.downloaded},  {"Transfer rate", 112, &t.rate},
              {"Time left", 128, &t.time_left},   {"Resume capability", 145, &t.resume}};
  float five = 135;
  for (std::size_t i = 1; i < std::size(rows); ++i) five = std::max(five, label_width(rows[i].label));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const std::string_view label = i18n::tr(rows[i].label);
    b.text.paint(b.painter.list, b.at_x(33), b.at_y(rows[i].y), label, palette[Role::text], b.right_to_left);
    const float x = i == 0 ? std::max(102.0F, label_width(rows[i].label)) : five;
    value(b, x, rows[i].y, *rows[i].text, rows[i].label, i == 0 ? Role::progress_status : Role::text);
  }
  if (item.torrent || item.video || item.gallery) return;
  b.text.paint(b.painter.list, b.at_x(33), b.at_y(161), i18n::tr("Server"), palette[Role::text], b.right_to_left);
  // Where the bytes come from: the server record the job keeps up to date while it runs, else the
  // one stored with the download; none yet is shown without details.
  const float server_x = std::max(five, label_width("Server"));
  if (item.server) {
    dialogs::where_from_section(b, server_x, 161, 520, *item.server, "progress-" + std::to_string(item.id));
  } else {
    (void)paint::label_elided(b.painter, b.text, b.at_x(server_x), b.at_y(161), "...", palette[Role::text_muted],
                              b.at_x(520));
  }
}

}  // namespace progress
