/*
 * Converts between packed sRGB bytes and OKLab, and builds the theme arithmetic on that pair.
 * Lightness shifts and mixes go byte to linear light to OKLab, change there and come back through
 * to_byte, so results are rounded to 8 bits and clamped to what sRGB can show. The contrast
 * functions use relative luminance instead, and the contrast search joins both: it steps in OKLab
 * and measures in luminance. OKLab conversions ignore alpha and return opaque colours, so
 * translucency is added last, by with_alpha. Parsing and printing translate between straight
 * channels in text and premultiplied channels in memory.
 */
#include "ui/theme/colour.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/ascii.h"

namespace palette {
namespace {

float to_linear(std::uint8_t c) {
  const float x = static_cast<float>(c) / 255.0f;
  return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

// Clamping first matters because OKLab values can lie outside sRGB: a negative linear channel
// becomes 0 and one above 1 becomes 255.
std::uint8_t to_byte(float linear) {
  const float x = std::clamp(linear, 0.0f, 1.0f);
  const float encoded = x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::clamp(std::round(encoded * 255.0f), 0.0f, 255.0f));
}

// Divides channel x alpha by 255, rounded, using shifts only: 200 at alpha 128 gives v = 25600,
// then (25600 + 100 + 128) >> 8 = 100. Alpha 255 leaves the channel as it was.
std::uint8_t premultiply(std::uint8_t channel, std::uint8_t alpha) {
  const unsigned v = static_cast<unsigned>(channel) * alpha;
  return static_cast<std::uint8_t>((v + ((v + 128) >> 8) + 128) >> 8);
}

// Reads two[0] and two[1] unchecked, so the caller must pass exactly two characters.
std::optional<std::uint8_t> hex_pair(std::string_view two) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  const int hi = digit(two[0]), lo = digit(two[1]);
  if (hi < 0 || lo < 0) return std::nullopt;
  return static_cast<std::uint8_t>(hi * 16 + lo);
}

}  // namespace

Oklab srgb_to_oklab(Colour c) {
  const float r = to_linear(c.r()), g = to_linear(c.g()), b = to_linear(c.b());
  const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

Colour oklab_to_srgb(Oklab lab) {
  const float l_ = lab.l + 0.3963377774f * lab.a + 0.2158037573f * lab.b;
  const float m_ = lab.l - 0.1055613458f * lab.a - 0.0638541728f * lab.b;
  const float s_ = lab.l - 0.0894841775f * lab.a - 1.2914855480f * lab.b;
  const float l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
  return Colour::rgb(to_byte(4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s),
                     to_byte(-1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s),
                     to_byte(-0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s));
}

float luminance(Colour c) {
  return 0.2126f * to_linear(c.r()) + 0.7152f * to_linear(c.g()) + 0.0722f * to_linear(c.b());
}

float contrast_ratio(Colour a, Colour b) {
  const float la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Colour text_on(Colour background) {
  const float y = luminance(background);
  // Compares the contrast against black with that against white. The two meet at a luminance of
  // about 0.179; from there up the answer is black.
  return (y + 0.05f) / 0.05f >= 1.05f / (y + 0.05f) ? kBlack : kWhite;
}

// A colour that already passes comes back untouched, alpha included. The direction depends on the
// background alone, so a colour lighter than a light background is darkened past it until it
// stands out on the other side.
Colour ensure_contrast(Colour colour, Colour background, float target) {
  if (contrast_ratio(colour, background) >= target) return colour;
  const bool dark_background = srgb_to_oklab(background).l < 0.6f;
  const float step = dark_background ? 0.01f : -0.01f;
  Colour current = colour;
  for (int i = 0; i < 100; ++i) {
    current = shift_lightness(current, step);
    if (contrast_ratio(current, background) >= target) return current;
  }
  // Returned without another test: a target above 21, the ratio of black to white, cannot be met
  // by any pair.
  return dark_background ? kWhite : kBlack;
}

Colour mix(Colour a, Colour b, float t) {
  const Oklab x = srgb_to_oklab(a), y = srgb_to_oklab(b);
  return oklab_to_srgb({x.l + (y.l - x.l) * t, x.a + (y.a - x.a) * t, x.b + (y.b - x.b) * t});
}

Colour shift_lightness(Colour c, float d) {
  Oklab lab = srgb_to_oklab(c);
  // Without the clamp, repeated steps could leave the lightness range; at either end further
  // shifts have no effect on it.
  lab.l = std::clamp(lab.l + d, 0.0f, 1.0f);
  return oklab_to_srgb(lab);
}

Colour with_alpha(Colour opaque, std::uint8_t alpha) {
  return Colour::rgba(premultiply(opaque.r(), alpha), premultiply(opaque.g(), alpha), premultiply(opaque.b(), alpha),
                      alpha);
}

GradientStops blend_three(std::uint8_t style, Colour base, Colour gloss) {
  const auto toward = [&](float t) { return mix(base, gloss, t); };
  switch (style) {
    // Only the position and the share of gloss differ between styles. Two stops at 0.5, as in the
    // other styles, make a hard edge there instead of a fade.
    case 0: return {{{0.0f, toward(0.85f)}, {0.4f, toward(0.6f)}, {0.85f, toward(0.2f)}, {1.0f, base}}};
    case 1: return {{{0.0f, toward(0.75f)}, {0.5f, toward(0.5f)}, {0.5f, toward(0.25f)}, {1.0f, base}}};
    default: return {{{0.0f, toward(0.85f)}, {0.5f, toward(0.4f)}, {0.5f, base}, {1.0f, toward(0.45f)}}};
  }
}

std::optional<Colour> parse_colour(std::string_view text) {
  text = ascii::trim(text);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  // Alpha starts at 255, so six digits give an opaque colour; eight digits overwrite it.
  std::array<std::uint8_t, 4> channels{0, 0, 0, 255};
  for (std::size_t i = 0; i < text.size() / 2; ++i) {
    auto v = hex_pair(text.substr(i * 2, 2));
    if (!v) return std::nullopt;
    channels[i] = *v;
  }
  const Colour straight = Colour::rgb(channels[0], channels[1], channels[2]);
  if (channels[3] == 255) return straight;
  if (channels[3] == 0) return kTransparent;
  // Text holds straight channels, so they are premultiplied here: "#ff000080" is stored with red
  // 128 and alpha 128.
  return with_alpha(straight, channels[3]);
}

std::uint32_t straight_rgba(Colour c) {
  const std::uint8_t a = c.a();
  // Alpha 0 must leave early because the code below divides by it; at 255 straight and
  // premultiplied channels are the same.
  if (a == 0 || a == 255) return c.value;
  const auto un = [a](std::uint8_t v) {
    return static_cast<std::uint32_t>(std::clamp(static_cast<float>(v) * (255.0f / a) + 0.5f, 0.0f, 255.0f));
  };
  return un(c.r()) | un(c.g()) << 8 | un(c.b()) << 16 | static_cast<std::uint32_t>(a) << 24;
}

std::string colour_text(Colour c) {
  // The wrapper holds straight channels, against the usual rule for Colour, and serves only to
  // split them for printing.
  const Colour s{straight_rgba(c)};
  const std::uint8_t r = s.r(), g = s.g(), b = s.b(), a = s.a();
  if (a == 255) return fmt::format("#{:02x}{:02x}{:02x}", r, g, b);
  return fmt::format("#{:02x}{:02x}{:02x}{:02x}", r, g, b, a);
}

}  // namespace palette
