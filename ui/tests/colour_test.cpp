/*
 * Checks the colour arithmetic the themes rest on: mixing, contrast, reading and writing colour
 * texts, and gradient stops. The later tests lean on the earlier ones, since the gradient
 * expectations are built with mix itself. Results are compared exactly, as colours or as their
 * texts, except for contrast ratios, which get a small tolerance.
 */
#include <gtest/gtest.h>

#include "ui/theme/colour.h"

namespace {

using namespace palette;

Colour hex(std::uint32_t v) { return Colour::hex(v); }

TEST(Colour, MixAndLightness) {
  // 0x63 is 99, well below the 127.5 that averaging the channels would give, so the mix works on a
  // lightness scale. In linear light it is about 0.125, the cube of 0.5.
  EXPECT_EQ(colour_text(mix(kBlack, kWhite, 0.5f)), "#636363");
  EXPECT_EQ(mix(hex(0x123456), hex(0xabcdef), 0.0f), hex(0x123456));
  EXPECT_EQ(mix(hex(0x123456), hex(0xabcdef), 1.0f), hex(0xabcdef));
  EXPECT_EQ(shift_lightness(kWhite, 0.1f), kWhite);
  EXPECT_EQ(shift_lightness(kBlack, -0.1f), kBlack);
}

TEST(Colour, ContrastAndTextOn) {
  EXPECT_NEAR(contrast_ratio(kBlack, kWhite), 21.0f, 1e-4);
  EXPECT_NEAR(contrast_ratio(hex(0x3366aa), hex(0x3366aa)), 1.0f, 1e-6);
  struct Case {
    std::uint32_t background;
    Colour want;
  };
  // The stronger contrast wins: on 0x767676 white reaches about 4.54, yet black is chosen with
  // about 4.62.
  for (const auto& c : {Case{0x767676, kBlack}, Case{0x777777, kBlack}, Case{0x7c3aed, kWhite}, Case{0xffcc00, kBlack}}) {
    SCOPED_TRACE(c.background);
    EXPECT_EQ(text_on(hex(c.background)), c.want);
  }
}

TEST(Colour, EnsureContrast) {
  struct Case {
    const char* name;
    Colour colour, background;
    float target;
    Colour want;
  };
  // No pair of colours exceeds 21, so a target of 22 ends at the extreme opposite the background.
  // A colour that already meets its target comes back unchanged, alpha included.
  const Case cases[] = {
      {"already enough on light", hex(0x6d6d6d), hex(0xf0f0f0), 4.5f, hex(0x6d6d6d)},
      {"already enough on dark", hex(0xababab), hex(0x393939), 4.5f, hex(0xababab)},
      {"unreachable on black", hex(0x808080), kBlack, 22.0f, kWhite},
      {"unreachable on white", hex(0x808080), kWhite, 22.0f, kBlack},
      {"one way only", hex(0xff0000), hex(0x777777), 4.5f, kWhite},
      {"lighter on a dark grey", hex(0xff0000), hex(0x767676), 4.5f, hex(0xfffff0)},
      {"translucent keeps alpha", with_alpha(kWhite, 128), kBlack, 2.0f, with_alpha(kWhite, 128)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(colour_text(ensure_contrast(c.colour, c.background, c.target)), colour_text(c.want));
  }
  EXPECT_EQ(ensure_contrast(with_alpha(hex(0x202020), 128), kBlack, 4.5f).a(), 255) << "nudged colours are opaque";
}

TEST(Colour, Texts) {
  struct Case {
    const char* text;
    std::optional<Colour> want;
  };
  // Alpha comes last in the text, but colours are held premultiplied: ff8000 at 128 is stored as
  // 128, 64, 0. With alpha 0 nothing of the colour remains.
  const Case cases[] = {
      {"  ##FF8000 ", hex(0xff8000)},
      {"ff8000", hex(0xff8000)},
      {"#f80", std::nullopt},
      {"#ff8000f", std::nullopt},
      {"#gg0000", std::nullopt},
      {"#ff800000", kTransparent},
      {"#ff8000ff", hex(0xff8000)},
      {"#ff800080", Colour::rgba(128, 64, 0, 128)},
      {"#ff80\xc3\xa9", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_colour(c.text), c.want);
  }
  EXPECT_EQ(colour_text(Colour::rgba(128, 64, 0, 128)), "#ff800080");
  EXPECT_EQ(colour_text(kWhite), "#ffffff");
  EXPECT_EQ(colour_text(kTransparent), "#00000000");
  // Writing divides the alpha out again: 16 * 255 / 128 rounds to 32, which is 0x20.
  EXPECT_EQ(colour_text(Colour::rgba(16, 32, 64, 128)), "#20408080");
}

TEST(Colour, GlossStops) {
  const Colour base = hex(0x3366cc), gloss = kWhite;
  const GradientStops luna = blend_three(0, base, gloss);
  EXPECT_EQ(luna[0], (GradientStop{0.0f, mix(base, gloss, 0.85f)}));
  EXPECT_EQ(luna[3], (GradientStop{1.0f, base}));
  const GradientStops aero = blend_three(1, base, gloss);
  // Two stops at one position make a hard edge instead of a blend.
  EXPECT_EQ(aero[1].position, aero[2].position) << "a face in two halves";
  const GradientStops aqua = blend_three(7, base, gloss);
  EXPECT_EQ(aqua[2], (GradientStop{0.5f, base}));
  EXPECT_EQ(aqua[3], (GradientStop{1.0f, mix(base, gloss, 0.45f)}));
}

}  // namespace
