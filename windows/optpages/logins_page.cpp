#include "windows/optpages/logins_page.h"

#include <imgui.h>

#include <fmt/format.h>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/texts/ui_language.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_windows.h"
#include "windows/dialogs/body_parts.h"
#include "windows/options/page_parts.h"

namespace optpages {
namespace {

using theme::Role;
using widgets::RectF;

constexpr std::string_view kSelectedKey = "logins-selected";
constexpr float kLeft = 21, kTop = 93, kRight = 404, kBottom = 233, kHeader = 20, kRow = 17;

std::optional<std::size_t> selected_row(const app::OptionsForm& form) {
  const auto it = form.page_texts.find(kSelectedKey);
  if (it == form.page_texts.end() || it->second.empty()) return std::nullopt;
  const std::size_t row = std::stoul(it->second);
  if (row >= form.working.site_logins.size()) return std::nullopt;
  return row;
}

void select_row(app::OptionsForm& form, std::optional<std::size_t> row) {
  form.page_texts[std::string(kSelectedKey)] = row ? std::to_string(*row) : std::string();
}

// The rows: site, user and one star per character of the password (never the password).
std::optional<std::size_t> logins_table(dialog::BodyContext& b, app::OptionsForm& form, bool& activated) {
  const theme::ThemePalette& pal = theme::current_palette();
  const RectF box = widgets::mirror_rect({b.at_x(kLeft), b.at_y(kTop), b.at_x(kRight), b.at_y(kBottom)});
  paint::fill_rect_snapped(b.painter, box, pal[Role::list]);
  const palette::Colour edge = pal[Role::list_frame];
  paint::draw_line(b.painter, b.at_x(kLeft), b.at_y(kTop), b.at_x(kRight) - 1, b.at_y(kTop), edge);
  paint::draw_line(b.painter, b.at_x(kLeft), b.at_y(kBottom) - 1, b.at_x(kRight) - 1, b.at_y(kBottom) - 1, edge);
  paint::draw_line(b.painter, b.at_x(kLeft), b.at_y(kTop), b.at_x(kLeft), b.at_y(kBottom) - 1, edge);
  paint::draw_line(b.painter, b.at_x(kRight) - 1, b.at_y(kTop), b.at_x(kRight) - 1, b.at_y(kBottom) - 1, edge);
  constexpr std::array<std::pair<float, float>, 3> kColumns{{{kLeft, 262}, {262, 332}, {332, 387}}};
  constexpr std::array<std::string_view, 3> kCaptions{"Site/path", "User", "Password"};
  for (std::size_t c = 0; c < kColumns.size(); ++c) {
    dialogs::paint_line(b, kColumns[c].first + 6, kTop + 14, i18n::tr(kCaptions[c]));
    paint::draw_line(b.painter, b.at_x(kColumns[c].second), b.at_y(kTop + 2), b.at_x(kColumns[c].second),
                     b.at_y(kTop + kHeader - 2), pal[Role::header_line]);
  }
  std::optional<std::size_t> selected = selected_row(form);
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  widgets::NodeTable* nodes = widgets::current_nodes();
  const auto& logins = form.working.site_logins;
  for (std::size_t i = 0; i < logins.size(); ++i) {
    const float top = kTop + kHeader + kRow * static_cast<float>(i);
    if (top + kRow > kBottom) break;
    const RectF row = widgets::mirror_rect({b.at_x(kLeft + 1), b.at_y(top), b.at_x(kRight - 1), b.at_y(top + kRow)});
    const bool over = ImGui::IsWindowHovered() && mouse.x >= row.min_x && mouse.x < row.max_x && mouse.y >= row.min_y &&
                      mouse.y < row.max_y;
    if (over && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) selected = i;
    if (over && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) activated = true;
    const bool on = selected == i;
    if (on) paint::fill_rect_snapped(b.painter, row, pal[Role::selection]);
    const palette::Colour ink = on ? pal[Role::selection_text] : pal[Role::text];
    const std::string stars(logins[i].password.size(), '*');
    const std::array<std::string_view, 3> cells{logins[i].site, logins[i].user, stars};
    for (std::size_t c = 0; c < cells.size(); ++c)
      (void)paint::label_elided(b.painter, b.text, b.at_x(kColumns[c].first + 6), b.at_y(top + 13), cells[c], ink,
                                b.at_x(kColumns[c].second - 2));
    if (nodes) {
      widgets::Node node;
      node.id = ImGui::GetID(fmt::format("login-row{}", i).c_str());
      node.role = widgets::NodeRole::list_option;
      node.name = logins[i].site;
      node.author_id = fmt::format("login-row{}", i);
      node.value = logins[i].site + ", " + logins[i].user + ", " + stars;
      node.rect = {row.min_x, row.min_y, row.max_x - row.min_x, row.max_y - row.min_y};
      node.selected = on;
      node.position = static_cast<unsigned>(i + 1);
      node.set_size = static_cast<unsigned>(logins.size());
      node.actions = widgets::action_bit(widgets::NodeAction::press);
      const widgets::NodeId id = node.id;
      nodes->record(std::move(node));
      if (nodes->request(id, widgets::NodeAction::press)) selected = i;
    }
  }
  return selected;
}

}  // namespace

void logins_page(options::PageContext& page) {
  dialog::BodyContext& b = page.body;
  app::OptionsForm& form = page.form;
  options::page_header(b, "User names and passwords for servers/sites", 117, 63, 399);
  bool activated = false;
  const std::optional<std::size_t> selected = logins_table(b, form, activated);
  select_row(form, selected);
  const bool counts = selected.has_value();
  const auto add = dialogs::dialog_button(b, 31, 241, 73, "New", winui::ButtonKind::normal);
  const auto edit = dialogs::dialog_button(b, 125, 241, 73, "Edit", counts ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  const auto remove =
      dialogs::dialog_button(b, 220, 241, 73, "Remove", counts ? winui::ButtonKind::normal : winui::ButtonKind::disabled);
  auto& logins = form.working.site_logins;
  if (add.clicked) page.app.login_edit = app::LoginEdit{};
  if (counts && remove.clicked) {
    logins.erase(logins.begin() + static_cast<std::ptrdiff_t>(*selected));
    select_row(form, std::nullopt);
  } else if (counts && (edit.clicked || activated)) {
    const settings::SiteLogin& login = logins[*selected];
    page.app.login_edit = app::LoginEdit{.index = selected, .site = login.site, .user = login.user, .password = login.password};
  }
}

}  // namespace optpages
