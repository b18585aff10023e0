#include "ui/controls/headline_box.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/context_menus.h"
#include "ui/paint/full_text.h"
#include "ui/paint/image_loader.h"
#include "ui/paint/text_painters.h"
#include "ui/text/elide.h"
#include "ui/text/word_wrap.h"
#include "ui/text/style_shapers.h"
#include "ui/text/text_painter.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/dialog_state.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_table.h"
#include "ui/window/internal/app_icon.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace dialogs {
namespace {

using theme::Role;

// The program's icon as PNG bytes at one pixel size, scaled from the window icon's pixels once
// per size; the window's picture loader keeps its texture.
std::span<const std::uint8_t> icon_png(int size) {
  static std::map<int, std::vector<std::uint8_t>> made;
  auto [at, fresh] = made.try_emplace(size);
  if (!fresh) return at->second;
  namespace wi = window::internal;
  const auto& pixels = wi::app_icon_pixels();
  const auto free_surface = [](SDL_Surface* s) { SDL_FreeSurface(s); };
  std::unique_ptr<SDL_Surface, decltype(free_surface)> source(
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels.data()), wi::kIconSize, wi::kIconSize, 32,
                                         wi::kIconSize * 4, SDL_PIXELFORMAT_ABGR8888),
      free_surface);
  std::unique_ptr<SDL_Surface, decltype(free_surface)> scaled(
      SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ABGR8888), free_surface);
  if (!source || !scaled || SDL_SoftStretchLinear(source.get(), nullptr, scaled.get(), nullptr) != 0) return {};
  // Room for an uncompressed image with its row filters and chunks.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size) * size * 4 + static_cast<std::size_t>(size) * 8 + 4096);
  SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
  if (!rw) return {};
  const bool saved = IMG_SavePNG_RW(scaled.get(), rw, 0) == 0;
  const Sint64 length = SDL_RWtell(rw);
  SDL_RWclose(rw);
  if (!saved || length <= 0) return {};
  buffer.resize(static_cast<std::size_t>(length));
  at->second = std::move(buffer);
  return at->second;
}

}  // namespace

float headline_extra_height(std::size_t lines, float headline_shift) {
  const float n = static_cast<float>(std::max<std::size_t>(lines, 2));
  return std::ceil(std::max((n - 1) * 14 + 57 + headline_shift + 13 - kHeadlineBoxHeight, 0.0f));
}

void paint_program_icon(const paint::Painter& p, const widgets::RectF& r) {
  const auto [pw, ph] = paint::image_size_hint(r, p.pixels_per_point);
  if (const auto png = icon_png(pw); !png.empty() && pw == ph) {
    const std::string uri = fmt::format("bytes://icons/zaro-48.png@{}", pw);
    paint::paint_image_snapped(p, paint::image_loader(ImGui::GetCurrentContext()), paint::ImageBytes{uri, png}, r);
  }
}

float headline_box(const paint::Painter& p, float x0, float y, float width_pt, std::string_view salt,
                   std::string_view headline, std::string_view body) {
  const float scale = window::zoom_factor();
  const auto pt = [scale](float v) { return v * scale; };
  const float width = pt(width_pt);
  const theme::Theme& t = theme::current_theme();
  const theme::ThemePalette& palette = theme::current_palette();
  const float extra = grown_height(salt).value_or(0.0f);

  // The box and the line under it.
  paint::fill_rect_snapped(p, widgets::mirror_rect({x0, y, x0 + width, y + pt(kHeadlineBoxHeight + extra)}),
                           palette[Role::field]);
  paint::fill_rect_snapped(p,
                           widgets::mirror_rect({x0, y + pt(kHeadlineBoxHeight + extra), x0 + width,
                                                 y + pt(kHeadlineBoxHeight + extra + 1)}),
                           palette[Role::list_frame]);

  // The icon, 48 points at (18, 18), at its own pixel size.
  paint_program_icon(p, widgets::mirror_rect({x0 + pt(18), y + pt(18), x0 + pt(66), y + pt(66)}));

  // The headline in bold on one line, or on two where it would be cut on one (the explanation
  // then lower by a line); a line still too long is cut to width - 98 with the whole headline as a
  // tooltip.
  const bool rtl = widgets::in_mirror_span();
  text::TextPainter bold(text::shaper(fonts::Family::tahoma_bold, t.sizes[theme::Size::font_title]));
  bold.set_right_to_left(rtl);
  const float room = width - pt(98);
  const std::vector<std::string> headline_lines = text::balanced_two_lines(bold.measure(), headline, room);
  const float shift = kHeadlineLineHeight * static_cast<float>(headline_lines.size() - 1);
  std::string shown_whole;
  text::Rect painted{};
  for (std::size_t i = 0; i < headline_lines.size(); ++i) {
    const std::string shown = text::elide_to_width(bold.measure(), headline_lines[i], room);
    const text::Rect line = bold.paint(p.list, x0 + pt(80), y + pt(36 + kHeadlineLineHeight * static_cast<float>(i)),
                                       shown, palette[Role::text], rtl, false);
    painted = i == 0 ? line
                     : text::Rect{std::min(painted.left, line.left), painted.top, std::max(painted.right, line.right),
                                  line.bottom};
    // The lines as read on: the break's space put back.
    if (i > 0) shown_whole += headline.substr(headline_lines[0].size()).starts_with(' ') ? " " : "";
    shown_whole += shown;
  }
  if (shown_whole != headline) {
    paint::hover_full_text({painted.left, painted.top, painted.right, painted.bottom},
                           paint::full_text_id({salt, "headline"}), headline);
  }
  // Screen readers read the whole headline and explanation, as the window shows them; the
  // driver reads what the headline shows.
  const winui::TextResponse read =
      winui::readable_text({painted.left, painted.top, painted.right, painted.bottom}, fmt::format("{}-headline", salt), headline);
  if (shown_whole != headline)
    if (widgets::NodeTable* nodes = widgets::current_nodes())
      if (widgets::Node* node = nodes->recorded(read.id)) node->text = shown_whole;

  // The explanation, wrapped to 18 points inside the right edge; its lines end at the mirrored
  // start in a right-to-left language.
  text::TextPainter regular(text::shaper(fonts::Family::tahoma, t.sizes[theme::Size::font_ui]));
  regular.set_right_to_left(rtl);
  const std::size_t lines = paint::wrapped_text(p, regular, x0 + pt(80), y + pt(57 + shift), body, palette[Role::text_muted],
                                                x0 + width - pt(18), pt(14), "en");
  (void)winui::readable_text(widgets::mirror_rect({x0 + pt(80), y + pt(shift + 57 - 11), x0 + width - pt(18),
                                            y + pt(shift + 57 - 11 + 14 * static_cast<float>(std::max<std::size_t>(lines, 1)))}),
                      fmt::format("{}-body", salt), body);

  // The height this body needs takes effect in the next frame.
  const float needed = headline_extra_height(lines, shift);
  if (needed != extra) {
    set_grown_height(salt, needed);
    window::repaint_after(std::chrono::milliseconds(0));
  }
  return extra;
}

}  // namespace dialogs
