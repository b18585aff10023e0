#include "windows/progress/status_page.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "texts/address_text.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "store/list_records.h"
#include "ui/controls/context_menus.h"
#include "ui/paint/full_text.h"
#include "ui/text/word_wrap.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/node_table.h"
#include "ui/widgets/node_windows.h"
#include "windows/dialogs/where_from.h"

namespace progress {
namespace {

using theme::Role;

constexpr float kRight = 520;    // the values' right edge
constexpr float kLineStep = 16;  // from one line of the page to the next

// The node of a painted value shows what was painted: the whole text, or its cut form.
void note_shown(std::uint32_t id, const std::string& shown) {
  if (widgets::NodeTable* table = widgets::current_nodes())
    if (widgets::Node* node = table->recorded(id)) node->text = shown;
}

// A value cut at the right edge, copyable under its label, with its whole text as tooltip when cut; in a
// right-to-left language it reads from the right as its label does (an error's "Error:" first).
void value(dialog::BodyContext& b, float x, float y, const std::string& text, std::string_view key, Role colour) {
  const paint::Label l = paint::label_elided(b.painter, b.text, b.at_x(x), b.at_y(y), text,
                                             theme::current_palette()[colour], b.at_x(kRight), b.right_to_left);
  if (text.empty()) return;
  const winui::TextResponse r =
      winui::copyable_text({l.rect.left, l.rect.top, l.rect.right, l.rect.bottom}, key, text, l.cut);
  note_shown(r.id, l.text);
}

// Where a value starts after its translated label.
float label_end(text::TextPainter& text, float scale, std::string_view english) {
  return std::ceil(text.width(i18n::tr(english)) / scale) + 39;
}

float status_column(text::TextPainter& text, float scale) { return std::max(102.0F, label_end(text, scale, "Status")); }

// The status on as many lines as it needs, copyable as a whole.
void status_value(dialog::BodyContext& b, float x, float y, const std::string& text) {
  const std::vector<std::string> lines = status_lines(b.text, b.scale, text);
  const palette::Colour colour = theme::current_palette()[Role::progress_status];
  std::optional<text::Rect> all;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const text::Rect r = b.text.paint(b.painter.list, b.at_x(x), b.at_y(y + kLineStep * static_cast<float>(i)), lines[i],
                                      colour, b.right_to_left);
    all = all ? text::Rect{std::min(all->left, r.left), std::min(all->top, r.top), std::max(all->right, r.right),
                           std::max(all->bottom, r.bottom)}
              : r;
  }
  if (text.empty() || !all) return;
  const winui::TextResponse r = winui::copyable_text({all->left, all->top, all->right, all->bottom}, "Status", text, false);
  note_shown(r.id, text);
}

}  // namespace

std::vector<std::string> status_lines(text::TextPainter& text, float scale, const std::string& status) {
  const float room = (kRight - status_column(text, scale)) * scale;
  std::vector<std::string> lines = text::wrap_text(text.measure(), status, std::max(1.0F, room));
  if (lines.empty()) lines.emplace_back();
  return lines;
}

float status_room(std::size_t lines) { return lines > 1 ? kLineStep * static_cast<float>(lines - 1) : 0; }

void status_page(dialog::BodyContext& b, const store::Item& item, const LiveState& live) {
  const theme::ThemePalette& palette = theme::current_palette();
  value(b, 33, 44, i18n::shown_address(item.url), "url", Role::text);

  const StatusTexts t = status_texts(item, live);
  const auto label_width = [&](std::string_view english) { return label_end(b.text, b.scale, english); };
  // The rows under the status stand lower by the lines it takes after its first.
  const float room = status_room(status_lines(b.text, b.scale, t.status).size());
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
    const float y = rows[i].y + (i == 0 ? 0 : room);
    b.text.paint(b.painter.list, b.at_x(33), b.at_y(y), label, palette[Role::text], b.right_to_left);
    if (i == 0) {
      status_value(b, status_column(b.text, b.scale), y, *rows[i].text);
    } else {
      value(b, five, y, *rows[i].text, rows[i].label, Role::text);
    }
  }
  if (item.torrent || item.video || item.gallery) return;
  const float server_y = 161 + room;
  b.text.paint(b.painter.list, b.at_x(33), b.at_y(server_y), i18n::tr("Server"), palette[Role::text], b.right_to_left);
  // Where the bytes come from: the server record the job keeps up to date while it runs, else the
  // one stored with the download; none yet is shown without details.
  const float server_x = std::max(five, label_width("Server"));
  if (item.server) {
    dialogs::where_from_section(b, server_x, server_y, kRight, *item.server, "progress-" + std::to_string(item.id));
  } else {
    (void)paint::label_elided(b.painter, b.text, b.at_x(server_x), b.at_y(server_y), "...", palette[Role::text_muted],
                              b.at_x(kRight));
  }
}

}  // namespace progress
