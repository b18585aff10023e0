/*
 * Runs check boxes, radio buttons and bare row boxes for one frame: sense the input, record the
 * node, apply its requests, then paint. Check boxes and radio buttons share one routine and part
 * ways over how a click changes the value. A ticked or cleared box is painted with its new value
 * at once, while its node still holds the one from before. The arrow keys of a group work on the
 * responses its members returned, so they come after the members.
 */
#include "ui/controls/check_box.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "ui/controls/check_paint.h"
#include "ui/paint/full_text.h"
#include "ui/text/elide.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/zoom.h"

namespace winui {
namespace {

using theme::Role;

enum class Kind { check, radio };

paint::Painter painter() {
  return {ImGui::GetWindowDrawList(), ImGui::GetIO().DisplayFramebufferScale.x};
}

// Matching is exact and in lower case. Any other string gives none, and the request then changes
// nothing.
std::optional<bool> parse_checked(std::string_view v) {
  if (v == "true" || v == "1" || v == "on" || v == "checked") return true;
  if (v == "false" || v == "0" || v == "off" || v == "unchecked") return false;
  return std::nullopt;
}

// The node with its checked state, focus and actions; the driver's press and set value.
struct NodeAsk {
  bool press = false;
  std::optional<bool> set;
};
NodeAsk record_node(std::uint32_t id, widgets::NodeRole role, std::string_view label, bool enabled, bool checked,
                    bool focused) {
  NodeAsk ask;
  winui::widget_info_label(role, label, enabled, checked);
  widgets::NodeTable* table = widgets::current_nodes();
  if (!table) return ask;
  if (widgets::Node* node = table->recorded(id)) {
    node->focused = focused;
    if (enabled) node->actions |= widgets::action_bit(widgets::NodeAction::set_value);
  }
  // A disabled control still has its node, but requests to it are not read, so they cannot change
  // its value.
  if (!enabled) return ask;
  ask.press = press_requested(id);
  if (const auto v = set_value_request(id)) ask.set = parse_checked(*v);
  return ask;
}

// The check box and radio button alike, up to the box's painting.
// `given` is English, translated here, unless `shown` says it is in the UI language already.
ControlResponse captioned(text::TextPainter& tp, Kind kind, float x, float y, bool& value, std::string_view given,
                          bool enabled, std::optional<float> right_bound, bool shown = false) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!window) return {};
  const float unit = window::points_to_pixels(1);
  const paint::Painter p = painter();
  const std::string caption(shown ? given : text::translate(given));

  float limit = paint::clip_limits(p.list->GetClipRectMin().x, p.list->GetClipRectMax().x).right;
  // The nearer edge wins: at zoom 1 a bound of 200 gives 195, but a clip edge at 180 keeps the
  // limit at 180.
  if (right_bound) limit = std::min(limit, *right_bound - 5 * unit);
  const FittedCaption fitted = fit_check_caption(tp.measure(), caption, x, limit);

  const widgets::RectF box = widgets::mirror_rect({x, y, x + kCheckBox * unit, y + kCheckBox * unit});
  // The hit area ends 2 pt past the caption as painted, so a cut caption shrinks it too: 40 pt of
  // text makes it 16 + 40 + 2 = 58 pt wide.
  const widgets::RectF hit = widgets::mirror_rect({x, y, x + 16 * unit + fitted.width + 2 * unit, y + kCheckBox * unit});
  // The id is made from the kind and the logical position, so a control that moves gets a new id.
  const std::uint32_t id = control_id(kind == Kind::check ? "check-light" : "radio-light", x, y);
  ControlResponse r = sense_control(hit, id, {.enabled = enabled});
  // A right-button click never reaches here: the toolkit's press is the primary button's.
  const NodeAsk ask = record_node(id, kind == Kind::check ? widgets::NodeRole::check_box : widgets::NodeRole::radio_button,
                                  caption, enabled, value, r.focused);
  // The node names the whole caption and shows what is painted of it.
  if (widgets::NodeTable* table = widgets::current_nodes()) {
    if (widgets::Node* node = table->recorded(id)) node->text = fitted.text;
  }
  if (ask.press) r.clicked = true;
  if (kind == Kind::check) {
    if (r.clicked) value = !value;
    // Compared with the value after any flip above: a click and a request for "true" on a clear
    // box in one frame leave it ticked, not flipped twice. A change made here is reported as a
    // click, so callers have one thing to test.
    if (ask.set && *ask.set != value) {
      value = *ask.set;
      r.clicked = true;
    }
  } else if (ask.set && *ask.set && !value) {
    // A radio button only reports that it wants to be selected; the value stays as passed in. A
    // request to clear it, or to select it again, does nothing.
    r.clicked = true;
  }
  // Stands after the value changes, so a press asked of the node counts even when the control is
  // not visible.
  if (!r.visible) return r;

  // The pressed look needs the pointer still over the control; dragging off while holding drops
  // it.
  const ControlState state = control_state(!enabled, r.held && r.hovered, r.hovered);
  if (kind == Kind::check) {
    paint_check_box(p, box, value, state);
  } else {
    paint_radio(p, box, value, state);
  }
  const theme::ThemePalette& pal = theme::current_palette();
  // The caption starts 16 pt after the box's logical left; the painter mirrors it in the span.
  const float text_x = widgets::mirror_interval(x + 16 * unit, fitted.width).first;
  // A right-to-left UI lays the caption out from the right, its Latin runs inside it.
  const bool right_to_left = widgets::in_mirror_span();
  {
    // Mirroring is switched off here because text_x is already mirrored; painting inside the
    // span's mirroring would apply it twice.
    widgets::MirrorScope plain(0, 0, false);
    tp.paint(p.list, text_x, y + 9 * unit, fitted.text, pal[enabled ? Role::text : Role::text_disabled], right_to_left,
             false);
  }
  if (r.focused) {
    paint::focus_rect(p, {hit.min_x - unit, hit.min_y - unit, hit.max_x + unit, hit.max_y + unit},
                      theme::current_theme().sizes[theme::Size::radius] * unit,
                      widgets::update_keyboard_in_use(window->RootWindow->ID));
  }
  // Hovering a cut caption offers the whole of it, also when no room was left to paint any.
  if (fitted.cut) paint::hover_full_text(hit, id, caption);
  return r;
}

}  // namespace

FittedCaption fit_check_caption(const text::TextMeasure& m, std::string_view caption, float x, float limit) {
  const float unit = window::points_to_pixels(1);
  // With zoom 1, x = 10 and limit = 100 the room is 74: a caption 60 wide stays whole, one 90 wide
  // is cut. The room is negative when the limit lies left of the caption's start.
  const float room = limit - (x + 16 * unit);
  FittedCaption out{std::string(caption), m.width(caption), false};
  if (out.width <= room) return out;
  out.cut = true;
  out.text = room > 0 ? text::elide_to_width(m, caption, room) : std::string();
  out.width = out.text.empty() ? 0 : m.width(out.text);
  // Even the shortened text may be too wide for a very small room; then nothing is shown and the
  // width is 0, so the hit area does not outgrow the limit by it.
  if (out.width > std::max(room, 0.0f)) out.text.clear(), out.width = 0;
  return out;
}

ControlResponse check_box(text::TextPainter& tp, float x, float y, bool& value, std::string_view caption, bool enabled,
                          std::optional<float> right_bound) {
  return captioned(tp, Kind::check, x, y, value, caption, enabled, right_bound);
}

ControlResponse check_box_shown(text::TextPainter& tp, float x, float y, bool& value, std::string_view shown,
                                bool enabled, std::optional<float> right_bound) {
  return captioned(tp, Kind::check, x, y, value, shown, enabled, right_bound, true);
}

ControlResponse radio_button(text::TextPainter& tp, float x, float y, bool selected, bool enabled,
                             std::optional<float> right_bound, std::string_view caption) {
  // `selected` is this function's own copy, so the caller's state changes only when the caller
  // acts on the response.
  return captioned(tp, Kind::radio, x, y, selected, caption, enabled, right_bound);
}

bool row_check(const paint::Painter& p, float x, float y, bool& value, std::string_view label, const RowKey& key,
               bool mixed) {
  if (!ImGui::GetCurrentWindow()) return false;
  const float unit = window::points_to_pixels(1);
  const widgets::RectF box = widgets::mirror_rect({x, y, x + kCheckBox * unit, y + kCheckBox * unit});
  // The target reaches 2 pt beyond the box on each side, 17 x 17 pt in all.
  const widgets::RectF hit{box.min_x - 2 * unit, box.min_y - 2 * unit, box.max_x + 2 * unit, box.max_y + 2 * unit};
  // The id comes from the key's bytes, not the position, so a row keeps its id when scrolling or
  // sorting moves it. Two rows with equal keys would share one id.
  const std::uint32_t id =
      control_id("row-check", std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
  ControlResponse r = sense_control(hit, id, {.enabled = true, .focusable = false, .space_clicks = false});
  const NodeAsk ask = record_node(id, widgets::NodeRole::check_box, label, true, value, false);
  // Set after record_node, which is what records the node looked up here.
  if (mixed)
    if (widgets::NodeTable* table = widgets::current_nodes())
      if (widgets::Node* node = table->recorded(id)) node->mixed = true;
  bool flipped = r.clicked || ask.press;
  // Several requests in one frame make one flip at most: a set value counts only if no click or
  // press has flipped the box already and it differs from the current value.
  if (!flipped && ask.set && *ask.set != value) flipped = true;
  if (flipped) value = !value;
  if (r.visible) paint_check_box(p, box, value, control_state(false, r.held && r.hovered, r.hovered));
  return flipped;
}

std::optional<std::size_t> next_in_group(std::span<const ControlResponse> members, std::size_t focused,
                                         int direction) {
  const std::size_t n = members.size();
  if (n < 2 || focused >= n) return std::nullopt;
  std::size_t at = focused;
  // Takes at most n - 1 steps, so the search never comes back to the focused member itself.
  for (std::size_t step = 1; step < n; ++step) {
    // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero: of 3
    // members, going back from 0 gives (0 + 3 - 1) % 3 = 2.
    at = direction > 0 ? (at + 1) % n : (at + n - 1) % n;
    if (members[at].can_focus) return at;
  }
  return std::nullopt;
}

std::optional<std::size_t> move_focus_in_group(std::span<const ControlResponse> members) {
  const auto focused = std::find_if(members.begin(), members.end(), [](const ControlResponse& m) { return m.focused; });
  // Arrow keys are looked at only when a member of this group has the focus, so other groups do
  // not react.
  if (focused == members.end()) return std::nullopt;
  widgets::FrameInput& in = widgets::current_input();
  int direction = 0;
  // Forward keys are tested first and win if a back key is pressed in the same frame.
  if (widgets::key_pressed(in, widgets::Key::down) || widgets::key_pressed(in, widgets::Key::right)) {
    direction = 1;
  } else if (widgets::key_pressed(in, widgets::Key::up) || widgets::key_pressed(in, widgets::Key::left)) {
    direction = -1;
  }
  if (direction == 0) return std::nullopt;
  const auto next = next_in_group(members, static_cast<std::size_t>(focused - members.begin()), direction);
  if (next) focus_control(members[*next].id);
  return next;
}

}  // namespace winui
