#pragma once
// Colour arithmetic of the themes: packed sRGB colours, OKLab, luminance and contrast, mixing,
// contrast search, glossy gradient stops and the "#rrggbb[aa]" colour texts. Pure; any thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace palette {

// Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31; channels premultiplied by alpha.
struct Colour {
  std::uint32_t value = 0;

  [[nodiscard]] static constexpr Colour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16 |
            0xFF000000u};
  }
  // 0xRRGGBB as written in colour texts, opaque.
  [[nodiscard]] static constexpr Colour hex(std::uint32_t rrggbb) {
    return rgb(static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
               static_cast<std::uint8_t>(rrggbb));
  }
  [[nodiscard]] static constexpr Colour rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return {static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16 |
            static_cast<std::uint32_t>(a) << 24};
  }
  [[nodiscard]] constexpr std::uint8_t r() const { return static_cast<std::uint8_t>(value); }
  [[nodiscard]] constexpr std::uint8_t g() const { return static_cast<std::uint8_t>(value >> 8); }
  [[nodiscard]] constexpr std::uint8_t b() const { return static_cast<std::uint8_t>(value >> 16); }
  [[nodiscard]] constexpr std::uint8_t a() const { return static_cast<std::uint8_t>(value >> 24); }
  constexpr bool operator==(const Colour&) const = default;
};

inline constexpr Colour kBlack = Colour::hex(0x000000);
inline constexpr Colour kWhite = Colour::hex(0xFFFFFF);
inline constexpr Colour kTransparent{};

struct Oklab {
  float l = 0, a = 0, b = 0;
};

struct GradientStop {
  float position = 0;
  Colour colour;
  bool operator==(const GradientStop&) const = default;
};
using GradientStops = std::array<GradientStop, 4>;

[[nodiscard]] Oklab srgb_to_oklab(Colour c);
[[nodiscard]] Colour oklab_to_srgb(Oklab lab);
[[nodiscard]] float luminance(Colour c);
[[nodiscard]] float contrast_ratio(Colour a, Colour b);
// Black or white, whichever contrasts more with the background (black on a tie).
[[nodiscard]] Colour text_on(Colour background);
// The colour nudged in OKLab lightness, one way, until it reaches `target` against the background;
// white or black after 100 steps.
[[nodiscard]] Colour ensure_contrast(Colour colour, Colour background, float target);
// a + (b - a) x t in OKLab; t outside 0..1 extrapolates.
[[nodiscard]] Colour mix(Colour a, Colour b, float t);
[[nodiscard]] Colour shift_lightness(Colour c, float d);
[[nodiscard]] Colour with_alpha(Colour opaque, std::uint8_t alpha);
// Stops of a glossy face: style 0 (luna), 1 (aero), anything else (aqua).
[[nodiscard]] GradientStops blend_three(std::uint8_t style, Colour base, Colour gloss);
// "#rrggbb" or "#rrggbbaa" (straight channels), blanks around and any number of leading '#'.
[[nodiscard]] std::optional<Colour> parse_colour(std::string_view text);
// The channels un-premultiplied, laid out as above: what the toolkit's vertices and tints take.
[[nodiscard]] std::uint32_t straight_rgba(Colour c);
// "#rrggbb" for opaque colours, else "#rrggbbaa" with the channels un-premultiplied.
[[nodiscard]] std::string colour_text(Colour c);

}  // namespace palette
