#include "ui/controls/multiline_edit.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui/controls/edit_input_filter.h"
#include "ui/controls/edit_keys.h"
#include "ui/controls/edit_line_layout.h"
#include "ui/controls/editor_state.h"
#include "ui/controls/frame_focus.h"
#include "ui/controls/multiline_layout.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/wheel_scroll.h"
#include "ui/paint/primitives.h"
#include "ui/text/paragraph_direction.h"
#include "ui/text/style_shapers.h"
#include "ui/text/text_painter.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/clipboard.h"
#include "ui/window/clipboard_reader.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace winui {
namespace {

using widgets::Key;
using widgets::RectF;

bool contains(const RectF& r, ImVec2 at) {
  return at.x >= r.min_x && at.x < r.max_x && at.y >= r.min_y && at.y < r.max_y;
}

void copy_out(std::string_view text) {
  const char* v = std::getenv("VORQ_OFFSCREEN");
  (void)window::copy_to_system_clipboard(v && std::strcmp(v, "1") == 0, text);
}

struct Layout {
  std::vector<TextLine> lines;
  std::vector<LineCarets> carets;  // one per line
};

Layout lay_out(const fonts::TextShaper& shaper, const std::string& text, float width, bool rtl) {
  Layout l;
  l.lines = wrap_lines(shaper, text, width);
  for (const TextLine& line : l.lines)
    l.carets.push_back(line_carets(shaper, std::string_view(text).substr(line.from, line.to - line.from), rtl));
  return l;
}

// The line's x origin in the painted text area.
float origin_of(const LineCarets& c, const RectF& area, bool rtl) {
  return rtl ? area.max_x - c.width - 1 : area.min_x;
}

// The caret position nearest (x, line) in the text.
std::size_t hit(const Layout& l, std::size_t line, float x, const RectF& area, bool rtl) {
  const LineCarets& c = l.carets[line];
  return l.lines[line].from + c.bounds[nearest_caret(c, x - origin_of(c, area, rtl))];
}

}  // namespace

EditResponse multiline_edit(const RectF& rect, std::string& text, std::string_view salt, bool enabled) {
  EditResponse out;
  ImGuiContext* ui = ImGui::GetCurrentContext();
  ImGuiWindow* window = ui ? ui->CurrentWindow : nullptr;
  if (!window) return out;
  ImGuiContext& g = *ui;
  const ImGuiIO& io = ImGui::GetIO();
  const float z = window::zoom_factor();
  // The lines keep to the window's side (`rtl`) and read in the text's own direction (`reads_rtl`):
  // a list of addresses typed in a right-to-left window still reads left to right.
  const bool rtl = widgets::in_mirror_span();
  const bool reads_rtl = text::first_strong_right_to_left(text).value_or(rtl);
  const theme::ThemePalette& palette = theme::current_palette();
  const palette::Colour colour = palette[enabled ? theme::Role::text : theme::Role::text_disabled];
  const paint::Painter p{window->DrawList, io.DisplayFramebufferScale.x};
  const fonts::TextShaper& shaper =
      text::shaper(fonts::Family::tahoma, theme::current_theme().sizes[theme::Size::font_dialog]);
  const float line_height = static_cast<float>(shaper.line("Ag").height);

  // 1-2. Frame and areas.
  const RectF painted = widgets::mirror_rect(rect);
  paint::sunken_frame(p, painted, enabled ? paint::FieldState::normal : paint::FieldState::disabled);
  const RectF bar_area{rect.max_x - 18 * z, rect.min_y + z, rect.max_x - z, rect.max_y - z};
  const RectF area =
      widgets::mirror_rect({rect.min_x + 4 * z, rect.min_y + 2 * z, rect.max_x - 20 * z, rect.max_y - 3 * z});
  const RectF clip =
      widgets::mirror_rect({rect.min_x + 2 * z, rect.min_y + 2 * z, rect.max_x - 2 * z, rect.max_y - 2 * z});
  const float view = area.max_y - area.min_y;
  const widgets::WidgetId offset_key = widgets::state_id("multiline-scroll", salt);
  const float stored = widgets::ui_state().get_or<float>(offset_key, 0.0f);
  float offset = stored;

  // The editor's id and state are the salt's.
  const ImGuiID id = window->GetID(fmt::format("multiline:{}", salt).c_str());
  out.id = id;
  out.state_key = widgets::state_id("multiline-edit", salt);
  const std::shared_ptr<EditorState> state = editor_state(out.state_key);
  state->fit(text);
  const ImRect bb(ImVec2(painted.min_x, painted.min_y), ImVec2(painted.max_x, painted.max_y));
  ImGui::ItemSize(bb);
  widgets::item_add(bb, id, nullptr, enabled ? ImGuiItemFlags_Inputable : ImGuiItemFlags_Disabled, true);
  const ImGuiLastItemData box_item = g.LastItemData;  // given back at the end, after the bar's
  const bool tabbed = enabled && ((g.LastItemData.StatusFlags & ImGuiItemStatusFlags_FocusedByTabbing) != 0 ||
                                  g.NavActivateInputId == id);
  const bool hovered = ImGui::ItemHoverable(bb, id);
  out.hovered = hovered;
  // Its node while the box is the toolkit's last item: the caption painted before it names it.
  winui::widget_info_label(widgets::NodeRole::edit, caption_label_for(rect).value_or(""), enabled);
  const bool over_text = hovered && contains(area, io.MousePos);
  const auto take_focus = [&] {
    if (g.ActiveId != id) ImGui::SetActiveID(id, window);
    ImGui::SetFocusID(id, window);
    ImGui::FocusWindow(window);
  };
  bool pressed_text = false;
  if (enabled) {
    if (over_text) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
    if (tabbed || press_requested(id)) take_focus();
    if (over_text && ImGui::IsMouseClicked(0)) {
      take_focus();
      pressed_text = true;
      state->selecting = true;
    }
    if (!io.MouseDown[0]) state->selecting = false;
    if (g.ActiveId == id && ImGui::IsMouseClicked(0) && !hovered) ImGui::ClearActiveID();
  } else if (g.ActiveId == id) {
    ImGui::ClearActiveID();
  }
  if (const auto value = set_value_request(id); value && enabled) {
    text = clean_multiline_paste(*value);
    state->place_caret(text, text.size(), false);
    out.changed = true;
  }
  const bool focused = enabled && g.ActiveId == id;
  out.focused = focused;
  const bool was_focused = state->had_focus && state->seen_pass + 1 >= widgets::pass_number();
  out.gained_focus = focused && !was_focused;
  out.lost_focus = !focused && was_focused;
  state->had_focus = focused;
  state->seen_pass = widgets::pass_number();

  // The clipboard's text asked for by a paste key in an earlier frame, with CR LF stored as LF.
  bool pasted = false;
  if (enabled) {
    if (const auto clip = window::take_paste(widgets::current_input(), out.state_key)) {
      pasted = state->paste(text, clean_multiline_paste(*clip));
      out.changed |= pasted;
    }
  }
  Layout layout = lay_out(shaper, text, area.max_x - area.min_x, reads_rtl);
  bool moved = pasted;
  if (focused) {
    ImGui::KeepAliveID(id);
    g.ActiveIdAllowOverlap = !io.MouseDown[0];
    g.WantTextInputNextFrame = 1;
    widgets::FrameInput& in = widgets::current_input();
    // Up and Down move between the wrapped lines, keeping the caret's x.
    for (widgets::KeyPress& k : in.presses) {
      if (k.consumed || k.mods.alt || k.mods.ctrl || (k.key != Key::up && k.key != Key::down)) continue;
      const std::size_t line = line_of(layout.lines, state->caret());
      const LineCarets& c = layout.carets[line];
      const float x = origin_of(c, area, rtl) + c.x[caret_index(c, state->caret() - layout.lines[line].from)];
      const std::size_t target =
          k.key == Key::up ? (line == 0 ? line : line - 1) : std::min(line + 1, layout.lines.size() - 1);
      state->place_caret(text, hit(layout, target, x, area, rtl), k.mods.shift);
      k.consumed = true;
      moved = true;
    }
    EditKeyOptions keys;
    keys.multiline = true;
    keys.right_to_left = reads_rtl;
    keys.copy_out = copy_out;
    keys.ask_paste = [target = out.state_key] { window::start_paste_read(target); };
    const EditKeyResult r = apply_edit_keys(in, *state, text, keys);
    out.changed |= r.changed;
    moved |= r.moved || r.changed;
    if (r.changed) layout = lay_out(shaper, text, area.max_x - area.min_x, reads_rtl);
  }
  // A press on the text places the caret; a held press drags the selection.
  if (enabled && (pressed_text || (state->selecting && io.MouseDown[0] && focused))) {
    const float y = io.MousePos.y - area.min_y + offset;
    const auto line = static_cast<std::size_t>(
        std::clamp(std::floor(y / line_height), 0.0f, static_cast<float>(layout.lines.size() - 1)));
    state->place_caret(text, hit(layout, line, io.MousePos.x, area, rtl), !pressed_text || io.KeyShift);
  }

  // 6-9. Content height, wheel, bar, clamp; a moved caret is kept in view.
  const float content = line_height * static_cast<float>(layout.lines.size());
  // The wheel scrolls the box while the pointer is over it, a disabled one too.
  if (ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect(bb.Min, bb.Max)) {
    const float lines = take_wheel_scroll(line_height, std::max(std::floor(view / line_height), 1.0f));
    offset += line_height * lines;
  }
  const std::size_t caret_line = line_of(layout.lines, state->caret());
  if (focused && moved) {
    const float top = line_height * static_cast<float>(caret_line);
    if (top < offset) offset = top;
    if (top + line_height > offset + view) offset = top + line_height - view;
  }
  if (enabled && content > view) {
    scroll_bar(window->GetID(fmt::format("multiline:{}:bar", salt).c_str()), widgets::mirror_rect(bar_area), true,
               content, view, line_height, offset, z);
  }
  offset = std::clamp(offset, 0.0f, std::max(content - view, 0.0f));
  if (offset != stored) window::repaint_after(std::chrono::milliseconds(0));
  widgets::ui_state().set<float>(offset_key, offset);

  // Painting, clipped to the content.
  p.list->PushClipRect(ImVec2(clip.min_x, clip.min_y), ImVec2(clip.max_x, clip.max_y), true);
  text::TextPainter tp(shaper);
  const auto [sel_from, sel_to] = state->selection();
  // The caret shows only while the window has the keyboard (typing goes to the window that has it).
  const bool has_keyboard = window::drawn_window_has_keyboard();
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const float top = area.min_y + line_height * static_cast<float>(i) - offset;
    if (top + line_height < clip.min_y || top > clip.max_y) continue;
    const TextLine& line = layout.lines[i];
    const LineCarets& c = layout.carets[i];
    const float x = origin_of(c, area, rtl);
    const std::string_view shown = std::string_view(text).substr(line.from, line.to - line.from);
    if (focused && sel_from < sel_to && sel_from <= line.to && sel_to >= line.from) {
      const std::size_t a = std::max(sel_from, line.from) - line.from, b = std::min(sel_to, line.to) - line.from;
      for (const auto& [l, r] : selection_spans(c, a, b)) {
        paint::fill_rect_snapped(p, {x + l, top, x + r, top + line_height}, palette[theme::Role::selection]);
      }
    }
    tp.paint_box(p.list, std::round(x), top, shown, colour, reads_rtl);
    if (focused && sel_from < sel_to && sel_from <= line.to && sel_to >= line.from) {
      const std::size_t a = std::max(sel_from, line.from) - line.from, b = std::min(sel_to, line.to) - line.from;
      for (const auto& [l, r] : selection_spans(c, a, b)) {
        p.list->PushClipRect(ImVec2(x + l, top), ImVec2(x + r, top + line_height), true);
        tp.paint_box(p.list, std::round(x), top, shown, palette[theme::Role::selection_text], rtl);
        p.list->PopClipRect();
      }
    }
    if (focused && i == caret_line && has_keyboard) {
      const float cx = std::floor(x + c.x[caret_index(c, state->caret() - line.from)]);
      paint::fill_rect_snapped(p, {cx, top, cx + std::max(1.0f, std::round(z)), top + line_height}, colour);
    }
  }
  p.list->PopClipRect();

  if (widgets::NodeTable* table = widgets::current_nodes()) {
    if (widgets::Node* node = table->recorded(id)) {
      node->focused = focused;
      node->text = text;
      node->actions |= widgets::action_bit(widgets::NodeAction::press);
    }
  }
  set_node_value(id, text);

  // 12. The focus mark.
  if (focused) frame_focus(p, rect);
  // The box is the last item for its caller (a name or label given after it), not its scroll bar.
  g.LastItemData = box_item;
  return out;
}

}  // namespace winui
