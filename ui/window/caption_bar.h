#pragma once
// The program's own caption bar: the strip at the top of a window that draws its own caption (see
// window_styling.h), in the current theme's caption look (one of seven): the background, the
// application icon, the title and the caption buttons with their hover, pressed and focus states.
// It reports which button was clicked and stores the regions the window's frame needs (caption,
// buttons, icon; frame_regions.h) for the window whose toolkit context is current. Each button
// records a node (a button named "Close", "Maximize", "Minimize" or "Hide to the notification
// area" in the UI language) that a test can press like a click.
//
// Use, once per frame while the window draws its own caption (window_draws_caption of its SDL
// window), before the window's body, inside the toolkit window that covers the whole platform
// window (its draw list and its input); the body then starts kCaptionHeight points lower:
//
//   const window::CaptionButtonRequest buttons[] = {{window::CaptionButton::close},
//                                                   {window::CaptionButton::minimise}};
//   const window::CaptionResult r = window::caption_bar({0, 0, width_points, window::kCaptionHeight},
//                                                       title, buttons, {&catalogue, language});
//   if (r.pressed == window::CaptionButton::close) ...
//
// The bar acts on nothing itself: the caller closes, maximises or minimises (command_window).
// Points are the program's: a draw-list unit is points times window::zoom_factor(). UI thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "i18n/catalogue.h"
#include "ui/theme/colour.h"
#include "ui/widgets/mirror.h"

struct ImDrawList;
struct ImGuiContext;

namespace window {

enum class CaptionButton : std::uint8_t { close = 0, maximise = 1, minimise = 2, hide_to_tray = 3 };

struct CaptionButtonRequest {
  CaptionButton kind = CaptionButton::close;
  bool enabled = true;
};

struct CaptionResult {
  std::vector<widgets::RectF> buttons;  // points, one per request in request order
  // The icon's cell: 32 points wide at the icon's edge, the bar's height; empty (zero size at the
  // bar's top left corner) when the look shows no icon.
  widgets::RectF icon;
  palette::Colour colour;                // what the bar's background starts with
  std::optional<CaptionButton> pressed;  // clicked (or pressed by a test) in this frame
};

// The height every caller gives the bar, in points.
inline constexpr float kCaptionHeight = 32;

// The UI language of the buttons' names and of the bar's direction: right-to-left languages put
// the buttons at the left edge and the icon and title at the right. No catalogue: English.
struct CaptionLanguage {
  const intl::Catalogue* catalogue = nullptr;
  intl::LanguageIndex language = intl::kEnglish;
};

// Draws the bar over `bar` (points, from the window's top left corner) with the title (translated
// already) and the buttons laid out from the bar's end edge in request order.
CaptionResult caption_bar(const widgets::RectF& bar, std::string_view title,
                          std::span<const CaptionButtonRequest> buttons, const CaptionLanguage& language = {});

// One button's glyph with strokes `stroke_width` points wide, centred on (centre_x, centre_y)
// (points), `size_factor` times its 10-point size. The maximise button shows the restore glyph
// while the window is maximised; the tray glyph points the other way right-to-left.
void paint_caption_glyph(CaptionButton kind, ImDrawList* list, float centre_x, float centre_y, palette::Colour colour,
                         bool maximised, float size_factor, float stroke_width, bool right_to_left = false);

// The button's English name, the key of its translation.
[[nodiscard]] std::string_view caption_button_name(CaptionButton kind);

// What a caption look code (the theme's [controls] "caption") lays out: widths and margin in points.
struct CaptionLook {
  float close_width = 46, other_width = 46, margin = 0;
  bool icon = true;
  bool bold_title = false;
  bool centred_title = false;
};
[[nodiscard]] CaptionLook caption_look(std::uint8_t code);

struct CaptionLayout {
  std::vector<widgets::RectF> buttons;  // in request order
  widgets::RectF icon;                  // see CaptionResult::icon
  float title_offset = 0;               // from the icon's edge: 32 with an icon, else 12
  float buttons_extent = 0;             // the buttons' widths and the margin
};
// Where the buttons and the icon go in a bar. Pure.
[[nodiscard]] CaptionLayout layout_caption(std::uint8_t look, const widgets::RectF& bar,
                                           std::span<const CaptionButtonRequest> buttons, bool right_to_left);
// The width a title may take before it is cut. Pure.
[[nodiscard]] float title_room(const widgets::RectF& bar, const CaptionLayout& layout);
// The left edge of a title `width` points wide (as cut): after the icon, or centred on the bar and
// kept clear of the icon and the buttons. Pure.
[[nodiscard]] float title_left(std::uint8_t look, const widgets::RectF& bar, const CaptionLayout& layout, float width,
                               bool right_to_left);

// Drops the icon textures the bar made in a window: the shell's call when the window closes (with
// its textures still there to free) or its renderer lost them.
void forget_caption_icons(ImGuiContext* context, bool textures_live);

}  // namespace window
