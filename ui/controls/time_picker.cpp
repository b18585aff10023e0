#include "ui/controls/time_picker.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "texts/language_digits.h"
#include "ui/controls/edit_core.h"
#include "ui/controls/frame_focus.h"
#include "ui/controls/updown_buttons.h"
#include "ui/paint/text_painters.h"
#include "ui/text/style_shapers.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace winui {
namespace {

using widgets::Key;
using widgets::RectF;

bool contains(const text::Rect& r, ImVec2 at) {
  return at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom;
}

// A field in the UI language's digits, as painted.
std::string shown_field(const TimeOfDay& t, unsigned field, bool clock24) {
  return i18n::in_language_digits(time_field_text(t, field, clock24));
}

// The time as painted (the node's value: a screen reader reads the digits the eye sees).
std::string shown_time(const TimeOfDay& t, const TimeClock& clock) {
  std::string s = fmt::format("{}:{}:{}", shown_field(t, 0, clock.clock24), shown_field(t, 1, clock.clock24),
                              shown_field(t, 2, clock.clock24));
  if (!clock.clock24) s += " " + (t.hour >= 12 ? clock.pm : clock.am);
  return s;
}

// "H:M:S" in the 24-hour clock, in any digits, as the driver or an assistive tool sets a picker's value.
bool parse_time(const std::string& text, TimeOfDay& t) {
  unsigned h = 0, m = 0, s = 0;
  if (std::sscanf(i18n::ascii_digits(text).c_str(), "%u:%u:%u", &h, &m, &s) != 3 || h > 23 || m > 59 || s > 59)
    return false;
  t = {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(s)};
  return true;
}

// Takes the arrow keys out of the input: Up - Down, Right - Left.
std::pair<int, int> take_arrows() {
  int vertical = 0, horizontal = 0;
  for (widgets::KeyPress& p : widgets::current_input().presses) {
    if (p.consumed || p.mods.alt || p.mods.ctrl) continue;
    switch (p.key) {
      case Key::up:
        ++vertical;
        break;
      case Key::down:
        --vertical;
        break;
      case Key::right:
        ++horizontal;
        break;
      case Key::left:
        --horizontal;
        break;
      default:
        continue;
    }
    p.consumed = true;
  }
  return {vertical, horizontal};
}

}  // namespace

namespace {

void picker_frame(const RectF& given, TimeOfDay& time, bool enabled, std::string_view salt, TimeEditState& state,
                  const TimeClock& clock) {
  ImGuiContext* ui = ImGui::GetCurrentContext();
  ImGuiWindow* window = ui ? ui->CurrentWindow : nullptr;
  if (!window) return;
  ImGuiContext& g = *ui;
  const ImGuiIO& io = ImGui::GetIO();
  const float zoom = window::zoom_factor();
  const fonts::TextShaper& shaper =
      text::shaper(fonts::Family::tahoma, theme::current_theme().sizes[theme::Size::font_dialog]);
  text::TextPainter tp(shaper);
  const std::string& half_text = time.hour >= 12 ? clock.pm : clock.am;

  // 1. The 12-hour clock's box grows by what a long AM/PM translation needs.
  RectF rect = given;
  // The name comes from the caption painted before the picker, not from its own fields.
  const std::optional<std::string> name = caption_label_for(given);
  if (!clock.clock24) {
    const float widest = std::max(tp.width("AM"), tp.width("PM"));
    rect.max_x += std::ceil(std::max(tp.width(half_text) - widest, 0.0f));
  }
  const RectF painted = widgets::mirror_rect(rect);
  const bool mirrored = widgets::in_mirror_span();

  // 2. The box: keyboard focus and clicks under ("time-picker", salt).
  const std::string owner = std::string(salt);
  const ImGuiID id = window->GetID(fmt::format("time-picker:{}", salt).c_str());
  const ImRect bb(ImVec2(painted.min_x, painted.min_y), ImVec2(painted.max_x, painted.max_y));
  ImGui::ItemSize(bb);
  widgets::item_add(bb, id, nullptr, enabled ? ImGuiItemFlags_Inputable : ImGuiItemFlags_Disabled, true);
  const bool tabbed = enabled && ((g.LastItemData.StatusFlags & ImGuiItemStatusFlags_FocusedByTabbing) != 0 ||
                                  g.NavActivateInputId == id);
  const bool hovered = ImGui::ItemHoverable(bb, id);
  // Its node (the time as shown for its value) while the picker is the toolkit's last item.
  winui::widget_info_label(widgets::NodeRole::spin_box, name.value_or(""), enabled);
  set_node_value(id, shown_time(time, clock));
  const auto take_focus = [&] {
    if (g.ActiveId != id) ImGui::SetActiveID(id, window);
    ImGui::SetFocusID(id, window);
    ImGui::FocusWindow(window);
  };
  const std::array<ImGuiID, 2> button_ids{window->GetID(fmt::format("updown-light:{}:0", salt).c_str()),
                                          window->GetID(fmt::format("updown-light:{}:1", salt).c_str())};
  const bool button_held = g.ActiveId == button_ids[0] || g.ActiveId == button_ids[1];
  const widgets::WidgetId memo_key = widgets::state_id("time-picker-focus", owner);
  if (enabled) {
    if (tabbed || press_requested(id)) take_focus();
    if (hovered && ImGui::IsMouseClicked(0)) take_focus();
    // A press on the buttons gives the box the focus once the button is let go.
    if (!button_held && widgets::ui_state().take<bool>(memo_key)) take_focus();
    if (g.ActiveId == id && ImGui::IsMouseClicked(0) && !hovered) ImGui::ClearActiveID();
  } else if (g.ActiveId == id) {
    ImGui::ClearActiveID();
  }
  if (const auto v = set_value_request(id); v && enabled) parse_time(*v, time);
  // Escape gives the focus up and goes no further: the window's own Escape is the next press.
  if (enabled && g.ActiveId == id && widgets::key_pressed(widgets::current_input(), Key::escape)) {
    ImGui::ClearActiveID();
    if (state.owner == owner) state.owner.reset();
  }
  const bool focused = enabled && (g.ActiveId == id || button_held);
  if (g.ActiveId == id) {
    ImGui::KeepAliveID(id);
    g.ActiveIdAllowOverlap = !io.MouseDown[0];
  }
  // Focus and ownership.
  const bool owns = state.owner == owner;
  if (focused && !owns) state = TimeEditState{"", owner, 0};
  const bool any_down = std::any_of(std::begin(io.MouseDown), std::end(io.MouseDown), [](bool d) { return d; });
  if (state.owner == owner && !focused && !any_down) state.owner.reset();

  const paint::Painter p{window->DrawList, io.DisplayFramebufferScale.x};
  paint::sunken_frame(p, painted, enabled ? paint::FieldState::normal : paint::FieldState::disabled);
  if (focused) frame_focus(p, rect);

  // 3. The up-down buttons at the box's end.
  const int button_step = updown_buttons(
      RectF{rect.max_x - 19 * zoom, rect.min_y + zoom, rect.max_x - zoom, rect.max_y - zoom}, enabled, salt);

  // 4. The fields, left to right in every language.
  std::array<text::Rect, 4> fields{};
  {
    widgets::MirrorScope plain(0, 0, false);
    const float x0 = painted.min_x + (mirrored ? 17 * zoom : 0);
    const float y = painted.min_y + (std::floor(((painted.max_y - painted.min_y) / zoom - 8) / 2) + 7) * zoom;
    const bool owned = state.owner == owner;
    const auto colon = [&](float x) { return paint::paint_text_state(p, tp, x, y, ":", enabled).right - 1; };
    const std::string hours = shown_field(time, 0, clock.clock24);
    float x = x0 + 4 * zoom + tp.width(i18n::in_language_digits("00")) - tp.width(hours);
    fields[0] = paint::highlighted_text(p, tp, x, y, hours, owned && state.active == 0, enabled);
    x = colon(x + tp.width(hours));
    const std::string minutes = shown_field(time, 1, clock.clock24);
    fields[1] = paint::highlighted_text(p, tp, x, y, minutes, owned && state.active == 1, enabled);
    x = colon(x + tp.width(minutes));
    const std::string seconds = shown_field(time, 2, clock.clock24);
    fields[2] = paint::highlighted_text(p, tp, x, y, seconds, owned && state.active == 2, enabled);
    if (!clock.clock24) {
      x += tp.width(seconds) + tp.width(" ");
      fields[3] = paint::highlighted_text(p, tp, x, y, half_text, owned && state.active == 3, enabled);
    }
  }

  if (widgets::NodeTable* table = widgets::current_nodes()) {
    if (widgets::Node* node = table->recorded(id)) node->focused = focused;
  }
  if (!enabled) return;

  // 5. A click on a field makes it the active one.
  if (hovered && ImGui::IsMouseClicked(0)) {
    for (unsigned f = 0; f < (clock.clock24 ? 3u : 4u); ++f) {
      if (contains(fields[f], io.MousePos)) {
        state = TimeEditState{"", owner, f};
        take_focus();
      }
    }
  }
  // 6. A press outside the box ends this picker's ownership.
  if (state.owner == owner && ImGui::IsMouseClicked(0) && !hovered && !button_held) state.owner.reset();

  // 7. Input.
  if (button_step != 0) widgets::ui_state().set<bool>(memo_key, true);
  if (state.owner != owner) {
    if (button_step == 0) return;
    state = TimeEditState{"", owner, 0};
  }
  int step = button_step, move = 0;
  // Every ASCII letter and digit typed in this frame, in order: a quick second digit is not lost.
  // Digits of another system (an Arabic keyboard's) count as the same digits.
  std::string typed;
  if (g.ActiveId == id) {
    const auto [vertical, horizontal] = take_arrows();
    step += vertical;
    move = horizontal;
    for (std::string& t : widgets::current_input().text) {
      if (widgets::access_chord_text(widgets::current_input(), t)) continue;
      for (char c : i18n::ascii_digits(t)) {
        if (static_cast<unsigned char>(c) < 0x80 && std::isalnum(static_cast<unsigned char>(c))) typed += c;
      }
      t.clear();
    }
  }
  if (hovered) {
    int turned = 0;
    for (const widgets::WheelEvent& w : widgets::current_input().wheel) turned += w.dy > 0 ? 1 : w.dy < 0 ? -1 : 0;
    if (turned != 0) widgets::set_wheel_taken();
    step += turned;
  }
  // 8-11.
  if (step != 0) step_time_field(time, state.active, step);
  if (move != 0) {
    state.active = moved_time_field(state.active, move, clock.clock24);
    state.typed.clear();
  }
  for (char c : typed) type_time_key(time, state, c, clock.clock24);
}

}  // namespace

void time_picker(const RectF& rect, TimeOfDay& time, bool enabled, std::string_view salt, TimeEditState& state,
                 const TimeClock& clock) {
  const TimeOfDay time_before = time;
  const TimeEditState state_before = state;
  picker_frame(rect, time, enabled, salt, state, clock);
  // The fields were painted before this frame's input: a change is shown by the next frame.
  if (time != time_before || state != state_before) window::repaint_after(std::chrono::milliseconds(0));
}

}  // namespace winui
