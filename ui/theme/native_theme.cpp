/*
 * Builds the native theme in two steps: reading the accent and contrast wishes from the desktop
 * and the environment, then turning them into a complete Theme without further input. The result
 * starts as a copy of a built-in record, either high-contrast or classic, and only the affected
 * parts are replaced. With an accent present, the light and dark palettes are shaded separately
 * from different shades of it.
 */
#include "ui/theme/native_theme.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/utf8.h"
#include "ui/theme/classic_theme.h"
#include "ui/theme/desktop_settings.h"
#include "ui/theme/palette_derivation.h"
#include "ui/theme/theme_file.h"

namespace theme {
namespace {

using palette::ensure_contrast;
using palette::mix;
using palette::text_on;

// An unknown id falls back to the classic theme, so callers get a usable record in any case.
const Theme& builtin(std::string_view id) {
  for (const Theme& t : themefile::builtin_themes()) {
    if (t.id == id) return t;
  }
  return classic_theme();
}

std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

Colour per_channel(Colour c, float (*f)(float)) {
  return Colour::rgb(channel(f(c.r())), channel(f(c.g())), channel(f(c.b())));
}

}  // namespace

// Interpolates the encoded bytes directly, unlike palette::mix, which works in OKLab; the two give
// different in-between colours. Base 240 and colour 0 at k = 0.2 give 192.
Colour blend_channels(Colour base, Colour colour, float k) {
  const auto one = [k](std::uint8_t b, std::uint8_t c) {
    return channel(static_cast<float>(b) + (static_cast<float>(c) - static_cast<float>(b)) * k);
  };
  return Colour::rgb(one(base.r(), colour.r()), one(base.g(), colour.g()), one(base.b(), colour.b()));
}

std::array<Colour, 7> accent_shades(Colour a) {
  using palette::shift_lightness;
  return {a,
          shift_lightness(a, 0.08f),
          shift_lightness(a, 0.16f),
          shift_lightness(a, 0.24f),
          shift_lightness(a, -0.08f),
          shift_lightness(a, -0.16f),
          shift_lightness(a, -0.24f)};
}

NativeAccent read_native_accent() {
  NativeAccent n;
  if (auto accent = desktop::accent_colour()) n.shades = accent_shades(*accent);
  // Read after the desktop's answer so that it wins; a text that does not parse leaves the
  // desktop's accent in place.
  if (const char* v = std::getenv("VORQ_NATIVE_ACCENT"); v && utf8::valid(v)) {
    if (auto c = palette::parse_colour(v)) n.shades = accent_shades(*c);
  }
  const char* contrast = std::getenv("VORQ_NATIVE_CONTRAST");
  // The desktop names no system colours here; its high-contrast preference picks the
  // high-contrast look, like the variable.
  n.forced_contrast = (contrast && std::string_view(contrast) == "1") || desktop::high_contrast().value_or(false);
  return n;
}

// Overwrites only the accent-dependent roles of a palette that is already filled in. The window
// role must be set beforehand, since contrast is measured against it and the hover tints start
// from it.
void shade_native_palette(ThemePalette& p, Colour x, bool dark) {
  using enum Role;
  const Colour wn = p[window];
  const Colour a = ensure_contrast(x, wn, 3.0f);
  p[accent] = a;
  Colour v1, v2, v3, v4;
  if (dark) {
    // Dark mode darkens the accent for all four variants; light mode lightens the hot and pressed
    // check shades by moving each channel towards 255, so 100 at 0.1 becomes 115.5 and rounds to
    // 116.
    v1 = per_channel(a, [](float c) { return c * 0.9f; });
    v2 = per_channel(a, [](float c) { return c * 0.82f; });
    v3 = per_channel(a, [](float c) { return c * 0.8f; });
    v4 = per_channel(a, [](float c) { return c * 0.88f; });
  } else {
    v1 = per_channel(a, [](float c) { return c + (255.0f - c) * 0.1f; });
    v2 = per_channel(a, [](float c) { return c * 0.9f; });
    v3 = per_channel(a, [](float c) { return c + (255.0f - c) * 0.2f; });
    v4 = per_channel(a, [](float c) { return c * 0.75f; });
  }
  Colour sel = a;
  if (dark) {
    // Black is the origin of OKLab, so this scales lightness and both colour axes to 55 percent: a
    // deeper fill of the same hue.
    const Colour deeper = mix(a, palette::kBlack, 0.45f);
    if (palette::contrast_ratio(deeper, palette::kWhite) >= 4.5f || palette::contrast_ratio(deeper, palette::kBlack) >= 4.5f) {
      sel = deeper;
    }
  }
  p[selection] = sel;
  p[selection_text] = text_on(sel);
  for (Role r : {progress_bar, check_on, button_accent, button_default_border, list_marquee_border}) p[r] = a;
  p[check_on_hot] = p[button_accent_hot] = v1;
  p[button_accent_pressed] = v2;
  p[check_on_pressed] = v3;
  p[button_accent_bottom] = p[button_default_bottom] = v4;
  p[check_mark] = p[button_accent_text] = text_on(a);
  p[button_accent_text_pressed] = mix(text_on(a), v2, 0.1f);
  p[list_marquee] = palette::with_alpha(a, 64);
  const Colour h = dark ? wn : palette::kWhite;
  p[highlight_hot] = blend_channels(h, a, dark ? 0.25f : 0.1f);
  p[highlight_pressed] = blend_channels(h, a, 0.2f);
  p[toolbar_hot] = blend_channels(wn, a, dark ? 0.18f : 0.1f);
  p[toolbar_hot_faint] = blend_channels(wn, a, 0.05f);
  p[toolbar_pressed] = blend_channels(wn, a, dark ? 0.12f : 0.2f);
  p[toolbar_hot_edge] = blend_channels(wn, a, dark ? 0.35f : 0.2f);
  // In dark mode this role keeps the value the palette came with.
  if (!dark) p[toolbar_hot_border] = blend_channels(wn, a, 0.2f);
  p[link] = ensure_contrast(a, wn, 4.5f);
}

// Named system colours take precedence over forced contrast, and both take precedence over the
// accent, which is used only on the classic look.
Theme native_theme(const NativeAccent& n) {
  Theme t;
  if (n.system_colours) {
    const auto& s = *n.system_colours;
    t = builtin("high-contrast");
    PaletteSeeds seeds;
    seeds.selection = s[2];
    seeds.background = seeds.surface = seeds.header = s[0];
    seeds.text = s[1];
    seeds.accent = s[4];
    seeds.error = seeds.warning = seeds.success = s[1];
    ThemePalette p = derive_palette(seeds);
    apply_high_contrast(p);
    // Both modes get the same palette, so the dark-mode flag makes no difference to the colours
    // here.
    t.light = t.dark = p;
  } else if (n.forced_contrast) {
    t = builtin("high-contrast");
  } else {
    t = classic_theme();
    t.icon_set.reset();
    // The grey already reaches about 4.54 against the given background, so it passes unchanged;
    // the call guards the ratio if either constant is edited.
    t.light[Role::text_muted] = ensure_contrast(Colour::hex(0x6d6d6d), Colour::hex(0xf0f0f0), 4.5f);
    t.dark[Role::text_muted] = ensure_contrast(Colour::hex(0xababab), Colour::hex(0x393939), 4.5f);
    if (n.shades) {
      shade_native_palette(t.light, (*n.shades)[0], false);
      // Dark mode starts from the shade 0.16 lighter than the accent, light mode from the accent
      // itself.
      shade_native_palette(t.dark, (*n.shades)[2], true);
    }
  }
  t.id = "native";
  t.name = "Native";
  return t;
}

}  // namespace theme
