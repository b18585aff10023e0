/*
 * Lays out, draws and hit-tests the strip of menu titles. menubar_titles translates and measures
 * the titles in points; menubar and menubar_title_at both turn that layout into pixel cells
 * through cell(), so what is drawn and what is hit agree. menubar keeps no state of its own: the
 * caller passes in which menu is open and must act on the returned outcome, which takes effect in
 * the next call. Both functions open a MirrorScope before they compute a cell, because cell()
 * mirrors its rectangle.
 */
#include "windows/menus/menubar.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include "texts/ui_language.h"
#include "ui/menu/access_key.h"
#include "ui/paint/primitives.h"
#include "ui/text/caption.h"
#include "ui/text/classic_width.h"
#include "ui/text/style_shapers.h"
#include "ui/text/text_measure.h"
#include "ui/text/text_painter.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/menubar_captions.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"
#include "windows/menus/main_menus.h"

namespace chrome {
namespace {

using theme::Role;
using widgets::RectF;

// One title's fixed place in points. Both x and text_x count from the bar's left edge, so text_x
// is x + 7: the third cell starts at 42 + 32 = 74 and its label at 81.
struct Designed {
  float x, width, text_x;
};
constexpr Designed kDesigned[] = {{0, 42, 7}, {42, 32, 49}, {74, 73, 81}, {147, 39, 154}, {186, 39, 193}};
constexpr float kTitlePadding = 14.0f;  // a measured cell: its label + 7 on either side

// The same shaper measures and paints the titles, so a cell fits its label. A theme without a
// positive size falls back to 12.
const fonts::TextShaper& bar_font() {
  const float size = theme::current_theme().sizes[theme::Size::font_ui];
  return text::shaper(fonts::Family::ui, size > 0 ? size : 12.0f);
}

// The cell of `t` on the bar at (x, width) in pixels, mirrored in a right-to-left UI.
RectF cell(const MenubarTitle& t, float x, float y, float zoom) {
  // Zoom is applied before mirroring: at zoom 1.5 on a bar at x = 0, the cell from 42 to 74 points
  // covers 63 to 111 pixels.
  return widgets::mirror_rect(RectF{(x + t.x) * zoom, y * zoom, (x + t.x + t.width) * zoom, (y + kMenubarHeight) * zoom});
}

}  // namespace

std::vector<MenubarTitle> menubar_layout(std::span<const std::string_view> english, std::span<const std::string> translated,
                                         const LabelWidths& widths) {
  std::vector<MenubarTitle> out;
  // One differing title, or a count other than that of kDesigned, sends all titles to the measured
  // layout; the two layouts are never mixed, so cells can't overlap. The count test also keeps
  // kDesigned[i] in range.
  bool untranslated = english.size() == translated.size() && english.size() == std::size(kDesigned);
  for (std::size_t i = 0; untranslated && i < english.size(); ++i) untranslated = english[i] == translated[i];
  float x = 0;
  for (std::size_t i = 0; i < translated.size(); ++i) {
    if (untranslated) {
      out.push_back({translated[i], kDesigned[i].x, kDesigned[i].width, kDesigned[i].text_x});
      continue;
    }
    // The width is taken without the access-key mark, which isn't drawn. A label 30 wide gets a
    // cell of 44, and the next cell starts 44 further on.
    const float width = label_width(widths, parse_access_key(translated[i]).text) + kTitlePadding;
    out.push_back({translated[i], x, width, x + kTitlePadding / 2});
    x += width;
  }
  return out;
}

std::vector<MenubarTitle> menubar_titles() {
  const std::vector<std::string> translated =
      menubar_captions(i18n::catalogue(), i18n::current_language(), menus::kMenubarTitles);
  const float zoom = window::zoom_factor();
  const fonts::TextShaper& shaper = bar_font();
  LabelWidths widths;
  widths.classic = [](std::string_view t) { return static_cast<float>(text::classic_text_width(t)); };
  // The shaper measures in pixels and the layout is in points, hence the division. The captured
  // references are used up before this function returns.
  widths.shaped = [&](std::string_view t) { return shaper.width(t) / zoom; };
  return menubar_layout(menus::kMenubarTitles, translated, widths);
}

MenubarOutcome menubar(float x, float y, float width, bool open, std::size_t index) {
  MenubarOutcome outcome;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!window) return outcome;
  const float zoom = window::zoom_factor();
  const ImGuiIO& io = ImGui::GetIO();
  const paint::Painter p{window->DrawList, io.DisplayFramebufferScale.x};
  const theme::ThemePalette& pal = theme::current_palette();
  const bool rtl = i18n::catalogue().is_rtl(i18n::current_language());
  // Must stand before the first cell() call below and last until the titles are done.
  widgets::MirrorScope span(x * zoom, (x + width) * zoom, rtl);

  const float left = x * zoom, right = (x + width) * zoom, top = y * zoom;
  // The order matters: the fill covers 0 to 19 points, then the bottom line is painted over its
  // last point, and the menubar line takes the point from 19 to 20.
  paint::fill_rect_snapped(p, RectF{left, top, right, top + 19 * zoom}, pal[Role::menubar]);
  paint::fill_rect_snapped(p, RectF{left, top + 18 * zoom, right, top + 19 * zoom}, pal[Role::menubar_bottom]);
  paint::fill_rect_snapped(p, RectF{left, top + 19 * zoom, right, top + 20 * zoom}, pal[Role::menubar_line]);

  // The bar's own node under its titles.
  const ImGuiID bar_id = window->GetID("menubar-node");
  const ImRect bar(ImVec2(left, top), ImVec2(right, top + kMenubarHeight * zoom));
  ImGui::ItemSize(bar);
  // Added before the titles, which lie on top of it and name it as their parent. It takes no part
  // in tabbing or keyboard navigation.
  widgets::item_add(bar, bar_id, nullptr, ImGuiItemFlags_NoTabStop | ImGuiItemFlags_NoNav);
  winui::widget_info_label(widgets::NodeRole::menu_bar, "", true);

  // True for the whole frame and for a release of any of the three buttons, wherever the pointer
  // is; it isn't tied to a title.
  const bool released = ImGui::IsMouseReleased(ImGuiMouseButton_Left) || ImGui::IsMouseReleased(ImGuiMouseButton_Right) ||
                        ImGui::IsMouseReleased(ImGuiMouseButton_Middle);
  text::TextPainter tp(bar_font());
  const bool cues = pal.flags.access_keys_always || widgets::keyboard_cues_on();
  // Laid out afresh in each call, so a change of language, theme font or zoom shows at once.
  const std::vector<MenubarTitle> titles = menubar_titles();
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const MenubarTitle& t = titles[i];
    const RectF c = cell(t, x, y, zoom);
    // The id comes from the index and not the label, so it stays the same when the language
    // changes.
    const ImGuiID id = window->GetID(fmt::format("menubar:{}", i).c_str());
    const ImRect bb(ImVec2(c.min_x, c.min_y), ImVec2(c.max_x, c.max_y));
    widgets::item_add(bb, id, nullptr, ImGuiItemFlags_NoTabStop);
    bool hovered = false, held = false;
    const bool clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held);
    const AccessKeyLabel shown = parse_access_key(t.label);
    winui::widget_info_label(widgets::NodeRole::menubar_item, text::caption_from_name(shown.text), true);
    const bool is_open = open && index == i;
    winui::set_menubar_item_node(id, static_cast<int>(i), open ? std::optional<int>(static_cast<int>(index)) : std::nullopt);
    // The titles are the bar's own.
    if (widgets::NodeTable* nodes = widgets::current_nodes())
      if (widgets::Node* node = nodes->recorded(id)) node->parent = bar_id;
    if (widgets::NodeTable* nodes = widgets::current_nodes()) {
      if (widgets::Node* node = nodes->recorded(id)) {
        // The open title offers collapse and the others offer expand, matching the requests
        // answered further down.
        node->actions |= widgets::action_bit(is_open ? widgets::NodeAction::collapse : widgets::NodeAction::expand);
        node->position = static_cast<unsigned>(i);
        node->set_size = static_cast<unsigned>(titles.size());
      }
    }

    if (is_open) {
      paint::fill_rect_snapped(p, c, pal[Role::menubar_open]);
    } else if (!open && hovered) {
      // The hover colour shows only while no menu is open, and leaves a point free at the top and
      // bottom of the cell.
      paint::fill_rect_snapped(p, RectF{c.min_x, c.min_y + zoom, c.max_x, c.max_y - zoom}, pal[Role::menubar_hot]);
    }
    const float baseline = top + 13 * zoom;
    // Painted before the underline, which needs the label's real left edge; that edge depends on
    // the text direction.
    const text::Rect painted = tp.paint(window->DrawList, (x + t.text_x) * zoom, baseline - 1, shown.text,
                                        pal[Role::menu_text], rtl, false);
    if (cues) {
      const text::Underline u = text::access_key_underline(tp.measure(), shown.text, shown.key.value_or(0), painted.left, rtl);
      paint::fill_rect_snapped(p, RectF{u.first, top + 15 * zoom, u.last + 1, top + 16 * zoom}, pal[Role::menu_text]);
    }

    // `outcome` holds one answer, so if several titles answer in one frame the last of them
    // stands.
    const winui::ExpandCollapseRequests asked = winui::expand_collapse_requests(id);
    const bool pressed = clicked || winui::press_requested(id);
    // Tested before a press, so a collapse of the open title wins when both arrive together.
    if (is_open && asked.collapse) {
      outcome = {MenubarOutcome::Kind::press, true, i};
    } else if (pressed) {
      // A press without a pointer click has no button to let go of, so it counts as released.
      outcome = {MenubarOutcome::Kind::press, released || !clicked, i};
    } else if (asked.expand && !is_open) {
      outcome = {MenubarOutcome::Kind::press, released, i};
    } else if (open && hovered && index != i) {
      outcome = {MenubarOutcome::Kind::hover, false, i};
    }
    // The bar was just drawn with the old open state; the repaint lets the caller's change appear
    // without waiting for further input.
    if (pressed || asked.expand || asked.collapse) window::repaint_after(std::chrono::milliseconds(0));
  }
  return outcome;
}

bool menubar_title_at(float x, float y, float width, float px, float py) {
  const float zoom = window::zoom_factor();
  const bool rtl = i18n::catalogue().is_rtl(i18n::current_language());
  widgets::MirrorScope span(x * zoom, (x + width) * zoom, rtl);
  // `px` and `py` are compared with zoomed cells, so they are pixels while x, y and width are
  // points. Edges count as inside, including the one two cells share.
  for (const MenubarTitle& t : menubar_titles()) {
    const RectF c = cell(t, x, y, zoom);
    if (px >= c.min_x && px <= c.max_x && py >= c.min_y && py <= c.max_y) return true;
  }
  return false;
}

}  // namespace chrome
