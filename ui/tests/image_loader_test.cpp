// Pictures decoded for the window: raster images at their own size, SVG at the painted size.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ui/paint/image_loader.h"
#include "ui/paint/picture_size.h"
#include "ui/tests/picture_bomb.h"
#include "ui/tests/png_bytes.h"

namespace {

std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A 3 x 2 PNG: red, green, blue on top, then three half-transparent whites.
std::vector<std::uint8_t> small_png() {
  const std::uint32_t px[6] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80FFFFFFu, 0x80FFFFFFu, 0x80FFFFFFu};
  return zdtest::png_bytes(3, 2, px);
}

TEST(ImageLoader, RasterKeepsItsSizeAndChannels) {
  const std::vector<std::uint8_t> png = small_png();
  EXPECT_FALSE(paint::is_svg(png));
  const auto p = paint::decode_image(png, 30, 20);  // a raster picture is not scaled by the hint
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->width, 3);
  EXPECT_EQ(p->height, 2);
  const std::vector<std::uint8_t> want{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                       255, 255, 255, 128, 255, 255, 255, 128, 255, 255, 255, 128};
  EXPECT_EQ(p->rgba, want);
}

TEST(ImageLoader, SvgIsRasterisedAtThePaintedSize) {
  constexpr std::string_view svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
      R"(<rect x="0" y="0" width="16" height="16" fill="#ff0000"/></svg>)";
  ASSERT_TRUE(paint::is_svg(as_bytes(svg)));
  struct Case {
    int w, h, want_w, want_h;
  };
  for (const Case& c : {Case{24, 24, 24, 24}, Case{48, 48, 48, 48}, Case{0, 0, 16, 16}}) {
    const auto p = paint::decode_image(as_bytes(svg), c.w, c.h);
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->width, c.want_w) << c.w;
    EXPECT_EQ(p->height, c.want_h) << c.h;
    const std::size_t mid = (static_cast<std::size_t>(p->height / 2) * p->width + p->width / 2) * 4;
    EXPECT_EQ(p->rgba[mid], 255);
    EXPECT_EQ(p->rgba[mid + 1], 0);
    EXPECT_EQ(p->rgba[mid + 3], 255);
  }
}

// A 20000 x 20000 PNG of a few dozen KB (gigabytes once decoded) is refused from its header, as is
// one a pixel wider than the bound; an SVG asked for at a huge box is rasterised at the bound.
TEST(ImageLoader, PicturesClaimingTooManyPixelsAreRefusedUnread) {
  const std::vector<std::uint8_t> bomb = zdtest::png_bomb(20000);
  EXPECT_LT(bomb.size(), 256u * 1024) << "small enough for an icon folder";
  EXPECT_EQ(paint::raster_picture_size(bomb), (paint::PictureSize{20000, 20000}));
  const std::vector<std::uint8_t> wide = zdtest::png_bomb(paint::kMaxPictureSide + 1);
  for (const auto* png : {&bomb, &wide}) {
    const auto p = paint::decode_image(*png, 16, 16);
    ASSERT_FALSE(p);
    EXPECT_NE(p.error().find("more than the 4096 x 4096"), std::string::npos) << p.error();
  }
  EXPECT_EQ(paint::raster_picture_size(small_png()), (paint::PictureSize{3, 2}));
  EXPECT_FALSE(paint::raster_picture_size(as_bytes("plain words, no picture")));

  constexpr std::string_view svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16" fill="red"/></svg>)";
  const auto huge = paint::decode_image(as_bytes(svg), 100000, 100000);
  ASSERT_TRUE(huge) << huge.error();
  EXPECT_EQ(huge->width, paint::kMaxPictureSide);
  EXPECT_EQ(huge->height, paint::kMaxPictureSide);
}

// Pixels brought down to the box they are drawn in keep their colour and their alpha.
TEST(ImageLoader, PixelsShrinkToTheirBox) {
  std::vector<std::uint8_t> red(8 * 8 * 4);
  for (std::size_t p = 0; p < red.size(); p += 4) {
    red[p] = 255;
    red[p + 3] = p < red.size() / 2 ? 255 : 0;  // the top half opaque
  }
  const auto small = paint::resize_rgba(red, {8, 8}, {2, 2});
  ASSERT_EQ(small.size(), 2u * 2 * 4);
  EXPECT_EQ(small[0], 255) << "a clear pixel's colour does not darken the red";
  EXPECT_EQ(small[2 * 4], 255);
  EXPECT_GT(small[3], 200) << "top row opaque";
  EXPECT_LT(small[2 * 4 + 3], 60) << "bottom row clear";
}

TEST(ImageLoader, UnreadablePicturesFailWithAReason) {
  for (std::string_view bad : {std::string_view(), std::string_view("\x89PNG\r\n\x1a\n truncated"),
                               std::string_view("plain words, no picture")}) {
    const auto p = paint::decode_image(as_bytes(bad), 16, 16);
    ASSERT_FALSE(p) << bad;
    EXPECT_FALSE(p.error().empty());
  }
  // Outside a window's frame no texture can be made; a failed file stays failed and paints nothing.
  paint::ImageLoader loader;
  EXPECT_EQ(loader.texture(std::filesystem::path("/nonexistent/picture.png"), 16, 16), nullptr);
  int gpu = 0;
  EXPECT_EQ(loader.texture(paint::ImageTexture{&gpu}, 16, 16), &gpu) << "a GPU picture passes through";
}

}  // namespace
