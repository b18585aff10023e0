#include "ui/icons/toolbar_pictures.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "ui/icons/icon_catalogue.h"
#include "ui/icons/page_pictures.h"
#include "ui/icons/theme_icons.h"
#include "ui/theme/current_theme.h"

namespace icons {
namespace {

// Strokes only, on a 24-unit grid, so the gradient colours them.
constexpr std::array<std::string_view, kToolbarButtons> kDrawings = {
    // add-url: a plus sign drawn as an outline
    R"(<path d="M9.5 3.5h5v6h6v5h-6v6h-5v-6h-6v-5h6z"/>)",
    // add-torrent: a magnet
    R"(<path d="M5 3.5h4.5v9a2.5 2.5 0 0 0 5 0v-9h4.5v9a7 7 0 0 1-14 0z"/><path d="M5 8h4.5M14.5 8h4.5"/>)",
    // resume: a circle with a down arrow
    R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v9.5M8 12.5l4 4 4-4"/>)",
    // stop: a circle with a small square with soft corners
    R"(<circle cx="12" cy="12" r="9"/><rect x="8.5" y="8.5" width="7" height="7" rx="1.5"/>)",
    // stop-all: an open hand
    R"(<path d="M7 13V6.5a1.5 1.5 0 0 1 3 0V11M10 11V4.5a1.5 1.5 0 0 1 3 0V11M13 11V5.5a1.5 1.5 0 0 1 3 0V12M16 12V8.5a1.5 1.5 0 0 1 3 0v5.5a7 7 0 0 1-7 7h-1a6 6 0 0 1-5-2.7L3.3 14.5a1.6 1.6 0 0 1 2.5-2L7 14"/>)",
    // delete: a waste bin with two slats
    R"(<path d="M4 6.5h16M9 6.5V4h6v2.5M6 6.5l1 14h10l1-14M10 10v7M14 10v7"/>)",
    // delete-completed: a waste bin with a tick
    R"(<path d="M4 6.5h16M9 6.5V4h6v2.5M6 6.5l1 14h10l1-14M8.5 13.5l2.5 2.5 4.5-5"/>)",
    // options: a gear wheel with a hole
    R"(<path d="M10.5 2.5h3l.5 2.6 1.9.8 2.2-1.5 2.1 2.1-1.5 2.2.8 1.9 2.6.5v3l-2.6.5-.8 1.9 1.5 2.2-2.1 2.1-2.2-1.5-1.9.8-.5 2.6h-3l-.5-2.6-1.9-.8-2.2 1.5-2.1-2.1 1.5-2.2-.8-1.9-2.6-.5v-3l2.6-.5.8-1.9-1.5-2.2 2.1-2.1 2.2 1.5 1.9-.8z"/><circle cx="12" cy="12" r="3"/>)",
    // scheduler: an alarm clock with a tick
    R"(<circle cx="12" cy="13" r="7.5"/><path d="M3.5 6l3-3M20.5 6l-3-3M9 13l2 2 4-4.5M7 20.5l-1.5 1.5M17 20.5l1.5 1.5"/>)",
    // start-queue: two stacked squares with a down arrow
    R"(<rect x="3.5" y="3.5" width="11" height="11" rx="1.5"/><path d="M9.5 17.5v3h11v-11h-3"/><path d="M9 6.5v5M6.75 9.5L9 11.75 11.25 9.5"/>)",
    // stop-queue: two stacked squares with a small square
    R"(<rect x="3.5" y="3.5" width="11" height="11" rx="1.5"/><path d="M9.5 17.5v3h11v-11h-3"/><rect x="7" y="7" width="4" height="4" rx="0.75"/>)",
};

std::string stop_text(palette::Colour c) {
  std::string t = palette::colour_text(c);
  return t.empty() ? t : t.substr(1);
}

using CacheKey = std::tuple<bool, std::uint8_t, int, std::uint32_t, std::uint32_t>;

// A toolbar button's drawing, or an Options page's for the numbers after the toolbar's.
std::string_view drawing_of(int number) {
  if (is_page_picture(number)) return page_picture_drawing(number);
  return kDrawings[static_cast<std::size_t>(std::clamp(number, 0, kToolbarButtons - 1))];
}

}  // namespace

std::array<palette::Colour, 3> toolbar_gradient(bool enabled, theme::IconMode mode,
                                                const theme::ThemePalette& palette) {
  if (!enabled) {
    return {palette[theme::Role::icon_disabled], palette[theme::Role::icon_disabled],
            palette[theme::Role::icon_disabled_end]};
  }
  switch (mode) {
    case theme::IconMode::mono: {
      const auto t = palette[theme::Role::text];
      return {t, t, t};
    }
    case theme::IconMode::accent: {
      const auto a = palette[theme::Role::accent];
      return {a, a, a};
    }
    case theme::IconMode::colour: break;
  }
  return {palette::Colour::hex(0xc4b5fd), palette::Colour::hex(0x8b5cf6), palette::Colour::hex(0x6d28d9)};
}

std::string toolbar_picture_uri(int button, bool enabled, const std::array<palette::Colour, 3>& stops) {
  const std::string_view on_off = enabled ? "on" : "off";
  if (is_page_picture(button))
    return fmt::format("bytes://vorq/page/{}-{}-{}{}{}.svg", page_picture_name(button), on_off, stop_text(stops[0]),
                       stop_text(stops[1]), stop_text(stops[2]));
  const std::string_view id = themeicons::ICON_CATALOGUE[static_cast<std::size_t>(button)].id;
  return fmt::format("bytes://vorq/toolbar/{}-{}-{}{}{}.svg", id.substr(3), on_off, stop_text(stops[0]),
                     stop_text(stops[1]), stop_text(stops[2]));
}

std::string toolbar_picture_svg(int button, const std::array<palette::Colour, 3>& stops) {
  return fmt::format(
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 24 24" fill="none" stroke="url(#g)" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round">)svg"
      R"(<defs><linearGradient id="g" gradientUnits="userSpaceOnUse" x1="12" y1="0" x2="12" y2="24">)"
      R"(<stop offset="0" stop-color="{}"/><stop offset="0.5" stop-color="{}"/><stop offset="1" stop-color="{}"/>)"
      R"(</linearGradient></defs>{}</svg>)",
      palette::colour_text(stops[0]), palette::colour_text(stops[1]), palette::colour_text(stops[2]),
      drawing_of(button));
}

TintedImage toggle_icon_image(int button, bool enabled) {
  if (!is_page_picture(button)) button = std::clamp(button, 0, kToolbarButtons - 1);
  const theme::ThemePalette& palette = theme::current_palette();
  const palette::Colour colour = enabled ? palette[theme::Role::text] : palette[theme::Role::icon_disabled];
  // The page pictures have no id in the icon catalogue: an icon set never replaces them.
  if (!is_page_picture(button)) {
    const std::string_view id = themeicons::ICON_CATALOGUE[static_cast<std::size_t>(button)].id;
    if (auto themed = themeicons::theme_icon_source(id, 32.0f, colour, enabled)) return std::move(*themed);
  }

  const theme::IconMode mode = theme::current_theme().icon_mode;
  const auto stops = toolbar_gradient(enabled, mode, palette);
  const bool fixed = enabled && mode == theme::IconMode::colour;
  CacheKey key{enabled, static_cast<std::uint8_t>(mode), button, fixed ? 0u : stops[0].value,
               fixed ? 0u : stops[2].value};
  thread_local std::map<CacheKey, TintedImage> cache;
  auto it = cache.find(key);
  if (it == cache.end()) {
    const std::string svg = toolbar_picture_svg(button, stops);
    TintedImage made{toolbar_picture_uri(button, enabled, stops),
                     std::make_shared<const std::vector<std::uint8_t>>(svg.begin(), svg.end()), palette::kWhite};
    it = cache.emplace(key, std::move(made)).first;
  }
  return it->second;
}

}  // namespace icons
