#include "ui/controls/button.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "ui/controls/control_sense.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/text/ui_translation.h"
#include "ui/text/caption.h"
#include "ui/text/elide.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"
#include "ui/widgets/item_add.h"

namespace winui {
namespace {

using widgets::RectF;

// The access character typed with Alt: its key press or its text event is taken out of the input.
bool access_key_pressed(const ShownCaption& shown) {
  if (!shown.key_byte) return false;
  const auto chars = text::characters(std::string_view(shown.text).substr(*shown.key_byte));
  if (chars.empty()) return false;
  std::string lower(chars.front());
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  widgets::FrameInput& in = widgets::current_input();
  std::optional<widgets::Key> key;
  if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'z') {
    key = static_cast<widgets::Key>(static_cast<int>(widgets::Key::a) + (lower[0] - 'a'));
  } else if (lower.size() == 1 && lower[0] >= '0' && lower[0] <= '9') {
    key = static_cast<widgets::Key>(static_cast<int>(widgets::Key::num0) + (lower[0] - '0'));
  }
  if (key) {
    for (widgets::KeyPress& press : in.presses) {
      if (press.consumed || press.key != *key || !press.mods.alt || press.mods.ctrl) continue;
      press.consumed = true;
      return true;
    }
  }
  return widgets::access_key_typed(in, lower);
}

}  // namespace

ButtonResponse button(text::TextPainter& tp, const RectF& logical, std::string_view caption, ButtonKind kind,
                      float scale, bool focus_when_idle) {
  ButtonResponse out;
  ImGuiContext* ui = ImGui::GetCurrentContext();
  ImGuiWindow* window = ui ? ui->CurrentWindow : nullptr;
  if (!window) return out;
  const RectF r = widgets::mirror_rect(logical);
  const bool enabled = kind != ButtonKind::disabled;

  // The id: the word "button" and the rectangle's corner in whole units, inside the window's id stack.
  const ImGuiID id = control_id("button", logical.min_x, logical.min_y);
  const ImRect bb(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y));
  ImGui::ItemSize(bb);
  // A button scrolled out of its pane's view is not drawn, but keeps its node and its actions.
  // Enabled buttons are tab stops (the toolkit's "inputable" items); a dialog without a field opens
  // with the focus on its default button.
  const bool visible = widgets::item_add(bb, id, nullptr, enabled ? ImGuiItemFlags_Inputable : ImGuiItemFlags_NoTabStop,
                                         kind == ButtonKind::default_button);

  bool hovered = false, held = false;
  bool clicked = false;
  if (enabled && visible) {
    clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held);
    // A press takes the keyboard focus, as a button does.
    if (ImGui::IsItemActivated() && ui->NavId != id) ImGui::SetFocusID(id, window);
  } else if (!enabled) {
    // A disabled button senses the pointer only, and gives up the focus.
    hovered = visible && ImGui::IsItemHovered();
    if (ui->NavId == id) ImGui::ClearActiveID(), ui->NavId = 0;
  }
  const bool focused = enabled && ui->NavId == id && ui->NavWindow == window;

  widgets::FrameInput& in = widgets::current_input();
  if (focused) {
    // Enter or Space on the focused button presses it; Enter is taken so the dialog's own Enter rule
    // does not answer as well.
    for (widgets::KeyPress& press : in.presses) {
      if (press.consumed) continue;
      const bool plain = !press.mods.alt && !press.mods.ctrl && !press.mods.shift && !press.mods.command;
      if (plain && (press.key == widgets::Key::enter || press.key == widgets::Key::space)) {
        press.consumed = true;
        clicked = true;
      }
    }
  }
  // The caption, cut to the face; the key is underlined and taken only while a whole character of
  // it is left after the cut.
  const ShownCaption shown = shown_caption(caption);
  const float room = (r.max_x - r.min_x) - 4 * scale;
  std::string line = shown.text;
  if (tp.width(line) > room) line = text::elide_to_width(tp.measure(), line, room);
  ShownCaption painted{line, shown.key_byte};
  if (painted.key_byte && line != shown.text) {
    const std::size_t kept = line.size() >= text::kEllipsis.size() ? line.size() - text::kEllipsis.size() : 0;
    if (*painted.key_byte >= kept) painted.key_byte.reset();
  }
  if (enabled && access_key_pressed(painted)) clicked = true;

  winui::widget_info_label(widgets::NodeRole::button, caption, enabled);
  if (widgets::NodeTable* table = widgets::current_nodes()) {
    if (widgets::Node* node = table->recorded(id)) {
      node->is_default = kind == ButtonKind::default_button;
      node->focused = focused;
      node->actions |= widgets::action_bit(widgets::NodeAction::scroll_into_view);
    }
    if (table->request(id, widgets::NodeAction::scroll_into_view)) request_reveal({id, r, true});
  }
  if (enabled && press_requested(id)) clicked = true;
  if (focused) request_reveal({id, r, false});

  out.clicked = enabled && clicked;
  out.hovered = hovered;
  out.focused = focused;
  if (!visible) return out;

  const paint::Painter p{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x};
  const ControlState state = control_state(!enabled, held && hovered, hovered);
  const ButtonColors c = button_colors(kind, state);
  const float radius = paint_button_face(p, r, kind, state, c, FaceShape::push);

  // The caption centred.
  const float baseline = r.min_y + scale * caption_baseline(line, (r.max_y - r.min_y) / scale);
  const float x = std::round((r.min_x + r.max_x) / 2 - tp.width(line) / 2);
  {
    // The caption is placed where it is meant to be: no further mirroring. A right-to-left UI
    // lays it out from the right ("...استعراض" ends in its dots on the left).
    const bool right_to_left = widgets::in_mirror_span();
    widgets::MirrorScope plain(0, 0, false);
    tp.paint(window->DrawList, x, baseline - 1, line, c.text, right_to_left, false);
    const bool cues = theme::current_palette().flags.access_keys_always || widgets::keyboard_cues_on();
    if (cues && painted.key_byte) {
      const std::size_t index = text::characters(std::string_view(line).substr(0, *painted.key_byte)).size();
      const text::Underline u = text::access_key_underline(tp.measure(), line, index, x, right_to_left);
      paint::fill_rect_snapped(p, RectF{u.first, baseline + 3 * scale, u.last + 1, baseline + 4 * scale}, c.text);
    }
  }
  if (focused || (focus_when_idle && enabled && ui->NavId == 0)) {
    paint::focus_rect(p, RectF{r.min_x + 2 * scale, r.min_y + 2 * scale, r.max_x - 2 * scale, r.max_y - 2 * scale},
                      std::max(radius - 2 * scale, 0.0f), widgets::update_keyboard_in_use(window->RootWindow->ID));
  }
  // The tooltip takes the control's own id, which holds the hover.
  if (line != shown.text) paint::hover_full_text(r, id, text::strip_access_marks(caption).text);
  return out;
}

std::string access_caption(std::string_view english, std::string_view translated,
                           std::optional<std::size_t> access_index) {
  if (translated != english || !access_index) return std::string(translated);
  const auto chars = text::characters(english);
  if (*access_index >= chars.size()) return std::string(english);
  return text::join(chars, 0, *access_index) + "&" + text::join(chars, *access_index, chars.size());
}

ButtonResponse button_caption(text::TextPainter& tp, const RectF& rect, std::string_view english, ButtonKind kind,
                              float scale, bool focus_when_idle, std::optional<std::size_t> access_index) {
  const std::string caption = access_caption(english, text::translate(english), access_index);
  return button(tp, rect, caption, kind, scale, focus_when_idle);
}

ButtonResponse button_translated(text::TextPainter& tp, const RectF& rect, std::string_view english, ButtonKind kind,
                                 float scale, bool focus_when_idle) {
  return button(tp, rect, text::translate(english), kind, scale, focus_when_idle);
}

ShownCaption shown_caption(std::string_view caption) {
  const std::size_t amp = caption.find('&');
  if (amp == std::string_view::npos || amp + 1 >= caption.size()) return {std::string(caption), std::nullopt};
  std::string text(caption.substr(0, amp));
  text += caption.substr(amp + 1);
  return {std::move(text), amp};
}

float caption_baseline(std::string_view shown, float height) {
  std::string_view t = shown;
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
  if (t == "...") return std::round(height / 2) + 1;
  return height <= 21 ? 13 : std::floor((height - 8) / 2) + 7;
}

void request_reveal(const RevealRequest& request) {
  // A press of "scroll into view" outranks the focus of the same frame.
  const auto earlier = widgets::ui_state().get<RevealRequest>(widgets::state_id("pane-reveal"));
  if (earlier && earlier->once && !request.once) return;
  widgets::ui_state().set(widgets::state_id("pane-reveal"), request);
}

void set_content_origin(float x, float y) {
  widgets::ui_state().set(widgets::state_id("pane-origin"), std::pair<float, float>{x, y});
}

std::optional<RevealRequest> take_reveal() { return widgets::ui_state().take<RevealRequest>(widgets::state_id("pane-reveal")); }

}  // namespace winui
