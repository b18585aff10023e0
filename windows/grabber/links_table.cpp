#include "windows/grabber/links_table.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "app/adding/file_info_ops.h"
#include "texts/language_digits.h"
#include "texts/ui_language.h"
#include "feeds/grabber/grabber_model.h"
#include "i18n/placeholders.h"
#include "ui/controls/check_box.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/tree_marks.h"
#include "ui/controls/type_ahead.h"
#include "ui/icons/file_icons.h"
#include "ui/paint/full_text.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_table.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"
#include "windows/dialogs/body_parts.h"

namespace grabber {
namespace {

using theme::Role;

constexpr float kHeader = 20, kRow = 18;
// The size column ends this far from the list's right edge, and is at least and at most this wide.
constexpr float kSizeRight = 132, kSizeRoom = 68, kMostSizeRoom = 120;

palette::Colour list_colour(Role role) { return theme::current_palette()[role]; }

winui::RowKey row_key(std::string_view kind, std::size_t index) {
  winui::RowKey key{};
  std::memcpy(key.data(), kind.data(), std::min<std::size_t>(kind.size(), 12));
  const std::uint64_t n = index;
  std::memcpy(key.data() + 12, &n, sizeof n);
  return key;
}

// A link row's cell (its name, its size) as the download list's cells are: named by its text,
// with the text as painted.
void text_cell(widgets::NodeTable& nodes, widgets::NodeId row, std::uint32_t column, const char* author,
               const std::string& name, const paint::Label& shown) {
  widgets::Node cell;
  cell.id = ImHashData(&column, sizeof column, row);
  cell.parent = row;
  cell.role = widgets::NodeRole::cell;
  cell.name = name;
  cell.text = shown.text;
  cell.author_id = author;
  cell.rect = {shown.rect.left, shown.rect.top, shown.rect.right - shown.rect.left, shown.rect.bottom - shown.rect.top};
  nodes.record(std::move(cell));
}

widgets::WidgetId selected_key() { return widgets::state_id("grabber-list", "selected"); }
widgets::WidgetId first_key() { return widgets::state_id("grabber-list", "first"); }
widgets::WidgetId focus_key() { return widgets::state_id("grabber-list", "focused"); }

std::pair<std::size_t, std::size_t> package_counts(const GrabberState& state, std::size_t package) {
  std::size_t visible = 0, checked = 0;
  for (const GrabbedLink& link : state.links) {
    if (link.package != package || !is_visible(state, link)) continue;
    ++visible;
    if (link.checked) ++checked;
  }
  return {visible, checked};
}

// Checks every visible link of the package unless all are checked; then unchecks them.
void flip_package(GrabberState& state, std::size_t package) {
  const auto [visible, checked] = package_counts(state, package);
  const bool to = checked != visible;
  for (GrabbedLink& link : state.links)
    if (link.package == package && is_visible(state, link)) link.checked = to;
}

// A click area that takes no keyboard focus: pressed with either button, and double-clicked.
struct Click {
  bool pressed = false, twice = false;
};
Click sense(ImGuiID id, const widgets::RectF& placed) {
  const ImRect bb(ImVec2(placed.min_x, placed.min_y), ImVec2(placed.max_x, placed.max_y));
  Click out;
  if (!widgets::item_add(bb, id, nullptr, ImGuiItemFlags_NoTabStop | ImGuiItemFlags_NoNav)) return out;
  bool hovered = false, held = false;
  out.pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held,
                                      static_cast<int>(ImGuiButtonFlags_PressedOnClick) |
                                          ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                                          ImGuiButtonFlags_NoNavFocus);
  out.twice = out.pressed && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
  return out;
}

std::string isolated(std::string_view text) { return "\u2068" + std::string(text) + "\u2069"; }

}  // namespace

std::string package_summary(const GrabberState& state, std::size_t package) {
  std::size_t visible = 0;
  std::uint64_t total = 0;
  bool sized = true;
  for (const GrabbedLink& link : state.links) {
    if (link.package != package || !is_visible(state, link)) continue;
    ++visible;
    if (link.size) total += *link.size;
    else sized = false;
  }
  std::string out = i18n::catalogue().translate_plural(i18n::current_language(), visible, "{n} file", "{n} files");
  if (sized && visible > 0)
    out = intl::fill_placeholders(i18n::tr("{files}, {size}"), {{"files", out}, {"size", app::grouped_size_text(total)}});
  return out;
}

std::string status_text(const LinkStatus& status) {
  using K = LinkStatus::Kind;
  switch (status.kind) {
    case K::NotChecked: return {};
    case K::Checking: return std::string(i18n::tr("Checking..."));
    case K::Online: return std::string(i18n::tr("Online"));
    case K::Offline: return fmt::format(fmt::runtime(std::string(i18n::tr("Offline ({status})"))),
                                        fmt::arg("status", i18n::in_language_digits(std::to_string(status.code))));
    case K::NeedsLogin: return std::string(i18n::tr("Needs a login"));
    case K::Busy: return std::string(i18n::tr("Busy, try later"));
    case K::Failed: return status.text;
  }
  return {};
}

void links_table(dialog::BodyContext& b, GrabberState& state, float left, float top, float right, float bottom) {
  const std::vector<Row> rows = visible_rows(state);
  widgets::UiState& ui = widgets::ui_state();
  std::optional<std::size_t> selected;
  if (const int s = ui.get_or<int>(selected_key(), -1); s >= 0) selected = static_cast<std::size_t>(s);
  if (selected && *selected >= rows.size()) selected = rows.empty() ? std::nullopt : std::optional(rows.size() - 1);
  bool focused = ui.get_or<bool>(focus_key(), false);

  // Frame, background and header.
  const widgets::RectF frame{b.at_x(left), b.at_y(top), b.at_x(right), b.at_y(bottom)};
  paint::fill_rect_snapped(b.painter, widgets::mirror_rect(frame), list_colour(Role::list));
  const float fr = frame.max_x - b.pt(1), fb = frame.max_y - b.pt(1);
  for (const auto& [x0, y0, x1, y1] : {std::array{frame.min_x, frame.min_y, fr, frame.min_y},
                                       std::array{frame.min_x, fb, fr, fb},
                                       std::array{frame.min_x, frame.min_y, frame.min_x, fb},
                                       std::array{fr, frame.min_y, fr, fb}})
    paint::draw_line(b.painter, x0, y0, x1, y1, list_colour(Role::list_frame));
  const float il = left + 1, it = top + 1, ir = right - 1, ib = bottom - 1;
  paint::fill_rect_snapped(b.painter, widgets::mirror_rect({b.at_x(il), b.at_y(it), b.at_x(ir), b.at_y(it + kHeader)}),
                           list_colour(Role::header));
  paint::draw_line(b.painter, b.at_x(il), b.at_y(it + kHeader), b.at_x(ir), b.at_y(it + kHeader), list_colour(Role::header_line));
  const float rows_top = it + kHeader;
  const auto per_page = static_cast<std::size_t>(std::max(1.0f, std::floor((ib - rows_top - 2) / kRow)));
  const bool scrolls = rows.size() > per_page;
  const float rows_right = scrolls ? ir - winui::kScrollBarThickness : ir;
  float first = std::clamp(ui.get_or<float>(first_key(), 0.0f), 0.0f,
                           static_cast<float>(scrolls ? rows.size() - per_page : 0));
  const auto top_row = static_cast<std::size_t>(first);

  // The sizes of the rows shown, and the room their column takes: as wide as the widest of them,
  // the names giving way (a language's units can be long: "488.28 KB" is "٤٨٨٫٢٨  ك.بايت").
  std::vector<std::string> sizes(std::min(per_page, rows.size() - std::min(top_row, rows.size())));
  float size_room = kSizeRoom;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    const Row& row = rows[top_row + k];
    if (row.kind != Row::Kind::Link || !state.links[row.index].size) continue;
    sizes[k] = app::grouped_size_text(*state.links[row.index].size);
    size_room = std::max(size_room, b.text.width(sizes[k]) / b.scale + 2);
  }
  size_room = std::min(size_room, kMostSizeRoom);
  const float size_left = ir - kSizeRight - size_room;

  const float header_base = it + 14;
  // The captions, each recorded with what it shows.
  for (const auto& [caption, shown] :
       {std::pair{i18n::tr("Name"), paint::label_with_tip(b.painter, b.text, b.at_x(il + 25), b.at_y(header_base),
                                                          i18n::tr("Name"), list_colour(Role::text), b.at_x(ir - 140),
                                                          paint::full_text_id({"grabber-head-name"}))},
        std::pair{i18n::tr("Size"), paint::label_elided_at(b.painter, b.text, b.at_x(ir - kSizeRight), b.at_y(header_base),
                                                           i18n::tr("Size"), list_colour(Role::text), b.at_x(size_left))},
        std::pair{i18n::tr("Status"), paint::label_with_tip(b.painter, b.text, b.at_x(ir - 124), b.at_y(header_base),
                                                            i18n::tr("Status"), list_colour(Role::text), b.at_x(ir - 6),
                                                            paint::full_text_id({"grabber-head-status"}))}})
    dialogs::record_text(shown.rect, caption, false, shown.text);

  // The list's node: a tree named "Links", found by the id "grabber-list".
  widgets::NodeTable* nodes = widgets::current_nodes();
  if (nodes) {
    widgets::Node list;
    list.id = ImGui::GetID("grabber-list-node");
    list.role = widgets::NodeRole::tree;
    list.name = std::string(i18n::tr("Links"));
    list.author_id = "grabber-list";
    const widgets::RectF placed = widgets::mirror_rect(frame);
    list.rect = {placed.min_x, placed.min_y, placed.max_x - placed.min_x, placed.max_y - placed.min_y};
    list.focused = focused;
    nodes->record(std::move(list));
  }
  if (state.links.empty()) {
    const std::string_view hint = i18n::tr("Paste links here (Ctrl+V), or send a page's links from the browser.");
    const float w = b.text.width(hint);
    const float mid = (il + ir) / 2 * b.scale + b.x;
    (void)paint::label_with_tip(b.painter, b.text, std::max(b.at_x(il + 4), mid - w / 2),
                                b.at_y((rows_top + ib) / 2 + 4), hint, list_colour(Role::text_muted), b.at_x(ir - 4),
                                paint::full_text_id({"grabber-empty"}));
  }

  const widgets::FrameInput& in = widgets::current_input();
  std::optional<std::size_t> toggle_expand, flip_pkg, flip_link, clicked;
  ImGui::PushID("grabber-list");
  for (std::size_t r = top_row; r < rows.size() && r < top_row + per_page; ++r) {
    const Row& row = rows[r];
    const float y = rows_top + kRow * static_cast<float>(r - top_row);
    const float base = y + 13;
    const bool is_sel = selected == r;
    const widgets::RectF band{b.at_x(il), b.at_y(y), b.at_x(rows_right), b.at_y(y + kRow)};
    if (is_sel)
      paint::fill_rect_snapped(b.painter, widgets::mirror_rect(band),
                               list_colour(focused ? Role::selection : Role::selection_inactive));
    const palette::Colour text_colour = list_colour(is_sel && focused ? Role::selection_text : Role::text);
    std::string row_text, size;
    std::optional<paint::Label> name_shown, size_shown;
    std::string row_name;
    if (row.kind == Row::Kind::Package) {
      const GrabberPackage& package = state.packages[row.index];
      const auto [visible, checked] = package_counts(state, row.index);
      const ImGuiID arrow_id = ImGui::GetCurrentWindow()->GetID(static_cast<int>(r * 4));
      winui::tree_arrow(b.painter, b.at_x(il + 10), b.at_y(y + 3), package.expanded);
      if (sense(arrow_id, widgets::mirror_rect({b.at_x(il + 6), b.at_y(y), b.at_x(il + 20), b.at_y(y + kRow)})).pressed)
        toggle_expand = row.index;
      bool all = visible > 0 && checked == visible;
      const bool some = checked > 0 && checked < visible;
      if (winui::row_check(b.painter, b.at_x(il + 22), b.at_y(y + 2), all, package.name, row_key("grabber-pkg", row.index),
                           some))
        flip_pkg = row.index;
      if (some) winui::tree_node_mark(b.painter, b.at_x(il + 22), b.at_y(y + 2));
      fileicons::paint_file_icon_at(b.painter, fileicons::FolderRequest{}, b.at_x(il + 41), b.at_y(y + 1), 16);
      const paint::Label name = paint::label_with_tip(b.painter, b.text, b.at_x(il + 61), b.at_y(base),
                                                      isolated(package.name), text_colour, b.at_x(rows_right - 265),
                                                      paint::full_text_id({"grabber-pkg-name", std::to_string(row.index)}));
      const std::string summary = package_summary(state, row.index);
      const float name_end = b.right_to_left ? b.at_x(il + 61) + (name.rect.right - name.rect.left) : name.rect.right;
      (void)paint::label_with_tip(b.painter, b.text, name_end + b.pt(8), b.at_y(base), "(" + summary + ")",
                                  list_colour(is_sel && focused ? Role::selection_text : Role::text_muted),
                                  b.at_x(rows_right - 8), paint::full_text_id({"grabber-pkg-what", std::to_string(row.index)}));
      row_text = package.name + ", " + summary;
    } else {
      GrabbedLink& link = state.links[row.index];
      row_name = link.name;
      if (winui::row_check(b.painter, b.at_x(il + 40), b.at_y(y + 2), link.checked, link.name,
                           row_key("grabber-link", row.index))) {
        link.checked = !link.checked;  // flipped back: applied with the other actions below
        flip_link = row.index;
      }
      fileicons::paint_file_icon_at(b.painter, fileicons::FileName{link.name}, b.at_x(il + 59), b.at_y(y + 1), 16);
      // A file name reads left to right in a line of either direction, its extension at its end,
      // as the download list shows it.
      name_shown = paint::label_with_tip(b.painter, b.text, b.at_x(il + 79), b.at_y(base), intl::isolate_ltr(link.name),
                                         text_colour, b.at_x(std::min(rows_right - 203, size_left - 3)),
                                         paint::full_text_id({"grabber-name", std::to_string(row.index)}));
      size = std::move(sizes[r - top_row]);
      if (!size.empty())
        size_shown = paint::label_elided_at(b.painter, b.text, b.at_x(ir - kSizeRight), b.at_y(base), size, text_colour,
                                            b.at_x(size_left));
      const std::string status = status_text(link.status);
      using K = LinkStatus::Kind;
      const Role role = link.status.kind == K::Online                                    ? Role::success
                        : link.status.kind == K::Offline || link.status.kind == K::Failed ? Role::error
                                                                                          : Role::text_muted;
      if (!status.empty())
        (void)paint::label_with_tip(b.painter, b.text, b.at_x(ir - 124), b.at_y(base), status,
                                    is_sel && focused ? text_colour : list_colour(role), b.at_x(rows_right - 6),
                                    paint::full_text_id({"grabber-state", std::to_string(row.index)}));
      row_text = link.name;
      for (const std::string* part : {static_cast<const std::string*>(&size), &status})
        if (!part->empty()) row_text += ", " + *part;
    }
    // The row's area (after its boxes, which take their own clicks), its node and its requests.
    const ImGuiID id = ImGui::GetCurrentWindow()->GetID(static_cast<int>(r * 4 + 1));
    const Click click = sense(id, widgets::mirror_rect(band));
    winui::widget_info_label(widgets::NodeRole::tree_row, row_text, true);
    const std::optional<bool> open =
        row.kind == Row::Kind::Package ? std::optional(state.packages[row.index].expanded) : std::nullopt;
    winui::set_tree_row_node(id, is_sel, row.kind == Row::Kind::Package ? 0 : 1, open);
    if (nodes && name_shown) text_cell(*nodes, id, 0, "grabber-name", row_name, *name_shown);
    if (nodes && size_shown) text_cell(*nodes, id, 1, "grabber-size", size, *size_shown);
    if (nodes)
      if (widgets::Node* node = nodes->recorded(id)) node->actions |= widgets::action_bit(widgets::NodeAction::press);
    const winui::ExpandCollapseRequests asked = winui::expand_collapse_requests(id);
    if (open && ((asked.expand && !*open) || (asked.collapse && *open))) toggle_expand = row.index;
    if (click.pressed || winui::press_requested(id)) clicked = r;
    if (click.twice) {
      if (row.kind == Row::Kind::Package) toggle_expand = row.index;
      else flip_link = row.index;
    }
  }
  ImGui::PopID();

  if (scrolls) {
    const widgets::RectF bar{b.at_x(rows_right), b.at_y(rows_top), b.at_x(ir), b.at_y(ib)};
    (void)winui::scroll_bar(widgets::state_id("grabber-list", "bar"), bar, true, static_cast<float>(rows.size()),
                            static_cast<float>(per_page), 1, first, b.scale);
    const widgets::RectF area = widgets::mirror_rect({b.at_x(il), b.at_y(rows_top), b.at_x(rows_right), b.at_y(ib)});
    if (ImGui::IsMouseHoveringRect(ImVec2(area.min_x, area.min_y), ImVec2(area.max_x, area.max_y)))
      first -= ImGui::GetIO().MouseWheel * 3;
  }

  // Keys while the list has the keyboard focus.
  if (clicked) {
    selected = clicked;
    focused = true;
    // The list takes the keyboard from a text box that had it (a press from a tool included), so
    // that letters typed next find a row instead of going into the box.
    if (ImGui::GetIO().WantTextInput) ImGui::ClearActiveID();
  } else if (in.pointer_pressed && !ImGui::IsMouseHoveringRect(ImVec2(frame.min_x, frame.min_y), ImVec2(frame.max_x, frame.max_y))) {
    focused = false;
  }
  if (focused && !rows.empty()) {
    std::size_t s = selected.value_or(0);
    const std::size_t last = rows.size() - 1;
    if (widgets::pressed(in, widgets::Key::down)) selected = std::min(last, selected ? s + 1 : 0);
    if (widgets::pressed(in, widgets::Key::up)) selected = s > 0 ? s - 1 : 0;
    if (widgets::pressed(in, widgets::Key::home)) selected = 0;
    if (widgets::pressed(in, widgets::Key::end)) selected = last;
    if (widgets::pressed(in, widgets::Key::page_down)) selected = std::min(last, s + per_page);
    if (widgets::pressed(in, widgets::Key::page_up)) selected = s > per_page ? s - per_page : 0;
    // Typed letters select the next row whose name begins with them.
    std::vector<std::string> names;
    names.reserve(rows.size());
    for (const Row& row : rows)
      names.push_back(row.kind == Row::Kind::Package ? state.packages[row.index].name : state.links[row.index].name);
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    winui::RowSelection typed{.has_selection = selected.has_value(), .selected = selected.value_or(0)};
    if (winui::row_list_type_ahead(typed, "grabber-list", names, order)) selected = static_cast<std::size_t>(typed.selected);
    if (selected != std::optional(s) || !selected) {
      if (selected && *selected < static_cast<std::size_t>(first)) first = static_cast<float>(*selected);
      if (selected && *selected >= static_cast<std::size_t>(first) + per_page)
        first = static_cast<float>(*selected + 1 - per_page);
    }
    if (selected && *selected < rows.size()) {
      const Row& row = rows[*selected];
      if (widgets::pressed(in, widgets::Key::space)) {
        if (row.kind == Row::Kind::Package) flip_pkg = row.index;
        else flip_link = row.index;
      }
      if (row.kind == Row::Kind::Package) {
        const bool expanded = state.packages[row.index].expanded;
        if (widgets::pressed(in, widgets::Key::right) && !expanded) toggle_expand = row.index;
        if (widgets::pressed(in, widgets::Key::left) && expanded) toggle_expand = row.index;
      }
    }
  }

  if (toggle_expand) state.packages[*toggle_expand].expanded = !state.packages[*toggle_expand].expanded;
  if (flip_pkg) flip_package(state, *flip_pkg);
  if (flip_link) state.links[*flip_link].checked = !state.links[*flip_link].checked;
  if (selected && *selected < rows.size()) {
    const Row& row = rows[*selected];
    state.selected_package = row.kind == Row::Kind::Package ? row.index : state.links[row.index].package;
  }
  first = std::clamp(std::round(first), 0.0f, static_cast<float>(scrolls ? rows.size() - per_page : 0));
  ui.set<float>(first_key(), first);
  ui.set<int>(selected_key(), selected ? static_cast<int>(*selected) : -1);
  ui.set<bool>(focus_key(), focused);
}

}  // namespace grabber
