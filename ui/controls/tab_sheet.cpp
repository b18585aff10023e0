/*
 * Paints a sheet's page and its tabs, and turns clicks, asked presses and keys into the index of a
 * newly chosen tab. Each frame the captions are translated, laid out in window units from
 * x_origin, then taken tab by tab through input, accessibility node and painting. The page goes
 * first, the unselected tabs next and the selected tab last, because later fills cover earlier
 * ones. The selected index is not changed here: the caller gets the choice back, while the
 * keyboard focus is moved and remembered here from frame to frame.
 */
#include "ui/controls/tab_sheet.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <string_view>

#include "ui/layout/tab_layout.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/text/caption.h"
#include "ui/text/elide.h"
#include "ui/text/style_shapers.h"
#include "ui/text/text_painter.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/zoom.h"

namespace winui {
namespace {

using theme::Role;
using widgets::RectF;

// Fills in points from the sheet's corner, exclusive ends, turned around in the mirror span.
struct SheetPainter {
  paint::Painter painter;
  float x = 0, y = 0, scale = 1;
  void fill(float x0, float y0, float x1, float y1, palette::Colour colour) const {
    if (x1 <= x0 || y1 <= y0) return;
    paint::fill_rect_snapped(painter, widgets::mirror_rect({x + x0 * scale, y + y0 * scale, x + x1 * scale, y + y1 * scale}),
                             colour);
  }
  // A 1 point line over the inclusive ends.
  void line(float x0, float y0, float x1, float y1, palette::Colour colour) const { fill(x0, y0, x1 + 1, y1 + 1, colour); }
};

// The id comes from the sheet's corner, cut to whole numbers, and the tab's index, not from the
// caption, so a change of language keeps it and moving the sheet by a whole unit changes it. Tab 1
// at 12.7, 40 hashes "tab-light:12:40:1".
std::uint32_t tab_id(ImGuiWindow* window, const RectF& rect, std::size_t i) {
  const auto whole = [](float v) { return std::isfinite(v) ? static_cast<long long>(v) : 0LL; };
  const std::string key = fmt::format("tab-light:{}:{}:{}", whole(rect.min_x), whole(rect.min_y), i);
  return window->GetID(key.c_str());
}

// chosen is a click or an asked press on this tab; moved_to is where the keys lead from the
// focused selected tab.
struct TabInput {
  bool chosen = false;
  std::optional<std::size_t> moved_to;
};

// One tab: its input, its node and its face. Geometry in window units, relative to the origin.
TabInput tab_item(ImGuiWindow* window, float x_origin, const RectF& sheet, const LaidOutTab& tab, std::size_t i,
                  std::size_t count, bool selected, text::TextPainter& tp, float scale) {
  TabInput out;
  ImGuiContext& g = *GImGui;
  const theme::ThemePalette& palette = theme::current_palette();
  // Logical extents in points from the sheet's corner (inclusive).
  const float x0 = (x_origin - sheet.min_x) / scale + (selected ? tab.sel_x0 : tab.x0) / scale;
  const float x1 = (x_origin - sheet.min_x) / scale + (selected ? tab.sel_x1 : tab.x1) / scale;
  // Row 20 is the page's top border, which the tabs overlap; an unselected tab starts 2 points
  // lower than the selected one.
  const float top = selected ? 0 : 2, bottom = 20;
  const RectF logical{sheet.min_x + x0 * scale, sheet.min_y + top * scale, sheet.min_x + (x1 + 1) * scale,
                      sheet.min_y + (bottom + 1) * scale};
  // The hit test, the focus ring and the hover text use this mirrored rectangle; SheetPainter
  // mirrors by itself and so gets the unmirrored points.
  const RectF r = widgets::mirror_rect(logical);
  const ImRect bb(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y));

  const std::uint32_t id = tab_id(window, sheet, i);
  // The strip is one tab stop, its selected tab. A page chosen while a tab had the focus (a click,
  // an arrow, Ctrl+Tab) hands it to the new selected tab, whose id may differ from the one that
  // had it (the rows of a two-row strip swap places).
  // Kept per strip: by the id scope it is drawn in and its left edge, which stay when a two-row
  // strip's rows swap, and tell apart two strips of one window.
  widgets::UiState& ui = widgets::ui_state();
  const auto left = std::isfinite(sheet.min_x) ? static_cast<long long>(sheet.min_x) : 0LL;
  const std::uint64_t scope = window->IDStack.empty() ? 0u : window->IDStack.back();
  const widgets::WidgetId had_focus =
      widgets::state_id("tab-focus", (scope << 32) ^ static_cast<std::uint32_t>(left));
  if (selected && g.NavWindow == window) {
    const auto last = ui.get<std::uint32_t>(had_focus);
    // The focus moves just when the remembered tab still has it, so a control focused since then
    // keeps it.
    if (last && *last != id && g.NavId == *last) ImGui::SetFocusID(id, window);
  }
  // The other tabs answer the pointer only: never a tab stop, nor the window's opening focus.
  widgets::item_add(bb, id, nullptr, selected ? ImGuiItemFlags_Inputable : ImGuiItemFlags_NoTabStop | ImGuiItemFlags_NoNav);
  bool hovered = false, held = false;
  const bool clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held);
  // Looks at the item just handled, so it must follow the button call. The keys below work for a
  // focused tab alone, hence the focus on activation.
  if (selected && ImGui::IsItemActivated() && g.NavId != id) ImGui::SetFocusID(id, window);
  if (g.NavId == id && g.NavWindow == window) ui.set<std::uint32_t>(had_focus, id);
  const bool focused = selected && g.NavId == id && g.NavWindow == window;

  widget_info_label(widgets::NodeRole::tab, tab.whole, true, selected);
  if (widgets::NodeTable* table = widgets::current_nodes()) {
    if (widgets::Node* node = table->recorded(id)) {
      node->text = text::accessible_label(tab.shown);  // what the tab shows: whole, or cut with "..."
      node->selected = selected;
      node->focused = focused;
      node->position = static_cast<unsigned>(i + 1);
      node->set_size = static_cast<unsigned>(count);
    }
  }
  if (!selected && (clicked || press_requested(id))) out.chosen = true;

  if (focused) {
    int right = 0, left = 0;
    bool home = false, end = false;
    for (widgets::KeyPress& press : widgets::current_input().presses) {
      // Presses with these modifiers are left unconsumed for others; Shift is not looked at, so
      // Shift+Right counts as Right.
      if (press.consumed || press.mods.alt || press.mods.ctrl || press.mods.command) continue;
      switch (press.key) {
        case widgets::Key::right: ++right; break;
        case widgets::Key::left: ++left; break;
        case widgets::Key::home: home = true; break;
        case widgets::Key::end: end = true; break;
        // This continues the loop and so skips the line that consumes the press.
        default: continue;
      }
      press.consumed = true;
    }
    const std::size_t target = tab_key_target(i, count, right, left, home, end, widgets::in_mirror_span());
    if (target != i) {
      out.moved_to = target;
      // The focus goes ahead of the selection: the caller learns of the target when this frame's
      // call returns.
      ImGui::SetFocusID(tab_id(window, sheet, target), window);
    }
  }

  // The face: open towards the page when selected.
  const SheetPainter sp{{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x}, sheet.min_x, sheet.min_y, scale};
  const palette::Colour line = palette[Role::header_line];
  const palette::Colour face = palette[selected ? Role::tab_page : hovered ? Role::tab_hot : Role::tab];
  sp.fill(x0, top, x1 + 1, bottom + 1, face);
  sp.line(x0 + 1, top, x1 - 1, top, line);
  sp.line(x0, top + 1, x0, bottom, line);
  sp.line(x1, top + 1, x1, bottom, line);
  if (selected) {
    // Paints the page's colour over the stretch of the page's top border between the tab's sides;
    // this needs the page painted before the tabs.
    sp.line(x0 + 1, bottom, x1 - 1, bottom, palette[Role::tab_page]);
  } else {
    sp.line(x0, bottom, x1, bottom, line);
  }

  // The caption; the painter turns its place around in the mirror span.
  const float caption_y = sheet.min_y + (selected ? 13 : 15) * scale;
  tp.paint(window->DrawList, x_origin + tab.caption_x, caption_y, tab.shown, palette[Role::text], widgets::in_mirror_span(),
           false);
  if (focused) {
    const theme::Theme& t = theme::current_theme();
    paint::focus_rect(sp.painter, {r.min_x + 2 * scale, r.min_y + 2 * scale, r.max_x - 2 * scale, r.max_y - 2 * scale},
                      t.sizes[theme::Size::radius], widgets::update_keyboard_in_use(window->RootWindow->ID));
  }
  if (tab.shown != tab.whole) {
    paint::hover_full_text(paint::RectF{r.min_x, r.min_y, r.max_x, r.max_y}, paint::full_text_id({"tab", tab.whole}),
                           tab.whole);
  }
  return out;
}

}  // namespace

// Goes from the narrowest up and keeps a width as long as all the wider ones could be cut to it.
// For 30, 50 and 100 in a space of 150: 3 * 30 = 90 fits, 30 + 2 * 50 = 130 fits, 80 + 100 does
// not, so the cap is 150 - 80 = 70. No widths give kNoCap.
float width_cap(std::span<const float> widths, float space) {
  std::vector<float> sorted(widths.begin(), widths.end());
  std::ranges::sort(sorted);
  float sum = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const float left = static_cast<float>(sorted.size() - i);
    if (sorted[i] * left + sum > space) return std::floor((space - sum) / left);
    sum += sorted[i];
  }
  return kNoCap;
}

std::vector<LaidOutTab> tab_captions(const text::TextMeasure& m, std::span<const std::string> captions, float left,
                                     float right, float gap, float inset) {
  std::vector<float> wanted;
  std::vector<std::string_view> views;
  for (const std::string& c : captions) {
    wanted.push_back(std::ceil(m.width(c)) + 2 * inset);
    views.push_back(c);
  }
  // The size is unsigned, so an empty list must not reach the subtraction.
  const float space = right - left - static_cast<float>(captions.size() > 0 ? captions.size() - 1 : 0) * gap;
  const float cap = width_cap(wanted, space);
  const TabStrip strip{.left = left, .max_tab_width = cap, .inner_padding = inset, .spacing = gap};
  const std::vector<TabCaption> placed = tab_caption_layout(m, views, strip);
  std::vector<LaidOutTab> tabs;
  tabs.reserve(placed.size());
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const TabCaption& p = placed[i];
    LaidOutTab t;
    t.x0 = p.x;
    t.x1 = p.x + p.width;
    t.sel_x0 = p.x - 2;
    t.sel_x1 = p.x + p.width + 2;
    // Centres the caption as placed, measured again because the layout may have cut it.
    t.caption_x = p.x + std::floor((p.width - m.width(p.caption)) / 2);
    t.shown = p.caption;
    t.whole = captions[i];
    tabs.push_back(std::move(t));
  }
  return tabs;
}

std::vector<LaidOutTab> sheet_layout(const text::TextMeasure& m, std::span<const DesignedTab> tabs,
                                     std::span<const std::string> translated, float width, float scale) {
  // One caption that differs from the design, together with one tab that is not fitted, sends the
  // whole sheet to the layout by caption widths. A sheet without tabs counts as English and gives
  // an empty list.
  bool english = true, fitted = !tabs.empty();
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    english = english && i < translated.size() && translated[i] == tabs[i].caption;
    fitted = fitted && tabs[i].fitted;
  }
  if (english || fitted) {
    std::vector<LaidOutTab> out;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      const DesignedTab& t = tabs[i];
      // The caption starts from the selected extent in both states, so selecting a tab does not
      // shift it sideways.
      LaidOutTab tab{t.sel_x0 * scale, t.sel_x1 * scale, t.x0 * scale, t.x1 * scale, (t.sel_x0 + kTabInset) * scale,
                     t.caption, t.caption};
      if (fitted) {
        tab.whole = i < translated.size() ? translated[i] : t.caption;
        // 3 points stay free at each side: x0 10 and x1 80 at scale 1 leave room for 64.
        const float room = (t.x1 - t.x0 - 6) * scale;
        tab.shown = m.width(tab.whole) > room ? text::elide_to_width(m, tab.whole, room) : tab.whole;
        tab.caption_x = tab.x0 + std::floor((tab.x1 - tab.x0 - m.width(tab.shown)) / 2);
      }
      out.push_back(std::move(tab));
    }
    return out;
  }
  if (tabs.empty()) return {};
  const float left = tabs.front().x0 * scale;
  const float right = width + (tabs.front().sel_x0 - 5) * scale;
  return tab_captions(m, translated.first(std::min(translated.size(), tabs.size())), left, right, kTabGap * scale,
                      kTabInset * scale);
}

std::size_t tab_key_target(std::size_t i, std::size_t count, int right, int left, bool home, bool end,
                           bool right_to_left) {
  if (count == 0) return i;
  const long long d = right_to_left ? -1 : 1;
  // Signed arithmetic lets the target run below 0 until the clamp: Right twice from tab 1 of 4
  // gives 3, and right to left it gives -1, clamped to 0.
  long long target = static_cast<long long>(i) + d * (right - left);
  // Home and End replace the arrows' result and are not turned around; with both pressed End wins.
  if (home) target = 0;
  if (end) target = static_cast<long long>(count) - 1;
  return static_cast<std::size_t>(std::clamp<long long>(target, 0, static_cast<long long>(count) - 1));
}

std::optional<std::size_t> tab_sheet(float x_origin, const RectF& rect, std::span<const DesignedTab> tabs,
                                     std::size_t selected, const intl::Catalogue& catalogue,
                                     intl::LanguageIndex language, bool keeps_lost_focus) {
  ImGuiContext* ui = ImGui::GetCurrentContext();
  ImGuiWindow* window = ui ? ui->CurrentWindow : nullptr;
  if (!window) return std::nullopt;
  const float scale = window::zoom_factor();
  const theme::ThemePalette& palette = theme::current_palette();
  const SheetPainter sp{{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x}, rect.min_x, rect.min_y, scale};
  const float w = (rect.max_x - rect.min_x) / scale, h = (rect.max_y - rect.min_y) / scale;

  // The page: its face, its border, and the margins right of and below it.
  sp.fill(0, 20, w - 2, h - 1, palette[Role::tab_page]);
  const palette::Colour line = palette[Role::header_line];
  sp.line(0, 20, w - 3, 20, line);
  sp.line(0, h - 2, w - 3, h - 2, line);
  sp.line(0, 20, 0, h - 2, line);
  sp.line(w - 3, 20, w - 3, h - 2, line);
  // The border ends at w - 3 and h - 2, which leaves a margin 2 points wide at the right and 1
  // point high below.
  sp.fill(w - 2, 20, w, h, palette[Role::tab]);
  sp.fill(0, h - 1, w, h, palette[Role::tab]);

  std::vector<std::string> translated;
  translated.reserve(tabs.size());
  // One caption per tab, in tab order, since the layout pairs the two lists by index.
  for (const DesignedTab& t : tabs) translated.emplace_back(catalogue.translate(language, t.caption));
  // The dialog's own font: the windows lay their tabs out by their captions in it.
  text::TextPainter tp(text::shaper(fonts::Family::tahoma, theme::current_theme().sizes[theme::Size::font_dialog]));
  const std::vector<LaidOutTab> laid = sheet_layout(tp.measure(), tabs, translated, rect.max_x - rect.min_x, scale);

  std::optional<std::size_t> chosen;
  // Among clicks the first one wins, but a key move replaces it; a key move comes from the
  // selected tab, which is handled last.
  const auto take = [&](const TabInput& in, std::size_t i) {
    if (in.chosen && !chosen) chosen = i;
    if (in.moved_to) chosen = in.moved_to;
  };
  // The others first, in order; the selected tab last, over its neighbours' edges.
  for (std::size_t i = 0; i < laid.size(); ++i) {
    if (i != selected) take(tab_item(window, x_origin, rect, laid[i], i, laid.size(), false, tp, scale), i);
  }
  // An index past the last tab selects none: the tabs are all drawn unselected and no focus heir
  // is named.
  if (selected < laid.size()) {
    take(tab_item(window, x_origin, rect, laid[selected], selected, laid.size(), true, tp, scale), selected);
    if (keeps_lost_focus) widgets::note_focus_heir(tab_id(window, rect, selected));
  }
  return chosen;
}

}  // namespace winui
