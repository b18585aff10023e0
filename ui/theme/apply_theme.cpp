#include "ui/theme/apply_theme.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "ui/theme/current_theme.h"
#include "ui/theme/toolkit_styles.h"
#include "ui/window/theme_variant.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace theme {
namespace {

ImVec4 to_vec(Colour c) {
  // The palette keeps premultiplied channels; the toolkit wants straight ones.
  const float a = c.a() / 255.0f;
  if (a <= 0.0f) return ImVec4(0, 0, 0, 0);
  const auto channel = [a](std::uint8_t v) { return std::min(1.0f, v / 255.0f / a); };
  return ImVec4(channel(c.r()), channel(c.g()), channel(c.b()), a);
}

struct Records {
  ImGuiStyle dark, light;
  // The inactive widgets' border of each record; none keeps the record's own.
  std::optional<ImVec4> dark_frame_border, light_frame_border;
  bool built = false;
  bool dark_in_use = false;
  bool heavy_text = false;
};

std::optional<ImVec4> frame_border_of(const ThemePalette& p) {
  if (p[Role::toolkit_widget_border] == palette::kTransparent) return std::nullopt;
  return to_vec(p[Role::toolkit_widget_border]);
}

// Both records per context; contexts live as long as their windows.
std::map<ImGuiContext*, Records>& records() {
  static std::map<ImGuiContext*, Records> r;
  return r;
}

}  // namespace

float corner_radius(float size) { return std::clamp(std::round(size), 0.0f, 255.0f); }

void build_style(ImGuiStyle& style, const ThemePalette& p, const ThemeSizes& sizes, bool dark_base) {
  style = ImGuiStyle();
  if (dark_base) {
    ImGui::StyleColorsDark(&style);
  } else {
    ImGui::StyleColorsLight(&style);
  }
  const float widget_radius = corner_radius(sizes[Size::radius_toolkit]);
  const float menu_radius = corner_radius(sizes[Size::radius_popup]);
  ImVec4* c = style.Colors;
  using enum Role;
  c[ImGuiCol_Text] = to_vec(p[toolkit_text]);
  c[ImGuiCol_TextDisabled] = to_vec(p[text_disabled]);
  c[ImGuiCol_Button] = to_vec(p[toolkit_widget]);
  c[ImGuiCol_FrameBg] = to_vec(p[toolkit_extreme]);
  style.FrameRounding = style.GrabRounding = style.TabRounding = style.ScrollbarRounding = widget_radius;
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  // The toolkit strokes windows and frames with one colour; the record carries the windows' (and
  // popups') stroke, the frames get the widget border from WidgetFrameBorder.
  c[ImGuiCol_Border] = to_vec(p[toolkit_window_border]);
  style.WindowBorderSize = style.PopupBorderSize = 1.0f;
  c[ImGuiCol_NavHighlight] = to_vec(p[toolkit_selection_text]);
  c[ImGuiCol_Header] = c[ImGuiCol_TextSelectedBg] = to_vec(p[selection]);
  c[ImGuiCol_TableRowBgAlt] = to_vec(p[toolkit_faint]);
  style.WindowRounding = style.ChildRounding = 0.0f;
  c[ImGuiCol_PopupBg] = to_vec(p[toolkit_window]);
  c[ImGuiCol_WindowBg] = to_vec(p[toolkit_panel]);
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  style.PopupRounding = menu_radius;
}

void apply_theme(ImGuiContext* context) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  // The toolkit's buttons take a press released after any time as a click (it has no longest
  // click; the frame input's clicked_in is the same for our own controls). Text is zoomed by the
  // window's own keys only, never by the toolkit's Ctrl+wheel.
  io.FontAllowUserScaling = false;
  io.MouseDoubleClickTime = 0.5f;
  ImGui::SetCurrentContext(previous);
  apply_visuals(context);
}

void apply_visuals(ImGuiContext* context) {
  const Theme& t = current_theme();
  Records& r = records()[context];
  build_style(r.dark, t.dark, t.sizes, true);
  build_style(r.light, t.light, t.sizes, false);
  r.dark_frame_border = frame_border_of(t.dark);
  r.light_frame_border = frame_border_of(t.light);
  r.built = true;
  set_tooltip_style(context, t.sizes);
  set_toolkit_text_styles(context, t.sizes);
  sync_ctx_style(context);
}

void sync_ctx_style(ImGuiContext* context) {
  auto it = records().find(context);
  if (it == records().end() || !it->second.built) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context);
  it->second.dark_in_use = dark_mode();
  ImGui::GetStyle() = zoomed_style(it->second.dark_in_use ? it->second.dark : it->second.light, window::zoom_factor());
  ImGui::SetCurrentContext(previous);
  // The palette's own darkness, not the dark-mode flag, decides how text is inked and how the
  // system draws the window's frame: light text on a dark ground needs the heavier curve.
  const bool dark_palette = current_palette().flags.dark;
  it->second.heavy_text = dark_palette;
  window::set_theme_variant(window::window_of(context), dark_palette);
}

void forget_visuals(ImGuiContext* context) { records().erase(context); }

WidgetFrameBorder::WidgetFrameBorder() {
  const auto it = records().find(ImGui::GetCurrentContext());
  if (it == records().end() || !it->second.built) return;
  const std::optional<ImVec4>& border = it->second.dark_in_use ? it->second.dark_frame_border : it->second.light_frame_border;
  if (!border) return;
  ImGui::PushStyleColor(ImGuiCol_Border, *border);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  pushed_ = true;
}

WidgetFrameBorder::~WidgetFrameBorder() {
  if (!pushed_) return;
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
}

bool heavy_text_coverage(ImGuiContext* context) {
  const auto it = records().find(context);
  return it != records().end() && it->second.heavy_text;
}

std::uint8_t text_alpha(std::uint8_t coverage, bool heavy) {
  if (!heavy) return coverage;
  const float c = coverage / 255.0f;
  return static_cast<std::uint8_t>(std::lround((2 * c - c * c) * 255.0f));
}

ControlColours control_colors(const ThemePalette& p, std::uint8_t state, bool checked) {
  using enum Role;
  if (state == 4) return {false, {}, checked ? p[check_on_disabled] : p[check_border_disabled]};
  const Colour base = state == 1 ? p[check_hot] : state == 2 ? p[check_pressed] : p[check];
  if (checked) {
    const Colour on = state == 1 ? p[check_on_hot] : state == 2 ? p[check_on_pressed] : p[check_on];
    return {true, palette::mix(base, on, 0.3f), on};
  }
  return {true, base, state == 1 || state == 2 ? p[check_on_hot] : p[check_border]};
}

ControlColours control_colors(std::uint8_t state, bool checked) {
  return control_colors(current_palette(), state, checked);
}

const ThemeSizes& current_sizes() { return current_theme().sizes; }

}  // namespace theme
