/*
 * Draws a window's caption bar once per frame in the look the theme names, and reports which
 * button was clicked without acting on it. The pure layout functions work in points from one table
 * row per look. caption_bar then paints in a fixed order of background, buttons, icon and title,
 * multiplying by the zoom factor as it hands shapes to the draw list. Last it stores the button
 * and icon rectangles in pixels for the frame's hit test. Title shapers and icon textures are kept
 * per thread between frames, and the textures stay until forget_caption_icons drops them.
 */
#include "ui/window/caption_bar.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "ui/fonts/text_shaper.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/text/elide.h"
#include "ui/text/text_painter.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/item_add.h"
#include "ui/window/frame_regions.h"
#include "ui/window/internal/app_icon.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace window {
namespace {

using palette::Colour;
using theme::Role;

constexpr std::uint8_t kSystem = 0, kMetro = 1, kAdwaita = 2, kBreeze = 3, kLuna = 4, kAero = 5, kAqua = 6;

// Indexed by the look constants above, so the rows must stay in their order. The columns follow
// CaptionLook: close width, other width, margin, icon, bold title, centred title.
constexpr std::array<CaptionLook, 7> kLooks{{
    {46, 46, 0, true, false, false},  // system
    {46, 46, 0, true, false, true},   // metro
    {30, 30, 4, false, true, true},   // adwaita
    {26, 26, 4, true, false, true},   // breeze
    {23, 23, 5, true, true, false},   // luna
    {46, 27, 6, true, false, false},  // aero
    {23, 23, 8, false, false, true},  // aqua
}};

constexpr float kIconCell = 32, kNoIconOffset = 12, kTitleGap = 12, kIconSize = 16;

// A code past the table falls back to the system look, so 7 becomes 0 and indexing kLooks stays in
// range.
std::uint8_t look_code(std::uint8_t code) { return code < kLooks.size() ? code : kSystem; }

// Reflects a cell about the bar's middle. In a bar from 0 to 800 a cell from 754 to 800 becomes 0
// to 46; the two edges swap roles, which keeps min_x below max_x.
widgets::RectF mirrored(const widgets::RectF& r, const widgets::RectF& bar) {
  return {bar.min_x + bar.max_x - r.max_x, r.min_y, bar.min_x + bar.max_x - r.min_x, r.max_y};
}

// Rounds and then clamps before the narrowing cast, so a result such as 300 saturates at 255
// instead of wrapping to 44.
std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// The colour channels times f; with `alpha`, the alpha too.
Colour scaled(Colour c, float f, bool alpha = false) {
  return Colour::rgba(channel(c.r() * f), channel(c.g() * f), channel(c.b() * f), alpha ? channel(c.a() * f) : c.a());
}

Colour lerp(Colour a, Colour b, float t) {
  // The bytes promote to int, so y - x may be negative: from 200 to 100 at t = 0.25 gives 175.
  const auto mix = [t](std::uint8_t x, std::uint8_t y) { return channel(x + (y - x) * t); };
  return Colour::rgba(mix(a.r(), b.r()), mix(a.g(), b.g()), mix(a.b(), b.b()), mix(a.a(), b.a()));
}

ImU32 im(Colour c) { return palette::straight_rgba(c); }

// The colour of a vertical gradient at t (0 top, 1 bottom); stops in order, equal positions a step.
template <std::size_t N>
Colour gradient_at(const std::array<palette::GradientStop, N>& stops, float t) {
  if (t <= stops.front().position) return stops.front().colour;
  for (std::size_t i = 1; i < N; ++i) {
    // Takes the first stop strictly beyond t. With two stops at 0.5, t = 0.49 still blends towards
    // the first of them, while t = 0.5 passes both and starts from the second, which gives a hard
    // edge. The span test keeps the division from a zero divisor.
    if (t < stops[i].position) {
      const float span = stops[i].position - stops[i - 1].position;
      return span <= 0 ? stops[i].colour : lerp(stops[i - 1].colour, stops[i].colour, (t - stops[i - 1].position) / span);
    }
  }
  return stops.back().colour;
}

// Fills a box (pixels) row by row with a vertical gradient, its corners rounded by top and
// bottom radii (pixels).
template <std::size_t N>
void fill_gradient(ImDrawList* list, const widgets::RectF& box, const std::array<palette::GradientStop, N>& stops, float top_radius,
                   float bottom_radius) {
  const float height = box.max_y - box.min_y;
  if (height <= 0) return;
  // A fractional height gets one more row, which the min below cuts off at the box's bottom edge.
  const int rows = static_cast<int>(std::ceil(height));
  for (int i = 0; i < rows; ++i) {
    const float y0 = box.min_y + static_cast<float>(i), y1 = std::min(box.max_y, y0 + 1);
    const float middle = (y0 + y1) / 2;
    float inset = 0;
    // The inset follows a circle at the row's middle. With a radius of 3 the first row lies 2.5
    // above the circle's centre, so it starts 3 - sqrt(9 - 6.25), about 1.34 pixels, further in;
    // the second row starts about 0.4 in.
    if (top_radius > 0 && middle < box.min_y + top_radius) {
      const float d = box.min_y + top_radius - middle;
      inset = top_radius - std::sqrt(std::max(0.0f, top_radius * top_radius - d * d));
    } else if (bottom_radius > 0 && middle > box.max_y - bottom_radius) {
      const float d = middle - (box.max_y - bottom_radius);
      inset = bottom_radius - std::sqrt(std::max(0.0f, bottom_radius * bottom_radius - d * d));
    }
    const Colour c = gradient_at(stops, (middle - box.min_y) / height);
    list->AddRectFilled(ImVec2(box.min_x + inset, y0), ImVec2(box.max_x - inset, y1), im(c));
  }
}

bool test_active() {
  // The environment is read once per process, so setting the variable later has no effect. When it
  // is set, caption_bar paints the window as active even without input focus.
  static const bool set = std::getenv("VORQ_TEST_ACTIVE") != nullptr;
  return set;
}

// One shaper per family and pixel size, made on first use.
const fonts::TextShaper& title_shaper(bool bold, float pixel_size) {
  thread_local std::map<std::pair<bool, int>, std::unique_ptr<fonts::TextShaper>> shapers;
  // Sizes are keyed in quarter pixels, so 13.0 and 13.1 both give 52 and share the shaper made
  // first. This keeps float noise in the zoom from adding entries. Entries are never erased, so
  // the returned reference lasts as long as the thread.
  const std::pair key{bold, static_cast<int>(std::lround(pixel_size * 4))};
  auto& s = shapers[key];
  if (!s) s = std::make_unique<fonts::TextShaper>(bold ? fonts::Family::tahoma_bold : fonts::Family::ui, pixel_size);
  return *s;
}

// The application icon at a pixel size, averaged down from the window icon's pixels.
std::vector<std::uint8_t> icon_pixels(int size) {
  const auto& source = internal::app_icon_pixels();
  const int n = internal::kIconSize;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The source columns this pixel covers. The max keeps at least one when the icon is
      // enlarged, where both divisions can give the same number and the average would have nothing
      // to count.
      const int x0 = x * n / size, x1 = std::max(x0 + 1, (x + 1) * n / size);
      const int y0 = y * n / size, y1 = std::max(y0 + 1, (y + 1) * n / size);
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint8_t* p = &source[(static_cast<std::size_t>(sy) * n + static_cast<std::size_t>(sx)) * 4];
          // Colours are weighted by alpha so that clear pixels don't darken the edges. An opaque
          // pixel with red 255 beside a clear black one gives red 255 and alpha 128, not red 128.
          r += p[0] * p[3], g += p[1] * p[3], b += p[2] * p[3], a += p[3];
        }
      }
      const double count = static_cast<double>((x1 - x0) * (y1 - y0));
      std::uint8_t* o = &out[(static_cast<std::size_t>(y) * size + static_cast<std::size_t>(x)) * 4];
      o[0] = a > 0 ? static_cast<std::uint8_t>(std::lround(r / a)) : 0;
      o[1] = a > 0 ? static_cast<std::uint8_t>(std::lround(g / a)) : 0;
      o[2] = a > 0 ? static_cast<std::uint8_t>(std::lround(b / a)) : 0;
      o[3] = static_cast<std::uint8_t>(std::lround(a / count));
    }
  }
  return out;
}

// The icon's texture in each window, by its pixel size.
thread_local std::map<std::pair<ImGuiContext*, int>, void*> t_icons;

void* icon_texture(int size) {
  // The context is part of the key because a texture made for one window's renderer is not valid
  // in another's. A zoom change brings a new size and so a new entry beside the old one.
  const std::pair key{ImGui::GetCurrentContext(), size};
  if (const auto it = t_icons.find(key); it != t_icons.end()) return it->second;
  const std::vector<std::uint8_t> pixels = icon_pixels(size);
  void* texture = create_texture(size, size, pixels.data());
  // A failure is not cached, so the next frame tries again.
  if (texture) t_icons[key] = texture;
  return texture;
}

// Factors for paint_caption_glyph: size scales the 10-point shape, and stroke is the line width in
// points, which size does not scale.
struct Glyph {
  float size = 1, stroke = 1;
};
Glyph glyph_of(std::uint8_t look) {
  switch (look) {
    case kLuna: return {0.8f, 2};
    case kAero: return {0.9f, 1.5f};
    case kAqua: return {0.55f, 1.4f};
    default: return {1, 1};
  }
}

// Rounds each edge rather than the width, so neighbouring cells that share an edge in points share
// it in pixels too, with no gap or overlap.
PixelRect pixels_of(const widgets::RectF& r, float ppp) {
  return {static_cast<int>(std::lround(r.min_x * ppp)), static_cast<int>(std::lround(r.min_y * ppp)),
          static_cast<int>(std::lround(r.max_x * ppp)), static_cast<int>(std::lround(r.max_y * ppp))};
}

}  // namespace

std::string_view caption_button_name(CaptionButton kind) {
  switch (kind) {
    case CaptionButton::close: return "Close";
    case CaptionButton::maximise: return "Maximize";
    case CaptionButton::minimise: return "Minimize";
    case CaptionButton::hide_to_tray: return "Hide to the notification area";
  }
  // Reached only by a value outside the enum; the switch has a case for each enumerator.
  return "Close";
}

CaptionLook caption_look(std::uint8_t code) { return kLooks[look_code(code)]; }

CaptionLayout layout_caption(std::uint8_t look, const widgets::RectF& bar, std::span<const CaptionButtonRequest> buttons,
                             bool right_to_left) {
  const CaptionLook l = caption_look(look);
  CaptionLayout out;
  // The edge moves left from the bar's end by one width per request. With the Aero row (margin 6,
  // widths 46 and 27) and a bar from 0 to 800, close takes 748 to 794 and minimise 721 to 748.
  float right = bar.max_x - l.margin;
  for (const CaptionButtonRequest& b : buttons) {
    const float width = b.kind == CaptionButton::close ? l.close_width : l.other_width;
    const widgets::RectF cell{right - width, bar.min_y, right, bar.max_y};
    // Cells are worked out left to right and only mirrored when stored, so the running edge and
    // the extent are the same in both directions.
    out.buttons.push_back(right_to_left ? mirrored(cell, bar) : cell);
    right -= width;
  }
  // Includes the margin: 800 - 721 = 79 in the example above, which is 6 + 46 + 27.
  out.buttons_extent = bar.max_x - right;
  if (l.icon) {
    const widgets::RectF cell{bar.min_x, bar.min_y, bar.min_x + kIconCell, bar.max_y};
    out.icon = right_to_left ? mirrored(cell, bar) : cell;
  } else {
    out.icon = {bar.min_x, bar.min_y, bar.min_x, bar.min_y};
  }
  out.title_offset = l.icon ? kIconCell : kNoIconOffset;
  return out;
}

float title_room(const widgets::RectF& bar, const CaptionLayout& layout) {
  // For that 800-point bar with an icon, 800 - 32 - 79 - 12 leaves 677. A bar too narrow for its
  // buttons gives 0, not a negative width.
  return std::max(0.0f, bar.max_x - bar.min_x - layout.title_offset - layout.buttons_extent - kTitleGap);
}

float title_left(std::uint8_t look, const widgets::RectF& bar, const CaptionLayout& layout, float width, bool right_to_left) {
  if (!caption_look(look).centred_title) {
    return right_to_left ? bar.max_x - layout.title_offset - width : bar.min_x + layout.title_offset;
  }
  // Clear of the icon's side and of the buttons' side, whichever way round they are.
  const float start_side = right_to_left ? layout.buttons_extent : layout.title_offset;
  const float end_side = right_to_left ? layout.title_offset : layout.buttons_extent;
  // The limits for the title's centre, half a width in from each side. In a bar from 0 to 300 with
  // a title offset of 12, buttons taking 94 and a title 180 wide, they are 102 and 116, so the
  // centre moves from 150 to 116 and the left edge is 26.
  const float lo = bar.min_x + start_side + width / 2, hi = bar.max_x - end_side - width / 2;
  // When the title is wider than the free space, lo exceeds hi. std::clamp is undefined for
  // reversed bounds, hence the min and max.
  const float centre = std::clamp((bar.min_x + bar.max_x) / 2, std::min(lo, hi), std::max(lo, hi));
  return centre - width / 2;
}

void paint_caption_glyph(CaptionButton kind, ImDrawList* list, float centre_x, float centre_y, Colour colour,
                         bool maximised, float size_factor, float stroke_width, bool right_to_left) {
  if (!list) return;
  const float ppp = zoom_factor();
  const float unit = size_factor * ppp, thickness = stroke_width * ppp;
  const ImU32 c = im(colour);
  // Maps glyph units, with the origin at the glyph's centre, to draw-list units. The centre is
  // scaled by the zoom alone, so size_factor changes the glyph's size but not its place.
  const auto at = [&](float x, float y) { return ImVec2(centre_x * ppp + x * unit, centre_y * ppp + y * unit); };
  switch (kind) {
    case CaptionButton::close:
      list->AddLine(at(-5, -5), at(5, 5), c, thickness);
      list->AddLine(at(5, -5), at(-5, 5), c, thickness);
      break;
    case CaptionButton::maximise:
      if (maximised) {
        list->AddRect(at(-5, -3), at(3, 5), c, 0, 0, thickness);
        // An open line for the window behind: it leaves out the corner that the front square would
        // cover.
        const ImVec2 back[] = {at(-1.5f, -3.5f), at(-1.5f, -4.5f), at(4.5f, -4.5f), at(4.5f, 1.5f), at(3.5f, 1.5f)};
        list->AddPolyline(back, 5, c, 0, thickness);
      } else {
        list->AddRect(at(-4.5f, -4.5f), at(4.5f, 4.5f), c, 0, 0, thickness);
      }
      break;
    case CaptionButton::minimise: list->AddLine(at(-5, 0.5f), at(5, 0.5f), c, thickness); break;
    case CaptionButton::hide_to_tray: {
      // Negating x flips the arrow and its corner together for right-to-left.
      const float m = right_to_left ? -1.0f : 1.0f;
      list->AddLine(at(-5 * m, 0.5f), at(1 * m, 0.5f), c, thickness);
      list->AddLine(at(1 * m, 0.5f), at(4.5f * m, 4), c, thickness);
      const ImVec2 corner[] = {at(4.5f * m, 1.5f), at(4.5f * m, 4.5f), at(1.5f * m, 4.5f)};
      list->AddPolyline(corner, 3, c, 0, thickness);
      break;
    }
  }
}

CaptionResult caption_bar(const widgets::RectF& bar, std::string_view title, std::span<const CaptionButtonRequest> buttons,
                          const CaptionLanguage& language) {
  CaptionResult result;
  ImGuiContext* ui = ImGui::GetCurrentContext();
  ImGuiWindow* host = ui ? ImGui::GetCurrentWindow() : nullptr;
  // Without a context or a current window there is nothing to draw into, so the caller gets an
  // empty result with no button pressed.
  if (!host) return result;
  ImDrawList* list = host->DrawList;
  const float ppp = zoom_factor();
  const auto px = [ppp](const widgets::RectF& r) { return widgets::RectF{r.min_x * ppp, r.min_y * ppp, r.max_x * ppp, r.max_y * ppp}; };
  // Clamped here as well as in caption_look, because the switches below compare this value
  // directly and an unknown code must take the system branches.
  const std::uint8_t look = look_code(theme::current_theme().looks.caption);
  const CaptionLook l = caption_look(look);
  const theme::ThemePalette& pal = theme::current_palette();
  const bool rtl = language.catalogue && language.catalogue->is_rtl(language.language);
  const auto name_of = [&](CaptionButton kind) {
    const std::string_view english = caption_button_name(kind);
    return language.catalogue ? language.catalogue->translate(language.language, english) : english;
  };

  SDL_Window* sdl = window_of(ui);
  const Uint32 flags = sdl ? SDL_GetWindowFlags(sdl) : 0;
  // Without an SDL window there is no focus to ask about, so the bar counts as active.
  const bool active = !sdl || (flags & SDL_WINDOW_INPUT_FOCUS) != 0 || test_active();
  const bool maximised = (flags & SDL_WINDOW_MAXIMIZED) != 0;

  // Background.
  const Colour inactive = pal[Role::caption_inactive];
  // A fully transparent inactive colour means the theme has none, and the active one is kept. The
  // result also feeds the button faces and title shadows below, so they follow the focus state.
  const Colour C = active || inactive.a() == 0 ? pal[Role::caption] : inactive;
  const Colour P = pal[Role::gloss];
  const auto mix = [&](Colour a, float t) { return palette::mix(a, P, t); };
  const widgets::RectF bar_px = px(bar);
  switch (look) {
    case kLuna: {
      const std::array<palette::GradientStop, 4> stops{
          {{0, mix(C, 0.45f)}, {0.12f, mix(C, 0.12f)}, {0.5f, C}, {1, palette::shift_lightness(C, -0.06f)}}};
      fill_gradient(list, bar_px, stops, 0, 0);
      result.colour = stops[0].colour;
      break;
    }
    case kAero: {
      // The two stops at 0.5 make the hard line across the middle; see gradient_at.
      const std::array<palette::GradientStop, 4> stops{
          {{0, mix(C, 0.45f)}, {0.5f, mix(C, 0.2f)}, {0.5f, C}, {1, mix(C, 0.1f)}}};
      fill_gradient(list, bar_px, stops, 0, 0);
      result.colour = stops[0].colour;
      break;
    }
    case kAqua: {
      const std::array<palette::GradientStop, 2> stops{{{0, mix(C, 0.6f)}, {1, C}}};
      fill_gradient(list, bar_px, stops, 0, 0);
      result.colour = stops[0].colour;
      break;
    }
    default:
      list->AddRectFilled(ImVec2(bar_px.min_x, bar_px.min_y), ImVec2(bar_px.max_x, bar_px.max_y), im(C));
      result.colour = C;
  }

  // Buttons.
  const CaptionLayout layout = layout_caption(look, bar, buttons, rtl);
  // Hover and press flags kept by the window frame. They are applied to the maximise button alone
  // and cleared after the loop.
  const auto [frame_hot, frame_pressed] = caption_button_state(sdl);
  const Glyph glyph = glyph_of(look);
  const float middle_y = std::round((bar.min_y + bar.max_y) / 2);
  const paint::Painter painter{list, ImGui::GetIO().DisplayFramebufferScale.x};
  const std::uint64_t viewport = sdl ? SDL_GetWindowID(sdl) : 0;
  ImGui::PushID("caption-button");
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const CaptionButtonRequest& b = buttons[i];
    const widgets::RectF cell = layout.buttons[i];
    const widgets::RectF cell_px = px(cell);
    const std::string_view english = caption_button_name(b.kind);
    // The id comes from the English name, so it survives a change of language. Two requests of the
    // same kind would share one id.
    const ImGuiID id = ImGui::GetID(english.data(), english.data() + english.size());
    const ImRect bb(cell_px.min_x, cell_px.min_y, cell_px.max_x, cell_px.max_y);
    // Must be pushed before item_add so that the item is registered as disabled, and popped on the
    // same condition to keep the flag stack balanced.
    if (!b.enabled) ImGui::PushItemFlag(ImGuiItemFlags_Disabled, true);
    const bool added = widgets::item_add(bb, id);
    bool hovered = false, held = false, clicked = false;
    if (added && b.enabled) clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held);
    if (added) winui::widget_info_label(widgets::NodeRole::button, name_of(b.kind), b.enabled);
    if (added && b.enabled && winui::press_requested(id)) clicked = true;
    // Asks about the last item added, so it has to come before anything else adds one.
    const bool focused = added && b.enabled && ImGui::IsItemFocused();
    if (!b.enabled) ImGui::PopItemFlag();
    // The name goes through "%s" so that a percent sign in a translation is not read as a format,
    // and through a string because a view need not end in a null.
    if (b.kind == CaptionButton::hide_to_tray && added && hovered) ImGui::SetTooltip("%s", std::string(name_of(b.kind)).c_str());
    const bool is_max = b.kind == CaptionButton::maximise;
    // Pressed wins over hot, so at most one of the two is set and the branches below need not rank
    // them. A disabled button is neither.
    const bool pressed = b.enabled && (held || (is_max && frame_pressed));
    const bool hot = b.enabled && (hovered || (is_max && frame_hot)) && !pressed;
    const bool close = b.kind == CaptionButton::close;
    const float centre_x = std::round((cell.min_x + cell.max_x) / 2);
    widgets::RectF focus_box = cell;

    Colour glyph_colour = active && b.enabled ? pal[Role::caption_text] : pal[Role::caption_text_inactive];
    bool show_glyph = true;
    float glyph_x = centre_x, glyph_y = middle_y;
    switch (look) {
      case kSystem: case kMetro: case kAdwaita: case kBreeze: {
        // Stays empty for an idle system or Metro button, which then shows its glyph straight on
        // the bar.
        std::optional<Colour> fill;
        if (pressed) fill = close ? scaled(pal[Role::caption_close], 0.9f, true) : pal[Role::caption_pressed];
        else if (hot) fill = close ? pal[Role::caption_close] : pal[Role::caption_hot];
        else if (b.enabled && (look == kAdwaita || look == kBreeze)) fill = pal[Role::caption_button];
        if (fill && (look == kAdwaita || look == kBreeze)) {
          const float radius = look == kAdwaita ? 12.0f : 9.0f;
          list->AddCircleFilled(ImVec2(centre_x * ppp, middle_y * ppp), radius * ppp, im(*fill), 32);
        } else if (fill) {
          list->AddRectFilled(ImVec2(cell_px.min_x, cell_px.min_y), ImVec2(cell_px.max_x, cell_px.max_y), im(*fill));
        }
        // Tested before the close cases, so a lit Breeze close button also takes the bar's colour
        // for its glyph.
        if (look == kBreeze && (hot || pressed)) glyph_colour = pal[Role::caption];
        else if (close && pressed) glyph_colour = scaled(pal[Role::caption_close_text], 0.7f);
        else if (close && hot) glyph_colour = pal[Role::caption_close_text];
        break;
      }
      default: {
        if (look == kAqua && b.kind == CaptionButton::hide_to_tray) {
          // No face: a rounded square lights up under the pointer, and the glyph always shows.
          const widgets::RectF square{centre_x - 11, middle_y - 11, centre_x + 11, middle_y + 11};
          if (hot || pressed) {
            list->AddRectFilled(ImVec2(square.min_x * ppp, square.min_y * ppp), ImVec2(square.max_x * ppp, square.max_y * ppp),
                                im(pressed ? pal[Role::caption_pressed] : pal[Role::caption_hot]), 4 * ppp);
          }
          focus_box = square;
          paint_caption_glyph(b.kind, list, glyph_x, glyph_y, glyph_colour, maximised, 1, 1, rtl);
          // The glyph has just been painted at full size with a 1-point stroke. Without this, the
          // common call after the switch would paint it again at Aqua's 0.55.
          show_glyph = false;
          break;
        }
        widgets::RectF face;
        if (look == kLuna) face = {centre_x - 10.5f, middle_y - 10.5f, centre_x + 10.5f, middle_y + 10.5f};
        else if (look == kAqua) face = {centre_x - 7.5f, middle_y - 7.5f, centre_x + 7.5f, middle_y + 7.5f};
        else face = {cell.min_x, bar.min_y, cell.max_x, bar.min_y + 20};
        Colour F = pal[Role::caption_button];
        // An Aqua close button keeps the plain face colour until it is hovered or pressed; the
        // other glossy looks mark it from the start.
        if (close && (look != kAqua || hot || pressed)) F = pal[Role::caption_close];
        if (pressed) F = palette::shift_lightness(F, -0.1f);
        else if (hot) F = mix(F, 0.3f);
        // Comes after the hover and press shifts, so a hovered button in an inactive window still
        // reacts, only fainter.
        if (!active || !b.enabled) F = palette::mix(F, C, 0.55f);
        const palette::GradientStops stops = palette::blend_three(look == kLuna ? 0 : look == kAero ? 1 : 2, F, P);
        const widgets::RectF face_px = px(face);
        const ImVec2 a(face_px.min_x, face_px.min_y), z(face_px.max_x, face_px.max_y);
        if (look == kLuna) {
          fill_gradient(list, face_px, stops, 3 * ppp, 3 * ppp);
          list->AddRect(a, z, im(scaled(P, 0.9f)), 3 * ppp, 0, ppp);
        } else if (look == kAero) {
          fill_gradient(list, face_px, stops, 0, 4 * ppp);
          list->AddRect(a, z, im(palette::shift_lightness(C, -0.35f)), 4 * ppp, ImDrawFlags_RoundCornersBottom, ppp);
        } else {
          fill_gradient(list, face_px, stops, 7.5f * ppp, 7.5f * ppp);
          list->AddRect(a, z, im(palette::shift_lightness(F, -0.2f)), 7 * ppp, 0, ppp);
        }
        // The glyph is centred on the face, not the bar. In a 32-point bar starting at 0 the Aero
        // face's middle is y = 10, while middle_y is 16.
        glyph_x = std::round((face.min_x + face.max_x) / 2);
        glyph_y = std::round((face.min_y + face.max_y) / 2);
        if (look == kAqua) {
          show_glyph = hot || pressed;
          glyph_colour = pal[Role::caption_text];
        } else {
          glyph_colour = pal[Role::caption_close_text];
          if (!active || !b.enabled) glyph_colour = scaled(glyph_colour, 0.7f);
          // The shadow, one point right and down, has to be painted before the glyph that partly
          // covers it.
          if (look == kAero && show_glyph) {
            paint_caption_glyph(b.kind, list, glyph_x + 1, glyph_y + 1, Colour::rgba(0, 0, 0, 110), maximised,
                                glyph.size, glyph.stroke, rtl);
          }
        }
      }
    }
    if (show_glyph) paint_caption_glyph(b.kind, list, glyph_x, glyph_y, glyph_colour, maximised, glyph.size, glyph.stroke, rtl);
    paint::focus_rect_if(painter, viewport, focused, px(focus_box));
    // Only one press is reported per frame; if two buttons were clicked, the later request wins.
    if (clicked) result.pressed = b.kind;
  }
  ImGui::PopID();
  // The frame's flags count for one button pass.
  if (sdl && (frame_hot || frame_pressed)) set_caption_button_state(sdl, false, false);
  result.buttons = layout.buttons;
  result.icon = layout.icon;

  // Icon.
  if (l.icon) {
    const float centre = rtl ? bar.max_x - 16 : bar.min_x + 16;
    // The texture is made at the exact pixel size, 24 at a zoom of 1.5, and the left and top edges
    // below are rounded to whole pixels, so it is drawn without resampling. The max avoids a
    // zero-sized texture.
    const int size = std::max(1, static_cast<int>(std::lround(kIconSize * ppp)));
    const float left = std::round(std::round(centre) * ppp - static_cast<float>(size) / 2);
    const float top = std::round(middle_y * ppp - static_cast<float>(size) / 2);
    if (void* texture = icon_texture(size)) {
      list->AddImage(texture, ImVec2(left, top), ImVec2(left + static_cast<float>(size), top + static_cast<float>(size)));
    }
  }

  // Title.
  if (!title.empty()) {
    // Both title fonts at the theme's UI size.
    const float font = theme::current_sizes()[theme::Size::font_ui];
    const fonts::TextShaper& shaper = title_shaper(l.bold_title, font * ppp);
    text::TextPainter tp(shaper);
    const float room = title_room(bar, layout) * ppp;
    const std::string shown = text::elide_to_width(shaper, title, room);
    const bool cut = shown != title;
    // With no room at all even an ellipsis is dropped. The conditional yields a temporary string,
    // whose life the reference extends to the end of this block.
    const std::string& line = room > 0 ? shown : std::string();
    if (!line.empty()) {
      const auto [width, height] = tp.block_size(line);
      // The measured width is in pixels and title_left works in points, so it is divided by the
      // zoom going in and the answer multiplied coming out.
      const float left = std::round(title_left(look, bar, layout, width / ppp, rtl) * ppp);
      const float top = std::round(middle_y * ppp - height / 2);
      const bool dark = pal.flags.dark;
      if (look == kLuna) {
        tp.paint_box(list, left + ppp, top + ppp, line, palette::shift_lightness(C, -0.25f));
      } else if (look == kAero && !dark) {
        // A soft glow behind the text: layers widening from the text's box, fading out.
        const Colour glow = scaled(P, 0.75f);
        // Widest layer first: layer 3 grows 16.5 points at alpha 16, layer 0 grows 6 at alpha 40.
        // They overlap, so the glow is strongest next to the text.
        for (int layer = 3; layer >= 0; --layer) {
          const float grow = (6 + 3.5f * static_cast<float>(layer)) * ppp;
          list->AddRectFilled(ImVec2(left - grow, top - grow / 2), ImVec2(left + width + grow, top + height + grow / 2),
                              im(palette::with_alpha(Colour::rgb(glow.r(), glow.g(), glow.b()),
                                                     static_cast<std::uint8_t>(40 - 8 * layer))),
                              (8 + 3.5f * static_cast<float>(layer)) * ppp);
        }
      } else if (look == kAqua && !dark) {
        tp.paint_box(list, left, top + ppp, line, scaled(P, 0.7f));
      }
      const Colour colour = active ? pal[Role::caption_text] : pal[Role::caption_text_inactive];
      const text::Rect r = tp.paint_box(list, left, top, line, colour);
      // Only a shortened title offers its full text on hover.
      if (cut) {
        paint::hover_full_text({r.left, r.top, r.right, r.bottom}, ImGui::GetID("caption-title"), title);
      }
    }
  }

  // The frame's regions for the hit test: the whole bar is the caption band.
  if (sdl) {
    FrameRegions regions;
    for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
      regions.buttons.push_back(pixels_of(layout.buttons[i], ppp));
      // Layout keeps request order, so i means the same button in both lists.
      if (buttons[i].kind == CaptionButton::maximise) regions.maximise_index = i;
    }
    regions.icon = pixels_of(layout.icon, ppp);
    // Measured from the window's top rather than the bar's, so space above the bar counts as
    // caption too.
    regions.caption_height = static_cast<int>(std::lround(bar.max_y * ppp));
    store_frame_regions(sdl, std::move(regions));
  }
  return result;
}

void forget_caption_icons(ImGuiContext* context, bool textures_live) {
  for (auto it = t_icons.begin(); it != t_icons.end();) {
    if (it->first.first != context) {
      ++it;
      continue;
    }
    // When the renderer has already lost its textures the handles are dead, so the entries are
    // only dropped. The map is per thread, so this must run on the thread that drew the bar.
    if (textures_live) destroy_texture(it->second);
    // erase returns the next entry; incrementing the erased iterator would be undefined.
    it = t_icons.erase(it);
  }
}

}  // namespace window
