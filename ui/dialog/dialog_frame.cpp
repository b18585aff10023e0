/*
 * Draws a dialog window from back to front: background, optional caption strip, then the body
 * inside a scroll pane. The body runs as a callback of the pane, which supplies its origin, and
 * what it returns is passed up as the frame's outcome. Sizes in the request are points and are
 * multiplied by the scale here, while width and height already are window coordinates.
 */
#include "ui/dialog/dialog_frame.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "ui/dialog/scroll_pane.h"
#include "ui/fonts/text_shaper.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/mirror.h"
#include "ui/window/caption_bar.h"

namespace dialog {
namespace {

using theme::Role;

constexpr float kDefaultFontSize = 12;  // points, when the theme gives no dialog font size

// The program's caption bar over the strip: the title, Close and, where the dialog may be
// minimised, Minimize.
std::optional<window::CaptionButton> caption_strip(const DialogRequest& request, float width, float scale) {
  std::vector<window::CaptionButtonRequest> buttons{{window::CaptionButton::close}};
  if (request.minimise) buttons.push_back({window::CaptionButton::minimise});
  // The bar is laid out in points, so the window width is divided by the scale first.
  return window::caption_bar({0, 0, width / scale, window::kCaptionHeight}, request.title, buttons,
                             request.caption_language)
      .pressed;
}

}  // namespace

const fonts::TextShaper& dialog_font(float scale) {
  static std::map<int, std::unique_ptr<fonts::TextShaper>> shapers;
  const float size = theme::current_theme().sizes[theme::Size::font_dialog];
  // Rounding makes close zooms share a shaper: 12 points at 1.25 and at 1.26 (15.12) both give 15.
  // Entries stay for the life of the program, so returned references remain valid.
  const int pixels = static_cast<int>(std::lround((size > 0 ? size : kDefaultFontSize) * scale));
  auto& shaper = shapers[pixels];
  if (!shaper) shaper = std::make_unique<fonts::TextShaper>(fonts::Family::tahoma, static_cast<float>(pixels));
  return *shaper;
}

std::any dialog_frame(const DialogRequest& request, float width, float height, float scale, const AnyBody& body,
                      std::optional<window::CaptionButton>* pressed) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  paint::Painter painter{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x};
  text::TextPainter tp(dialog_font(scale));
  // A right-to-left UI lays every line of the dialog out from the right, Latin runs inside it.
  tp.set_right_to_left(request.right_to_left);
  paint::fill_rect_snapped(painter, widgets::RectF{0, 0, width, height}, theme::current_palette()[Role::window]);

  // Has to stay alive until the function returns, so that both the caption strip and the body fall
  // within the span.
  widgets::MirrorScope span(0, width, request.right_to_left);
  const float caption = request.app_caption ? kCaptionHeight * scale : 0;
  if (request.app_caption) {
    const auto clicked = caption_strip(request, width, scale);
    // Written only when the strip is drawn; otherwise the caller's value is left as it was.
    if (pressed) *pressed = clicked;
  }

  // Stays empty when the body gives no result, which is how the caller tells that the dialog goes
  // on.
  std::any outcome;
  scroll_pane(widgets::RectF{0, caption, width, height}, request.id, request.width * scale, request.height * scale,
              request.right_to_left, scale, [&](float x, float y) {
                BodyContext b{x, y, scale, request.right_to_left, painter, tp};
                outcome = body(b);
              });
  return outcome;
}

}  // namespace dialog
