#include "windows/toolbar/toolbar.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <vector>

#include "i18n/placeholders.h"
#include "ui/icons/toolbar_pictures.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/text/elide.h"
#include "ui/text/style_shapers.h"
#include "ui/text/text_painter.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_windows.h"
#include "ui/window/zoom.h"
#include "windows/menus/toolbar_widths.h"
#include "windows/toolbar/toolbar_fit.h"

namespace chrome {
namespace {

using theme::Role;
using widgets::RectF;

// Band metrics, points below the origin.
constexpr float kLineTop = 20, kFaceTop = 22, kBandBottom = 90, kHoverBottom = 87;
constexpr float kIconTop = 29.5f, kIconSize = 32, kCaptionBaseline = 78, kAnchorBelow = 85;
constexpr float kDividerTop = 41, kDividerBottom = 65, kArrowTop = 51;

// The toolbar's font measured in points (its shaper is zoomed).
class PointsMeasure final : public text::TextMeasure {
 public:
  PointsMeasure(const text::TextMeasure& pixels, float zoom) : pixels_(pixels), zoom_(zoom) {}
  [[nodiscard]] float width(std::string_view s) const override { return pixels_.width(s) / zoom_; }

 private:
  const text::TextMeasure& pixels_;
  float zoom_;
};

// Points from the window's origin to the window's pixels.
struct ToPixels {
  ImVec2 base;
  float zoom;
  [[nodiscard]] RectF operator()(float x0, float y0, float x1, float y1) const {
    return RectF{base.x + x0 * zoom, base.y + y0 * zoom, base.x + x1 * zoom, base.y + y1 * zoom};
  }
};

void fill(const paint::Painter& p, const RectF& r, palette::Colour c) {
  paint::fill_rect_snapped(p, widgets::mirror_rect(r), c);
}

// A 1-point border inside `r` (already in pixels, logical).
void border(const paint::Painter& p, const RectF& r, float unit, palette::Colour c) {
  fill(p, {r.min_x, r.min_y, r.max_x, r.min_y + unit}, c);
  fill(p, {r.min_x, r.max_y - unit, r.max_x, r.max_y}, c);
  fill(p, {r.min_x, r.min_y, r.min_x + unit, r.max_y}, c);
  fill(p, {r.max_x - unit, r.min_y, r.max_x, r.max_y}, c);
}

// A button's place in points: its leading x, the band's origin y, the body's and the whole width.
struct ButtonPlace {
  float x = 0, y = 0, body = 0, full = 0;
  bool split = false;
};

// The hover look: the part under the pointer hot (pressed while held), the other faint, each with
// a 1-point border; the dividing line between body and drop-down part.
void paint_hover_look(const paint::Painter& p, const ToPixels& px, const theme::ThemePalette& palette,
                      const ButtonPlace& b, bool on_arrow, bool held) {
  const float unit = px.zoom;
  const palette::Colour hot = palette[held ? Role::toolbar_pressed : Role::toolbar_hot];
  const palette::Colour faint = palette[Role::toolbar_hot_faint];
  const RectF body = px(b.x, b.y + kFaceTop, b.x + b.body, b.y + kHoverBottom);
  fill(p, body, on_arrow ? faint : hot);
  border(p, body, unit, palette[Role::toolbar_hot_border]);
  if (!b.split) return;
  const RectF part = px(b.x + b.body - 1, b.y + kFaceTop, b.x + b.full, b.y + kHoverBottom);
  fill(p, part, on_arrow ? hot : faint);
  border(p, part, unit, palette[Role::toolbar_hot_border]);
  fill(p, px(b.x + b.body - 1, b.y + kFaceTop, b.x + b.body, b.y + kHoverBottom), palette[Role::toolbar_hot_edge]);
}

// A split button's etched divider (when no hover look is drawn) and its drop-down arrow, a
// downward triangle 7 points wide at the top.
void paint_split_marks(const paint::Painter& p, const ToPixels& px, const theme::ThemePalette& palette,
                       const ButtonPlace& b, bool etched) {
  if (etched) {
    fill(p, px(b.x + b.body - 1, b.y + kDividerTop, b.x + b.body, b.y + kDividerBottom),
         palette[Role::toolbar_split_shadow]);
    fill(p, px(b.x + b.body, b.y + kDividerTop, b.x + b.body + 1, b.y + kDividerBottom),
         palette[Role::toolbar_split_light]);
  }
  const float centre = b.x + b.body + 7;
  for (int row = 0; row < 4; ++row) {
    const float h = static_cast<float>(3 - row);
    fill(p, px(centre - h, b.y + kArrowTop + row, centre + h + 1, b.y + kArrowTop + row + 1),
         palette[Role::toolbar_arrow]);
  }
}

// Records a node for a button part, with its rectangle as painted in physical pixels.
void record_node(widgets::NodeId id, std::string author_id, std::string_view caption, std::string_view shown,
                 const RectF& painted, bool enabled, bool has_popup) {
  widgets::NodeTable* table = widgets::current_nodes();
  if (!table) return;
  const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
  widgets::Node node;
  node.id = id;
  node.role = widgets::NodeRole::button;
  node.name = std::string(caption);
  node.author_id = std::move(author_id);
  node.text = std::string(shown);
  node.rect = {painted.min_x * scale, painted.min_y * scale, (painted.max_x - painted.min_x) * scale,
               (painted.max_y - painted.min_y) * scale};
  node.enabled = enabled;
  node.has_popup = has_popup;
  if (enabled) node.actions |= widgets::action_bit(widgets::NodeAction::press);
  table->record(std::move(node));
}

}  // namespace

std::string toolbar_node_id(std::uint8_t index, bool drop_down) {
  return drop_down ? fmt::format("tb{}-menu", index) : fmt::format("tb{}", index);
}

ToolbarOutcome toolbar(float x, float y, float width, std::span<const ToolbarButton> buttons) {
  ToolbarOutcome outcome;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!window) return outcome;
  const ImGuiIO& io = ImGui::GetIO();
  const float zoom = window::zoom_factor();
  const ToPixels px{ImGui::GetWindowPos(), zoom};
  const paint::Painter p{window->DrawList, io.DisplayFramebufferScale.x};
  const theme::ThemePalette& palette = theme::current_palette();
  const fonts::TextShaper& shaper =
      text::shaper(fonts::Family::tahoma, theme::current_theme().sizes[theme::Size::font_dialog]);
  text::TextPainter tp(shaper);
  const PointsMeasure measure(shaper, zoom);
  const bool rtl = widgets::in_mirror_span();

  // Fitting: each caption measured, then one common cap while they do not all fit.
  std::vector<ToolbarCaption> captions;
  captions.reserve(buttons.size());
  for (const ToolbarButton& b : buttons) captions.push_back({b.caption, b.slot});
  const std::vector<ToolbarButtonWidth> measured = toolbar_button_widths(measure, captions);
  std::vector<ToolbarFitButton> fit;
  fit.reserve(buttons.size());
  for (std::size_t i = 0; i < buttons.size(); ++i)
    fit.push_back({measured[i].width + kToolbarCaptionPad, toolbar_split(buttons[i].slot)});
  const std::optional<float> cap = toolbar_width_cap(fit, width);

  // The band: two lines and the face.
  fill(p, px(x, y + kLineTop, x + width, y + kLineTop + 1), palette[Role::toolbar_line]);
  fill(p, px(x, y + kLineTop + 1, x + width, y + kFaceTop), palette[Role::toolbar_line_light]);
  {
    const RectF face = widgets::mirror_rect(px(x, y + kFaceTop, x + width, y + kBandBottom));
    window->DrawList->AddRectFilled(ImVec2(face.min_x, face.min_y), ImVec2(face.max_x, face.max_y),
                                    palette::straight_rgba(palette[Role::window]));
  }

  // The pointer's place in the band's own left-to-right points; none when unknown.
  std::optional<float> pointer;
  if (ImGui::IsMousePosValid(&io.MousePos)) {
    pointer = (widgets::mirror_interval(io.MousePos.x, 0).first - px.base.x) / zoom;
  }

  ImGui::PushID("tb");
  float bx = x;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const ToolbarButton& button = buttons[i];
    const bool split = fit[i].split;
    const float body = toolbar_body_width(fit[i].natural, cap);
    const float full = body + (split ? kToolbarDropDownWidth : 0.0f);
    const std::string& caption = measured[i].caption;

    // The caption, cut to the body when the button is narrower than its natural width.
    const bool cut = fit[i].natural > body;
    const std::string shown = cut ? text::elide_to_width(measure, caption, body - kToolbarCaptionPad) : caption;
    const float cw = std::round(measure.width(shown));

    // The click area: the whole button, its drop-down part included.
    const ImGuiID id = window->GetID(static_cast<int>(i));
    const RectF area = widgets::mirror_rect(px(bx, y + kFaceTop, bx + full, y + kBandBottom));
    const ImRect bb(ImVec2(area.min_x, area.min_y), ImVec2(area.max_x, area.max_y));
    ImGui::ItemSize(bb);
    widgets::item_add(bb, id, nullptr, ImGuiItemFlags_NoNav);
    bool hovered = false, held = false;
    const bool pointer_click = ImGui::ButtonBehavior(bb, id, &hovered, &held);

    // Nodes: the body and, for a split button, its drop-down part.
    const RectF body_px = widgets::mirror_rect(px(bx, y + kFaceTop, bx + body, y + kBandBottom));
    record_node(id, toolbar_node_id(static_cast<std::uint8_t>(i), false), caption, shown, body_px, button.enabled,
                false);
    const ImGuiID menu_id = ImGui::GetID(fmt::format("{}-menu", i).c_str());
    bool menu_pressed = false;
    if (split) {
      const RectF part_px = widgets::mirror_rect(px(bx + body, y + kFaceTop, bx + full, y + kBandBottom));
      // Named apart from the body it opens a menu for.
      const std::string part_name = intl::fill_placeholders(text::translate("{button} menu"), {{"button", caption}});
      record_node(menu_id, toolbar_node_id(static_cast<std::uint8_t>(i), true), part_name, {}, part_px, true, true);
      menu_pressed = winui::press_requested(menu_id);
    }
    const bool body_pressed = button.enabled && winui::press_requested(id);
    if (cut) paint::hover_full_text(area, id, caption);

    // The hover look, on enabled buttons only.
    const bool on_arrow = split && pointer && *pointer >= bx + body;
    const bool hover_look = button.enabled && hovered;
    if (hover_look) paint_hover_look(p, px, palette, {bx, y, body, full, split}, on_arrow, held);

    // The picture, 32 points square, centred on the body.
    const RectF icon = widgets::mirror_rect(
        px(bx + body / 2 - kIconSize / 2, y + kIconTop, bx + body / 2 + kIconSize / 2, y + kIconTop + kIconSize));
    icons::paint_tinted_image(p, icons::toggle_icon_image(button.slot, button.enabled), icon);

    // The caption, centred on the body (one point further for a split button).
    {
      const float cx = bx + std::floor((body - cw) / 2) + (split ? 1.0f : 0.0f);
      const palette::Colour colour = palette[button.enabled ? Role::menu_text : Role::toolbar_text_disabled];
      const RectF at = widgets::mirror_rect(px(cx, y + kCaptionBaseline, cx + cw, y + kCaptionBaseline));
      const widgets::MirrorScope placed(0, 0, false);  // placed already
      tp.paint(window->DrawList, at.min_x, at.min_y - 1, shown, colour, rtl, false);
    }

    if (split) paint_split_marks(p, px, palette, {bx, y, body, full, split}, !hover_look);

    // What the button answers: a pointer click on the drop-down part, or a press of that part's
    // node, opens the drop-down, also on a disabled button; a click elsewhere is the command.
    const bool on_arrow_click = split && pointer_click && on_arrow;
    const bool clicked = pointer_click || body_pressed;
    const float leading = rtl ? x + width - (bx - x) : bx;
    if (menu_pressed || (clicked && on_arrow_click)) {
      outcome = {ToolbarOutcome::Kind::drop_down, static_cast<std::uint8_t>(i), leading, y + kAnchorBelow};
    } else if (clicked && button.enabled) {
      outcome = {ToolbarOutcome::Kind::clicked, static_cast<std::uint8_t>(i), 0, 0};
    }
    bx += full;
  }
  ImGui::PopID();
  return outcome;
}

}  // namespace chrome
