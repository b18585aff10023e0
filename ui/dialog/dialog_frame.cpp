#include "ui/dialog/dialog_frame.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <map>
#include <memory>

#include "ui/dialog/scroll_pane.h"
#include "ui/fonts/text_shaper.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/mirror.h"

namespace dialog {
namespace {

using theme::Role;

constexpr float kDefaultFontSize = 12;  // points, when the theme gives no dialog font size

// The strip the caption takes: filled in the caption colour, the title at its start.
void caption_strip(const DialogRequest& request, paint::Painter& p, text::TextPainter& tp, float width, float scale) {
  const theme::ThemePalette& pal = theme::current_palette();
  const float height = kCaptionHeight * scale;
  paint::fill_rect_snapped(p, widgets::RectF{0, 0, width, height}, pal[Role::caption]);
  // The program's caption bar (window::caption_bar, with Close, Minimise and their nodes) is drawn
  // here once it is in the build; until then the strip shows the title alone.
  const float baseline = std::round(height / 2 + 4 * scale);
  tp.paint(p.list, 10 * scale, baseline - 1, request.title, pal[Role::caption_text], request.right_to_left, false);
}

}  // namespace

const fonts::TextShaper& dialog_font(float scale) {
  static std::map<int, std::unique_ptr<fonts::TextShaper>> shapers;
  const float size = theme::current_theme().sizes[theme::Size::font_dialog];
  const int pixels = static_cast<int>(std::lround((size > 0 ? size : kDefaultFontSize) * scale));
  auto& shaper = shapers[pixels];
  if (!shaper) shaper = std::make_unique<fonts::TextShaper>(fonts::Family::tahoma, static_cast<float>(pixels));
  return *shaper;
}

std::any dialog_frame(const DialogRequest& request, float width, float height, float scale, const AnyBody& body) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  paint::Painter painter{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x};
  text::TextPainter tp(dialog_font(scale));
  paint::fill_rect_snapped(painter, widgets::RectF{0, 0, width, height}, theme::current_palette()[Role::window]);

  widgets::MirrorScope span(0, width, request.right_to_left);
  const float caption = request.app_caption ? kCaptionHeight * scale : 0;
  if (request.app_caption) caption_strip(request, painter, tp, width, scale);

  std::any outcome;
  scroll_pane(widgets::RectF{0, caption, width, height}, request.id, request.width * scale, request.height * scale,
              request.right_to_left, scale, [&](float x, float y) {
                BodyContext b{x, y, scale, request.right_to_left, painter, tp};
                outcome = body(b);
              });
  return outcome;
}

}  // namespace dialog
