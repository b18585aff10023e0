#include "ui/menu/menu_window.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fmt/format.h>

#include "ui/menu/access_key.h"
#include "ui/menu/shortcut_hint.h"
#include "ui/paint/primitives.h"
#include "ui/text/caption.h"
#include "ui/text/style_shapers.h"
#include "ui/text/text_painter.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/whole_surface.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace chrome {
namespace {

using theme::Role;
using widgets::RectF;

constexpr float kMenuFontPoints = 12;  // points, when the theme names no menu font size

// The radio bullet: a 4 x 4 pattern of grey levels, each square at opacity round((v - 44) / 211 * 255).
constexpr unsigned char kBullet[4][4] = {{84, 202, 215, 84}, {215, 255, 255, 202}, {202, 255, 255, 215}, {84, 215, 202, 84}};

const fonts::TextShaper& menu_font() {
  const float size = theme::current_theme().sizes[theme::Size::font_ui];
  return text::shaper(fonts::Family::ui, size > 0 ? size : kMenuFontPoints);
}

ImU32 rgba(palette::Colour c) { return palette::straight_rgba(c); }

class LevelWindow : public window::AppFrame {
 public:
  explicit LevelWindow(std::shared_ptr<LevelLink> link) : link_(std::move(link)) {}
  void logic_step() override {}
  void ui_update() override {
    LevelLink& link = *link_;
    // The owner stopped drawing the popup: the window goes with it.
    if (!link.refreshed) {
      window::close_window(link.window);
      return;
    }
    link.refreshed = false;
    draw(link);
  }

 private:
  void draw(LevelLink& link) {
    ImGuiIO& io = ImGui::GetIO();
    const float s = window::zoom_factor();
    const float width = io.DisplaySize.x, height = io.DisplaySize.y;
    window::begin_whole_surface("level", ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImDrawList* list = window->DrawList;
    const paint::Painter p{list, io.DisplayFramebufferScale.x};
    const theme::ThemePalette& pal = theme::current_palette();
    const theme::Theme& t = theme::current_theme();

    // Keys pressed while this window had the focus go to the owner's next frame.
    const bool focused = (SDL_GetWindowFlags(window::window_of(ImGui::GetCurrentContext())) & SDL_WINDOW_INPUT_FOCUS) != 0;
    link.focused = link.focused || focused;
    widgets::FrameInput& in = widgets::current_input();
    for (const widgets::KeyPress& k : in.presses) {
      if (!k.mods.ctrl && !k.mods.command) link.keys.push_back(k.key);
    }

    const float L = 0, R = width;
    paint::fill_rect_snapped(p, RectF{0, 0, width, height}, pal[Role::menu]);
    widgets::MirrorScope span(L, R, link.right_to_left);
    // The toolkit's back end knows the pointer only in the window with the keyboard focus, which a
    // level never takes: SDL tells where it is over this window.
    std::optional<ImVec2> pointer;
    if (io.MousePos.x > -1e30f) {
      pointer = io.MousePos;
    } else if (SDL_Window* own = window::window_of(ImGui::GetCurrentContext()); own && SDL_GetMouseFocus() == own) {
      int px = 0, py = 0;
      SDL_GetMouseState(&px, &py);
      pointer = ImVec2(static_cast<float>(px), static_cast<float>(py));
    }
    const bool pointer_known = pointer.has_value();
    // The pointer moved when it was here before and is elsewhere now. Where the level opens under a
    // resting pointer, SDL reports the pointer coming in: that is no move, and a menu opened from
    // the keyboard keeps its first row lit until the pointer moves.
    const bool moved = pointer && last_pointer_ && (last_pointer_->x != pointer->x || last_pointer_->y != pointer->y);
    last_pointer_ = pointer;
    const ImVec2 at = pointer.value_or(ImVec2(0, 0));
    const bool released = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    const fonts::TextShaper& shaper = menu_font();
    text::TextPainter tp(shaper);
    const bool cues = pal.flags.access_keys_always || widgets::keyboard_cues_on();
    const float radius = std::clamp(std::round(t.sizes[theme::Size::radius_menu_item] * s), 0.0f, 255.0f);

    const bool first_level = link.depth == 0;
    std::optional<std::uint32_t> over_command;  // the first-level command row under the pointer
    float y = kFirstRowTop * s;
    for (std::size_t i = 0; i < link.rows.size(); ++i) {
      const MenuRow& row = link.rows[i];
      if (row.kind == RowKind::separator) {
        paint::fill_rect_snapped(p, widgets::mirror_rect(RectF{L + 9 * s, y + 4 * s, R - 9 * s, y + 5 * s}), pal[Role::menu_sep]);
        y += kSeparatorHeight * s;
        continue;
      }
      const float top = y, bottom = y + kRowHeight * s;
      const bool over = pointer_known && at.x >= L + 6 * s && at.x <= R - 6 * s && at.y >= top && at.y <= bottom;
      const auto index = static_cast<std::uint32_t>(i);
      if (over && moved && link.hot && *link.hot != i) link.pointer_row = index;
      const bool lit = (link.hot ? *link.hot == i : over) || link.open_row == index;
      const RectF fill{L + 6 * s, top, R - 6 * s, bottom};
      if (lit) {
        const RectF snapped = widgets::snap_rect(fill, p.pixels_per_point);
        list->AddRectFilled(ImVec2(snapped.min_x, snapped.min_y), ImVec2(snapped.max_x, snapped.max_y),
                            rgba(pal[Role::menu_hot]), radius);
      } else {
        paint::fill_rect_snapped(p, fill, pal[Role::menu_item]);
      }
      const palette::Colour label_colour = pal[row.enabled ? Role::menu_text : Role::menu_text_disabled];
      const palette::Colour glyph_colour = pal[row.enabled ? Role::menu_glyph : Role::menu_text_disabled];

      // The row's node: a menu item, or a list option of a drop-down list; the driver presses it.
      const AccessKeyLabel shown = parse_access_key(row.label);
      const bool hinted = !row.hint.empty() && row.kind != RowKind::submenu;
      const std::string_view label = hinted ? split_shortcut_hint(shown.text) : std::string_view(shown.text);
      const ImGuiID id = window->GetID(fmt::format("menu-item:{}:0:{}", link.key, i).c_str());
      const ImRect bb(ImVec2(fill.min_x, fill.min_y), ImVec2(fill.max_x, fill.max_y));
      ImGui::ItemSize(bb);
      widgets::item_add(bb, id);
      const bool list_row = link.mode == PopupMode::list;
      winui::widget_info_label(list_row ? widgets::NodeRole::list_option : widgets::NodeRole::menu_item,
                               text::caption_from_name(label), row.enabled);
      if (widgets::NodeTable* nodes = widgets::current_nodes()) {
        if (widgets::Node* node = nodes->recorded(id)) {
          if (list_row) {
            node->selected = row.checked;
          } else if (row.kind == RowKind::radio || row.checked) {
            node->checked = row.checked;
          }
          if (row.kind == RowKind::submenu) {
            node->has_popup = true;
            node->expanded = link.open_row == index;
          }
          // The highlighted row holds the menu's focus; a row's value is its key hint.
          if (!list_row) {
            node->focused = lit;
            node->value = row.kind == RowKind::submenu ? std::string() : row.hint;
          }
          node->position = static_cast<unsigned>(i);
          node->set_size = static_cast<unsigned>(link.rows.size());
        }
      }
      const bool chooses = row.enabled && (row.kind == RowKind::item || row.kind == RowKind::radio);
      if (chooses && (winui::press_requested(id) || (over && released))) link.chosen = i;
      if (first_level && over && (row.kind == RowKind::item || row.kind == RowKind::radio)) over_command = index;
      // A submenu row of the first level opens as the pointer comes onto it, or when pressed or
      // expanded by the driver; one inside a submenu never opens.
      if (first_level && row.kind == RowKind::submenu && row.enabled && link.open_row != index) {
        const bool pointed = over && (moved || !link.hot);
        if (pointed || winui::press_requested(id) || winui::expand_collapse_requests(id).expand) link.open_request = index;
      }

      // The label 38 from the start, its baseline 14 below the row's top; the access key underlined.
      const float x = L + 38 * s;
      const float baseline = top + 14 * s;
      const bool label_rtl = link.right_to_left && !row.left_to_right;
      const text::Rect painted = tp.paint(list, x, baseline - 1, label, label_colour, label_rtl, false);
      // The key hint right-aligned 24 before the far edge, always in the disabled text colour.
      if (hinted) {
        const float hint_x = R - 24 * s - tp.width(row.hint);
        tp.paint(list, hint_x, baseline - 1, row.hint, pal[Role::menu_text_disabled], link.right_to_left, false);
      }
      if (cues && shown.key) {
        const text::Underline u =
            text::access_key_underline(tp.measure(), shown.text, *shown.key, painted.left, label_rtl);
        paint::fill_rect_snapped(p, RectF{u.first, baseline + 2 * s, u.last + 1, baseline + 3 * s}, label_colour);
      }
      // The check mark and the bullet keep their shape and move to the other end in a right-to-left UI.
      const float shift = link.right_to_left ? width - 33 * s : 0;
      if (row.checked && row.kind == RowKind::item) {
        const ImVec2 mark[] = {ImVec2(L + 12.5f * s + shift, top + 11.5f * s), ImVec2(L + 15.5f * s + shift, top + 14.5f * s),
                               ImVec2(L + 20.5f * s + shift, top + 8.5f * s)};
        list->AddPolyline(mark, 3, rgba(glyph_colour), ImDrawFlags_None, 1.3f * s);
      } else if (row.checked && row.kind == RowKind::radio) {
        for (int line = 0; line < 4; ++line) {
          for (int col = 0; col < 4; ++col) {
            const float alpha = std::clamp(std::round((kBullet[line][col] - 44) / 211.0f * 255.0f), 0.0f, 255.0f);
            // Premultiplied: every channel takes the opacity.
            const auto part = [&](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * alpha / 255.0f)); };
            const palette::Colour c = palette::Colour::rgba(part(glyph_colour.r()), part(glyph_colour.g()),
                                                            part(glyph_colour.b()), part(glyph_colour.a()));
            const float bx = L + (15.0f + col) * s + shift, by = top + (9.0f + line) * s;
            paint::fill_rect_snapped(p, RectF{bx, by, bx + s, by + s}, c);
          }
        }
      } else if (row.kind == RowKind::submenu) {
        ImVec2 arrow[] = {ImVec2(R - 20.5f * s, top + 7.5f * s), ImVec2(R - 16.5f * s, top + 11.5f * s),
                          ImVec2(R - 20.5f * s, top + 15.5f * s)};
        if (link.right_to_left) {
          for (ImVec2& a : arrow) a.x = L + R - a.x;
        }
        list->AddPolyline(arrow, 3, rgba(glyph_colour), ImDrawFlags_None, 1.2f * s);
      }
      y = bottom;
    }
    // The open submenu closes once the pointer rested on a command row of the first level for
    // 0.35 s; passing over command rows on the way to the submenu keeps it open.
    if (first_level && over_command && link.open_row) {
      const auto now = std::chrono::steady_clock::now();
      if (!resting_since_ || resting_since_->first != *over_command) resting_since_ = {*over_command, now};
      const std::chrono::duration<double> rested = now - resting_since_->second;
      if (rested.count() >= kSubmenuCloseSeconds) {
        link.close_submenu = true;
        resting_since_.reset();
      } else {
        window::repaint_after(std::chrono::milliseconds(60));
      }
    } else {
      resting_since_.reset();
    }
    // The border a native menu window would have.
    list->AddRect(ImVec2(0.5f, 0.5f), ImVec2(width - 0.5f, height - 0.5f), rgba(pal[Role::menu_border]), 0, ImDrawFlags_None, 1);
    window::end_whole_surface();
    // What the owner acts on comes in its next frame.
    if (link.chosen || link.pointer_row || link.open_request || link.close_submenu || !link.keys.empty()) {
      window::repaint_after(std::chrono::milliseconds(0));
    }
  }

  std::shared_ptr<LevelLink> link_;
  std::optional<ImVec2> last_pointer_;  // where the pointer was in the last frame
  // Since when the pointer rests on a first-level command row while a submenu is open.
  std::optional<std::pair<std::uint32_t, std::chrono::steady_clock::time_point>> resting_since_;
};

}  // namespace

std::string level_title(unsigned depth) { return fmt::format("zarodownload menu {}", depth); }

std::uint64_t open_level_window(const std::shared_ptr<LevelLink>& link, Point at, LevelSize pixels) {
  window::WindowOptions o;
  o.kind = window::WindowKind::popup;
  o.app_id = "zarodownload";
  o.title = level_title(link->depth);
  o.position = window::Point{static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y))};
  o.inner_size = {std::max(1, static_cast<int>(std::lround(pixels.width))),
                  std::max(1, static_cast<int>(std::lround(pixels.height)))};
  o.min_inner_size = {1, 1};
  o.takes_focus = false;
  o.taskbar_button = false;
  link->refreshed = true;
  link->window = window::open_window(o, std::make_unique<LevelWindow>(link));
  return link->window;
}

std::optional<Area> work_area_at(Point p) {
  const SDL_Point point{static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
  int display = SDL_GetPointDisplayIndex(&point);
  if (display < 0) return std::nullopt;
  SDL_Rect r{};
  if (SDL_GetDisplayUsableBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0) return std::nullopt;
  return Area{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.x + r.w),
              static_cast<float>(r.y + r.h)};
}

}  // namespace chrome
