#include "ui/controls/edit_core.h"
#include "ui/controls/edit_menu.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "ui/controls/edit_geometry.h"
#include "ui/controls/edit_input_filter.h"
#include "ui/controls/edit_text_area.h"
#include "ui/controls/editor_state.h"
#include "ui/text/paragraph_direction.h"
#include "ui/text/text_painter.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/dialog_state.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/node_windows.h"
#include "ui/window/clipboard.h"
#include "ui/window/clipboard_reader.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace winui {
namespace {

using widgets::RectF;

bool contains(const RectF& r, ImVec2 at) {
  return at.x >= r.min_x && at.x < r.max_x && at.y >= r.min_y && at.y < r.max_y;
}

bool any_button_down(const ImGuiIO& io) {
  for (bool down : io.MouseDown) {
    if (down) return true;
  }
  return false;
}

// The off-screen test mode puts nothing on the clipboard (the text goes to the log).
bool clipboard_test_mode() {
  static const bool on = [] {
    const char* v = std::getenv("VORQ_OFFSCREEN");
    return v && std::strcmp(v, "1") == 0;
  }();
  return on;
}

void copy_out(std::string_view text) { (void)window::copy_to_system_clipboard(clipboard_test_mode(), text); }

// Takes the keyboard focus for the box: the toolkit's active widget, its navigation focus and its
// window in front of the keyboard.
void take_focus(ImGuiContext& g, ImGuiID id, ImGuiWindow* window) {
  if (g.ActiveId != id) ImGui::SetActiveID(id, window);
  ImGui::SetFocusID(id, window);
  ImGui::FocusWindow(window);
}

// The focus leaves a disabled box for the next box of the window's tab order: the next one drawn
// takes it (in this frame, or from the top in the next one).
struct FocusPass {
  ImGuiID from = 0;
  std::uint64_t pass = 0;
};

void pass_focus_on(ImGuiContext& g, ImGuiID from) {
  if (g.ActiveId == from) ImGui::ClearActiveID();
  if (g.NavId == from) g.NavId = 0;
  widgets::ui_state().set(widgets::state_id("focus-pass-on"), FocusPass{from, widgets::pass_number()});
  window::repaint_after(std::chrono::milliseconds(0));
}

// Whether this box takes a focus passed on by a disabled one.
bool takes_passed_focus(ImGuiID id) {
  const auto pending = widgets::ui_state().get<FocusPass>(widgets::state_id("focus-pass-on"));
  if (!pending || pending->from == id || pending->pass + 1 < widgets::pass_number()) return false;
  widgets::ui_state().remove<FocusPass>(widgets::state_id("focus-pass-on"));
  return true;
}

// Whether this box is the field the window gave its first focus to when it opened (the toolkit
// chooses it in its second frame): it takes the caret, as a box reached by Tab does.
bool has_opening_focus(const ImGuiContext& g, ImGuiID id) {
  if (g.NavId == 0) return false;
  widgets::UiState& ui = widgets::ui_state();
  const widgets::WidgetId key = widgets::state_id("opening-focus-pass");
  const std::uint64_t first = ui.get_or<std::uint64_t>(key, widgets::pass_number());
  ui.set(key, first);
  return first == widgets::pass_number() && g.NavId == id && g.ActiveId != id;
}

// This frame's input for the box: a password box's word keys rewritten.
void filter_input(widgets::FrameInput& in, bool password) {
  if (password) in.presses = rewrite_password_keys(in.presses);
}

}  // namespace

bool right_to_left_here() { return widgets::in_mirror_span(); }

std::optional<std::string> caption_label_for(const RectF& box) {
  const auto caption = widgets::ui_state().get<text::LastCaption>(widgets::state_id(text::kLastCaption));
  if (!caption || caption->pass != widgets::pass_number()) return std::nullopt;
  // The caption was recorded where it was painted: turned back into reading order like the box.
  const RectF painted{caption->rect.left, caption->rect.top, caption->rect.right, caption->rect.bottom};
  const RectF c = widgets::mirror_rect(painted);
  if (!caption_names_box(c, box, window::zoom_factor())) return std::nullopt;
  return caption_name(caption->text);
}

EditResponse edit_core(const RectF& rect, std::string& text, bool enabled, bool password, float padding_points,
                       palette::Colour text_colour, std::uint8_t alignment, const EditCoreExtras& extras) {
  EditResponse out;
  ImGuiContext* ui = ImGui::GetCurrentContext();
  ImGuiWindow* window = ui ? ui->CurrentWindow : nullptr;
  if (!window) return out;
  ImGuiContext& g = *ui;
  const float zoom = window::zoom_factor();
  const RectF area = edit_text_area(rect, padding_points, zoom);
  const RectF painted = widgets::mirror_rect(rect);
  const RectF painted_area = widgets::mirror_rect(area);

  // The id: the box's corner in whole units (inside a scrolled pane, in its content, so that it
  // holds while the pane scrolls) and the window's opening count.
  const auto [ox, oy] =
      widgets::ui_state().get_or<std::pair<float, float>>(widgets::state_id("pane-origin"), {0.0f, 0.0f});
  const std::uint64_t viewport = window->RootWindow->ID;
  const std::string key =
      fmt::format("edit-box:{}:{}:{}", whole_coordinate(rect.min_x - ox), whole_coordinate(rect.min_y - oy),
                  dialogs::openings(widgets::ui_state(), viewport));
  const ImGuiID id = window->GetID(key.c_str());
  out.id = id;
  out.state_key = widgets::state_id("edit-box", id);
  const std::shared_ptr<EditorState> state = editor_state(out.state_key);
  // The caller replaced the text since the last frame: a selection of the whole old text becomes
  // one of the whole new text, never of its first bytes.
  if (text != state->drawn_text && !state->drawn_text.empty() &&
      state->selection() == std::pair<std::size_t, std::size_t>{0, state->drawn_text.size()}) {
    state->select_all(text);
  }

  const ImRect bb(ImVec2(painted.min_x, painted.min_y), ImVec2(painted.max_x, painted.max_y));
  ImGui::ItemSize(bb);
  widgets::item_add(bb, id, nullptr, enabled ? ImGuiItemFlags_Inputable : ImGuiItemFlags_Disabled, true);
  const bool tabbed = enabled && ((g.LastItemData.StatusFlags & ImGuiItemStatusFlags_FocusedByTabbing) != 0 ||
                                  g.NavActivateInputId == id || g.NavActivateId == id);
  const bool hovered = ImGui::ItemHoverable(bb, id);
  out.hovered = hovered;
  const ImGuiIO& io = ImGui::GetIO();

  TextAreaSetup setup;
  setup.area = area;
  setup.password = password;
  setup.alignment = alignment;
  // The text reads in its own direction (a path stays left to right in a right-to-left window); a
  // box without a strong character, and a password box, read as the window does.
  setup.right_to_left = extras.left_to_right ? false
                        : password           ? right_to_left_here()
                                             : text::first_strong_right_to_left(text).value_or(right_to_left_here());
  setup.copy_out = copy_out;
  setup.ask_paste = [target = out.state_key] { window::start_paste_read(target); };
  if (enabled) {
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
    if (tabbed || press_requested(id) || takes_passed_focus(id) || has_opening_focus(g, id)) take_focus(g, id, window);
    if (hovered && ImGui::IsMouseClicked(0)) {
      if (contains(painted_area, io.MousePos)) {
        // A press on the text focuses the box and places the caret at once.
        take_focus(g, id, window);
        setup.press_x = io.MousePos.x;
        setup.double_click = ImGui::IsMouseDoubleClicked(0);
        setup.extend = io.KeyShift;
        state->selecting = true;
      }
    }
    // A click on the frame's padding focuses the box when the button goes up.
    if (hovered && ImGui::IsMouseReleased(0) && contains(painted, io.MouseClickedPos[0]) &&
        !contains(painted_area, io.MouseClickedPos[0])) {
      take_focus(g, id, window);
    }
    if (!io.MouseDown[0]) state->selecting = false;
    if (state->selecting && g.ActiveId == id && io.MouseDown[0] && !setup.press_x) setup.drag_x = io.MousePos.x;
    // A press anywhere else takes the focus away, as from the toolkit's own editor.
    if (g.ActiveId == id && ImGui::IsMouseClicked(0) && !hovered) ImGui::ClearActiveID();
  } else if (g.ActiveId == id || g.NavId == id) {
    pass_focus_on(g, id);
  }

  if (const auto value = set_value_request(id)) {
    text = *value;
    state->place_caret(text, text.size(), false);
    out.changed = true;
  }

  const bool focused = enabled && g.ActiveId == id;
  if (focused) {
    ImGui::KeepAliveID(id);
    // While no button is held on it, the box lets other widgets sense the pointer, so a press on
    // another box reaches it in this same frame.
    g.ActiveIdAllowOverlap = !io.MouseDown[0];
    g.WantTextInputNextFrame = 1;
    filter_input(widgets::current_input(), password);
  }
  // Focus gained in this frame without a pointer button held (Tab, a click on the padding): the
  // whole text is selected. A press on the text keeps the caret where it put it.
  const bool was_focused = state->had_focus && state->seen_pass + 1 >= widgets::pass_number();
  if (focused && !was_focused && !any_button_down(io)) state->select_all(text);
  out.gained_focus = focused && !was_focused;
  out.lost_focus = !focused && was_focused;
  state->had_focus = focused;
  state->seen_pass = widgets::pass_number();
  setup.focused = focused;
  out.focused = focused;
  // The clipboard's text asked for by a paste key in an earlier frame, made one line.
  if (enabled) {
    if (const auto pasted = window::take_paste(widgets::current_input(), out.state_key)) {
      state->fit(text);
      out.changed |= state->paste(text, clean_single_line_paste(*pasted));
    }
  }
  // The Edit menu before the text area: while it is open, it takes the keys of the frame.
  if (enabled) out.changed |= edit_context_menu(out, painted, text, password, false);

  const paint::Painter p{window->DrawList, io.DisplayFramebufferScale.x};
  out.changed |= edit_text_area(p, *state, text, text_colour, enabled, setup).changed;
  out.focused = focused;

  const std::optional<std::string> name = caption_label_for(rect);
  winui::widget_info_label(extras.role, name.value_or(""), enabled);
  if (widgets::NodeTable* table = widgets::current_nodes()) {
    if (widgets::Node* node = table->recorded(id)) {
      node->focused = focused;
      node->name = name.value_or("");
      node->text = password ? std::string() : text;
      node->actions |= widgets::action_bit(widgets::NodeAction::press);
    }
  }
  // A password box's value is never its text.
  set_node_value(id, password ? std::string_view() : std::string_view(text));
  state->drawn_text = password ? std::string() : text;  // no copy of a password is kept
  return out;
}

}  // namespace winui
