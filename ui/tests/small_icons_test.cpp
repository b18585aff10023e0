// The small colour icons by name, the toolbar's built-in pictures and the Options pages' pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/icons/page_pictures.h"
#include "ui/icons/small_icons.h"
#include "ui/icons/toolbar_pictures.h"
#include "ui/paint/image_loader.h"
#include "ui/theme/classic_theme.h"

namespace {

// Looks up small icons by name and builds toolbar and Options page pictures from a three-stop
// gradient, then decodes both to pixels. An icon must match its name exactly and decode at a small
// size. For the pictures, the state and icon mode choose the gradient, which goes into both the
// picture's address and its SVG text.
TEST(SmallIcons, FoundByTheExactName) {
  const char* const names[] = {"zaro_cat_folder_down", "zaro_cat_folder_clock", "zaro_cat_folder_check",
                               "zaro_cat_stack", "zaro_cat_tick", "zaro_cat_page", "zaro_cat_zip", "zaro_cat_music",
                               "zaro_cat_app", "zaro_cat_film", "zaro_cat_folder_magnet", "zaro_cat_folder", "tick",
                               "cross", "arrow_down", "arrow_up", "folder", "folder_delete", "folder_link",
                               "page_white_stack", "page_white", "page_white_zip", "application_xp", "film", "music",
                               "folder_go", "folder_page"};
  for (const char* name : names) {
    const auto icon = chrome::category_icon(name);
    // ASSERT ends the test here, because the next lines dereference the icon.
    ASSERT_TRUE(icon) << name;
    EXPECT_EQ(icon->uri, std::string("bytes://vorq/small-icon/") + name + ".svg");
    const auto pixels = paint::decode_image(icon->bytes, 9, 9);  // the tree's emblems scale it down
    ASSERT_TRUE(pixels) << name << ": " << pixels.error();
    EXPECT_EQ(pixels->width, 9);
  }
  // The two names differ only by a prefix, so a lookup that dropped it would return the same
  // address for both.
  EXPECT_NE(chrome::category_icon("tick")->uri, chrome::category_icon("zaro_cat_tick")->uri);
  // Other case, a trailing space, an empty name, a bare prefix and an added extension must all
  // miss.
  for (const char* missing : {"Tick", "tick ", "", "zaro_cat", "folder.svg"}) {
    EXPECT_FALSE(chrome::category_icon(missing)) << missing;
  }
}

TEST(ToolbarPictures, GradientByStateAndIconMode) {
  const theme::ThemePalette& p = theme::classic_theme().light;
  using palette::Colour;
  const auto colour = icons::toolbar_gradient(true, theme::IconMode::colour, p);
  EXPECT_EQ(colour[0], Colour::hex(0xc4b5fd));
  EXPECT_EQ(colour[1], Colour::hex(0x8b5cf6));
  EXPECT_EQ(colour[2], Colour::hex(0x6d28d9));
  const auto mono = icons::toolbar_gradient(true, theme::IconMode::mono, p);
  EXPECT_EQ(mono[0], p[theme::Role::text]);
  EXPECT_EQ(mono[2], p[theme::Role::text]);
  const auto accent = icons::toolbar_gradient(true, theme::IconMode::accent, p);
  EXPECT_EQ(accent[1], p[theme::Role::accent]);
  // The disabled state wins over the icon mode: colour mode is passed, yet the stops come from the
  // disabled roles.
  const auto off = icons::toolbar_gradient(false, theme::IconMode::colour, p);
  EXPECT_EQ(off[0], p[theme::Role::icon_disabled]);
  EXPECT_EQ(off[2], p[theme::Role::icon_disabled_end]);

  // The address ends in the three stops as hex, c4b5fd, 8b5cf6 and 6d28d9, so another gradient
  // gives another address.
  EXPECT_EQ(icons::toolbar_picture_uri(7, true, colour), "bytes://vorq/toolbar/options-on-c4b5fd8b5cf66d28d9.svg");
  EXPECT_EQ(icons::toolbar_picture_uri(19, true, colour), "bytes://vorq/page/sounds-on-c4b5fd8b5cf66d28d9.svg");
  // Every toolbar picture and every Options page picture draws something.
  std::vector<int> numbers;
  for (int b = 0; b < icons::kToolbarButtons; ++b) numbers.push_back(b);
  // The last page picture is included, whereas kToolbarButtons is a count and stays excluded.
  for (int b = icons::kFirstPagePicture; b <= icons::kLastPagePicture; ++b) numbers.push_back(b);
  for (const int b : numbers) {
    const std::string svg = icons::toolbar_picture_svg(b, colour);
    EXPECT_NE(svg.find(R"(stop-color="#8b5cf6")"), std::string::npos);
    // The bytes are passed as a pointer and length into svg, which must outlive the call.
    const auto pixels = paint::decode_image({reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()}, 32, 32);
    ASSERT_TRUE(pixels) << b << ": " << pixels.error();
    std::size_t inked = 0;
    // Alpha is every fourth byte, starting at index 3; each pixel that isn't fully transparent
    // adds one, out of 32 x 32 = 1024.
    for (std::size_t i = 3; i < pixels->rgba.size(); i += 4) inked += pixels->rgba[i] > 0;
    EXPECT_GT(inked, 30u) << b;
  }
}

}  // namespace
