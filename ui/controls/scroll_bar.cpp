/*
 * Runs a scroll bar for one frame and writes the moved offset back to the caller. The offset and
 * the extents give a geometry, the pointer is tested against it, a drag, a step or a set-value
 * request changes the offset, and after clamping a second geometry gives what is painted. The grab
 * distance is kept in the UI state from frame to frame, and its presence means that the thumb is
 * being dragged. Painting goes from track to thumb to arrows, later fills over earlier ones.
 */
#include "ui/controls/scroll_bar.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <string>

#include "ui/controls/press_repeat.h"
#include "ui/paint/primitives.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"

namespace winui {
namespace {

using palette::Colour;
using theme::Role;

constexpr float kMinThumb = 8;
// Glyph cells: 23 is no pixel; a value v paints at alpha (v - 23) / 126.
constexpr int kNoPixel = 23;
// Row 0 is the outermost row at either end of the thumb and later rows go inwards, so one table
// serves both caps.
constexpr int kCap[4][6] = {
    {23, 86, 141, 141, 94, 23},
    {94, 149, 149, 149, 149, 85},
    {141, 149, 149, 149, 149, 141},
    {149, 149, 149, 149, 149, 149},
};
// Row 0 is the tip, nearest the bar's end, so the same rows make both arrows point outwards.
constexpr int kArrow[6][8] = {
    {23, 23, 47, 134, 134, 47, 23, 23},   {23, 27, 129, 149, 149, 129, 27, 23},
    {23, 92, 149, 149, 149, 149, 92, 23}, {54, 149, 149, 149, 149, 149, 149, 54},
    {133, 149, 149, 149, 149, 149, 149, 133}, {127, 149, 149, 149, 149, 149, 149, 128},
};

std::uint8_t scaled(std::uint8_t channel, float alpha) {
  // The added half turns the truncating cast into rounding, so 255 at 0.5 gives 128; the clamp
  // keeps the float within what the cast can hold.
  return static_cast<std::uint8_t>(std::clamp(channel * alpha + 0.5f, 0.0f, 255.0f));
}
// The colour's four (premultiplied) channels scaled alike.
Colour faded(Colour c, float alpha) {
  return Colour::rgba(scaled(c.r(), alpha), scaled(c.g(), alpha), scaled(c.b(), alpha), scaled(c.a(), alpha));
}
Colour cell_colour(Colour c, int v) { return faded(c, std::clamp((v - kNoPixel) / 126.0f, 0.0f, 1.0f)); }

// Paints along the bar's axis and across it, in points from the bar's start edge and its left (or
// top) edge; a mirrored horizontal bar counts along from its right edge.
struct BarPainter {
  paint::Painter painter;
  widgets::RectF rect;
  bool vertical = true, mirrored = false;
  float scale = 1;

  void fill(float along0, float along1, float cross0, float cross1, Colour colour) const {
    if (along1 <= along0 || cross1 <= cross0) return;
    widgets::RectF r;
    if (vertical) {
      r = {rect.min_x + cross0 * scale, rect.min_y + along0 * scale, rect.min_x + cross1 * scale,
           rect.min_y + along1 * scale};
    } else if (mirrored) {
      // The far end gives the left edge, so the rectangle keeps its minimum first: with max_x 200
      // and scale 1, 5 to 6 along becomes x 194 to 195.
      r = {rect.max_x - along1 * scale, rect.min_y + cross0 * scale, rect.max_x - along0 * scale,
           rect.min_y + cross1 * scale};
    } else {
      r = {rect.min_x + along0 * scale, rect.min_y + cross0 * scale, rect.min_x + along1 * scale,
           rect.min_y + cross1 * scale};
    }
    paint::fill_rect_snapped(painter, r, colour);
  }
  void cell(float along, float cross, Colour colour, int v) const {
    if (v == kNoPixel) return;
    fill(along, along + 1, cross, cross + 1, cell_colour(colour, v));
  }
};

// The part colour: pressed, else hot, else at rest.
Colour part_colour(const theme::ThemePalette& p, BarPart part, BarPart pressed, BarPart hot) {
  if (part == pressed) return p[Role::scroll_thumb_pressed];
  if (part == hot) return p[Role::scroll_thumb_hot];
  return p[Role::scroll_thumb];
}

void paint_bar(const BarPainter& bp, const BarGeometry& g, BarPart pressed, BarPart hot, bool hovered, bool dragged) {
  const theme::ThemePalette& p = theme::current_palette();
  bp.fill(0, g.length, 0, kScrollBarThickness, p[Role::scroll_track]);
  // A bar of 34 points or less has neither track nor thumb: the track colour alone.
  if (g.thumb <= 0) return;
  const float s = g.start, e = g.start + g.thumb - 1;
  const auto look = static_cast<ScrollBarLook>(theme::current_theme().looks.scroll);
  const Colour rest = p[Role::scroll_thumb];
  if (look == ScrollBarLook::overlay && !hovered && !dragged) {
    // At rest: a thin line with softened ends.
    bp.fill(s, e + 1, 8, 10, rest);
    const Colour end = faded(rest, 110.0f / 126.0f);
    for (const float along : {s, e}) {
      for (const float cross : {8.0f, 9.0f}) bp.fill(along, along + 1, cross, cross + 1, end);
    }
    // The arrows are left out too, so a resting overlay bar shows the track and the line alone.
    return;
  }
  const Colour thumb = part_colour(p, BarPart::thumb, pressed, hot);
  if (look == ScrollBarLook::classic) {
    bp.fill(s, e + 1, 2, 15, thumb);
  } else {
    // The body leaves 4 rows at each end to the caps; at a thumb of 8 points it is empty and the
    // caps meet.
    bp.fill(s + 4, e - 4 + 1, 6, 12, thumb);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 6; ++c) {
        bp.cell(s + r, 6 + c, thumb, kCap[r][c]);
        bp.cell(e - r, 6 + c, thumb, kCap[r][c]);
      }
    }
  }
  const float b = bp.vertical ? 6 : 5;
  const Colour start_colour = part_colour(p, BarPart::start_arrow, pressed, hot);
  const Colour end_colour = part_colour(p, BarPart::end_arrow, pressed, hot);
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 8; ++c) {
      bp.cell(b + r, 5 + c, start_colour, kArrow[r][c]);
      bp.cell(g.length - 6 - r, 5 + c, end_colour, kArrow[r][c]);
    }
  }
}

}  // namespace

BarGeometry bar_geometry(float length, float content, float visible, float offset) {
  BarGeometry g;
  g.length = length;
  g.track = std::max(length - 2 * kScrollArrow, 0.0f);
  g.largest = std::max(content - visible, 0.0f);
  // The lower bound shrinks with the track because std::clamp needs its bounds in order. With
  // length 134, content 400 and visible 100 the track is 100 and the thumb 25. Content of zero or
  // less fills the track instead of being divided by.
  g.thumb = content > 0 ? std::clamp(std::round(visible * g.track / content), std::min(kMinThumb, g.track), g.track)
                        : g.track;
  // The thumb's free way, track less thumb, stands for the whole offset range: in the same example
  // offset 100 of 300 gives 17 + 25 = 42. The offset is taken as it comes, so one out of range
  // puts the thumb outside the track.
  g.start = kScrollArrow + (g.largest > 0 ? std::round((g.track - g.thumb) * offset / g.largest) : 0.0f);
  return g;
}

BarPart bar_part_at(const BarGeometry& g, float p) {
  if (p < kScrollArrow) return BarPart::start_arrow;
  if (p >= g.length - kScrollArrow) return BarPart::end_arrow;
  if (p >= g.start && p <= g.start + g.thumb - 1) return BarPart::thumb;
  return BarPart::track;
}

// A press held on the track pages the thumb towards p and stops when the thumb lies under it,
// since each frame calls this with fresh geometry.
float step_offset(const BarGeometry& g, float p, float line_step, float visible, float offset) {
  if (p < kScrollArrow) return offset - line_step;
  if (p >= g.length - kScrollArrow) return offset + line_step;
  if (p < g.start) return offset - visible;
  if (p >= g.start + g.thumb) return offset + visible;
  return offset;
}

float drag_offset(const BarGeometry& g, float p, float grab, float offset) {
  if (g.track <= g.thumb) return offset;
  // Inverts the start computed in bar_geometry: with a track of 100, a thumb of 25 and a largest
  // offset of 300, p 52 and grab 10 give 25 / 75 * 300 = 100.
  return (p - grab - kScrollArrow) / (g.track - g.thumb) * g.largest;
}

float clamp_offset(const BarGeometry& g, float offset) {
  // std::clamp would hand NaN through, and the text of a set-value request can spell one.
  if (std::isnan(offset)) return 0;
  return std::clamp(offset, 0.0f, g.largest);
}

bool scroll_bar(std::uint32_t id, const widgets::RectF& rect, bool vertical, float content, float visible,
                float line_step, float& offset, float scale) {
  ImGuiContext* ui = ImGui::GetCurrentContext();
  ImGuiWindow* window = ui ? ui->CurrentWindow : nullptr;
  if (!window || scale <= 0) return false;
  // Clamping counts as a change as well: when the content shrinks so that the old offset is too
  // large, the bar returns true without any input.
  const float before = offset;
  const bool mirrored = !vertical && widgets::in_mirror_span();
  const float length = (vertical ? rect.max_y - rect.min_y : rect.max_x - rect.min_x) / scale;
  const BarGeometry g = bar_geometry(length, content, visible, offset);

  const ImRect bb(ImVec2(rect.min_x, rect.min_y), ImVec2(rect.max_x, rect.max_y));
  widgets::item_add(bb, id);
  bool hovered = false, held = false;
  ImGui::ButtonBehavior(bb, id, &hovered, &held, ImGuiButtonFlags_PressedOnClick);

  const ImGuiIO& io = ImGui::GetIO();
  const bool known = ImGui::IsMousePosValid();
  const auto along = [&](ImVec2 m) {
    if (vertical) return (m.y - rect.min_y) / scale;
    return (mirrored ? rect.max_x - m.x : m.x - rect.min_x) / scale;
  };
  const float p = along(io.MousePos);
  const bool inside = known && bb.Contains(io.MousePos);

  widgets::UiState& state = widgets::ui_state();
  const widgets::WidgetId grab_key = widgets::state_id("grab", id);
  // A drag starts in the frame of the press or not at all, so a thumb that pages under a held
  // pointer is not grabbed.
  if (held && io.MouseClicked[0]) {
    const float q = along(io.MouseClickedPos[0]);
    if (q >= g.start && q < g.start + g.thumb) state.set(grab_key, q - g.start);
  }
  // Runs before the read below, so a release ends the drag in the same frame.
  if (!held) state.remove<float>(grab_key);
  const auto grab = state.get<float>(grab_key);
  if (grab && known) offset = drag_offset(g, p, *grab, offset);
  if (!grab && press_repeat({id, held, inside})) offset = step_offset(g, p, line_step, visible, offset);

  // An assistive tool or a test may set the offset.
  if (const auto asked = set_value_request(id)) {
    float v = 0;
    const auto [end, error] = std::from_chars(asked->data(), asked->data() + asked->size(), v);
    // The text must be a number from end to end; anything else leaves the offset alone. A request
    // is applied after the pointer, so it wins over it.
    if (error == std::errc{} && end == asked->data() + asked->size()) offset = v;
  }
  offset = clamp_offset(g, offset);

  if (widgets::NodeTable* table = widgets::current_nodes()) {
    const float px = io.DisplayFramebufferScale.x;
    widgets::Node node;
    node.id = id;
    node.role = widgets::NodeRole::scroll_bar;
    node.name = std::string(text::translate(vertical ? "vertical" : "horizontal"));
    node.value = fmt::format("{}", offset);
    node.rect = {rect.min_x * px, rect.min_y * px, (rect.max_x - rect.min_x) * px, (rect.max_y - rect.min_y) * px};
    node.actions = widgets::action_bit(widgets::NodeAction::set_value);
    table->record(std::move(node));
  }

  // The offset may have moved since g was made; painting from g would show the thumb one frame
  // late.
  const BarGeometry shown = bar_geometry(length, content, visible, offset);
  const bool dragged = grab.has_value();
  BarPart pressed = BarPart::none, hot = BarPart::none;
  if ((held || dragged) && known) pressed = dragged ? BarPart::thumb : bar_part_at(shown, p);
  if (pressed == BarPart::none && hovered) hot = bar_part_at(shown, p);
  const BarPainter bp{{window->DrawList, io.DisplayFramebufferScale.x}, rect, vertical, mirrored, scale};
  paint_bar(bp, shown, pressed, hot, hovered, dragged);
  return offset != before;
}

}  // namespace winui
