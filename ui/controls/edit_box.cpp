/*
 * Three thin entry points turn an alignment in reading order into a plain left or right side and
 * pass it to one shared routine. That routine paints the sunken frame first, so the text drawn by
 * the edit core lies over it, and adds the focus mark last, from the response of the same frame.
 */
#include "ui/controls/edit_box.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/controls/frame_focus.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"

namespace winui {
namespace {

EditResponse framed_box(const widgets::RectF& rect, std::string& text, bool enabled, bool right, bool password) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const paint::Painter p{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x};
  // The frame needs the mirrored rectangle, while edit_core gets the plain one because it mirrors
  // it itself.
  paint::sunken_frame(p, widgets::mirror_rect(rect), enabled ? paint::FieldState::normal : paint::FieldState::disabled);
  const theme::ThemePalette& palette = theme::current_palette();
  const palette::Colour colour = palette[enabled ? theme::Role::text : theme::Role::text_disabled];
  const EditResponse response = edit_core(rect, text, enabled, password, 5, colour, right ? 2 : 0);
  if (response.focused) frame_focus(p, rect);
  return response;
}

}  // namespace

EditResponse edit_box(const widgets::RectF& rect, std::string& text, bool enabled, bool align_right, bool password) {
  // The comparison flips the side in a right-to-left UI: align_right true there gives false, so
  // the text goes left.
  return framed_box(rect, text, enabled, align_right != right_to_left_here(), password);
}

EditResponse edit_box_leading(const widgets::RectF& rect, std::string& text, bool enabled, bool password) {
  return framed_box(rect, text, enabled, right_to_left_here(), password);
}

EditResponse edit_box_trailing(const widgets::RectF& rect, std::string& text, bool enabled) {
  return framed_box(rect, text, enabled, !right_to_left_here(), false);
}

}  // namespace winui
