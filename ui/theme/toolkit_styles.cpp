#include "ui/theme/toolkit_styles.h"

#include <imgui.h>

#include <map>
#include <mutex>

#include "ui/text/label_layout.h"
#include "ui/theme/apply_theme.h"
#include "ui/window/zoom.h"

namespace theme {
namespace {

struct Tables {
  std::optional<TextStyles> text;
  std::optional<TooltipStyle> tooltip;
  std::optional<std::uint64_t> zoom_generation;  // of the zoom the context's style was set at
};

std::mutex& tables_mutex() {
  static std::mutex m;
  return m;
}

std::map<ImGuiContext*, Tables>& tables() {
  static std::map<ImGuiContext*, Tables> t;
  return t;
}

}  // namespace

TextStyles text_styles_of(const ThemeSizes& s) {
  const float small = s[Size::font_small], body = s[Size::font_body], heading = s[Size::font_heading];
  return {{{TextStyle::small, FontFamily::proportional, small},
           {TextStyle::body, FontFamily::proportional, body},
           {TextStyle::button, FontFamily::proportional, body},
           {TextStyle::monospace, FontFamily::monospace, body},
           {TextStyle::heading, FontFamily::proportional, heading}}};
}

TooltipStyle tooltip_style_of(const ThemeSizes& s) {
  const float x = text::tooltip_margin(s[Size::tooltip_margin_x]);
  return {s[Size::tooltip_width], x, x, text::tooltip_margin(s[Size::tooltip_margin_top]),
          text::tooltip_margin(s[Size::tooltip_margin_bottom])};
}

void set_toolkit_text_styles(ImGuiContext* context, const ThemeSizes& sizes) {
  const std::lock_guard lock(tables_mutex());
  tables()[context].text = text_styles_of(sizes);
}

void set_tooltip_style(ImGuiContext* context, const ThemeSizes& sizes) {
  const std::lock_guard lock(tables_mutex());
  tables()[context].tooltip = tooltip_style_of(sizes);
}

TextStyleEntry text_style(ImGuiContext* context, TextStyle style) {
  {
    const std::lock_guard lock(tables_mutex());
    auto it = tables().find(context);
    if (it != tables().end() && it->second.text) return (*it->second.text)[static_cast<std::size_t>(style)];
  }
  return text_styles_of(current_sizes())[static_cast<std::size_t>(style)];
}

TooltipStyle tooltip_style(ImGuiContext* context) {
  {
    const std::lock_guard lock(tables_mutex());
    auto it = tables().find(context);
    if (it != tables().end() && it->second.tooltip) return *it->second.tooltip;
  }
  return tooltip_style_of(current_sizes());
}

ImGuiStyle zoomed_style(const ImGuiStyle& themed, float zoom) {
  ImGuiStyle style = themed;
  if (zoom != 1.0f) style.ScaleAllSizes(zoom);
  return style;
}

void follow_zoom(ImGuiContext* context) {
  {
    const std::lock_guard lock(tables_mutex());
    auto& seen = tables()[context].zoom_generation;
    if (seen == window::zoom_generation()) return;
    seen = window::zoom_generation();
  }
  sync_ctx_style(context);
}

void forget_toolkit_styles(ImGuiContext* context) {
  const std::lock_guard lock(tables_mutex());
  tables().erase(context);
}

}  // namespace theme
