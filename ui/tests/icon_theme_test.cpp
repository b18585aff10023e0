// Theme icon sets from a folder in the icon theme layout: the index's folders and sizes, the
// picture picked for a size, a one-colour picture recoloured to the theme's text colour, and a
// theme file that brings its own icons.
#include <gtest/gtest.h>

#include <string>

#include "testing/child_process.h"
#include "testing/temp_folder.h"
#include "ui/icons/icon_folder.h"
#include "ui/icons/icon_table.h"
#include "ui/icons/icon_theme_index.h"
#include "ui/icons/theme_icons.h"
#include "ui/icons/toolbar_pictures.h"
#include "ui/theme/classic_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_file.h"
#include "ui/tests/picture_bomb.h"

namespace {

namespace fs = std::filesystem;

// The folders are made first so that a nested path can be written in one call. The text may be any
// bytes; the picture tests pass whole PNG files through it.
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  fixture::write_text_file(path, text);
}

// The order in Directories is the order of the folders that are read, and the index test relies on
// it by position. The scalable folder has a nominal size of 16 but covers 8 to 20, while the fixed
// ones stand for a single size.
constexpr std::string_view kIndex = R"([Icon Theme]
Name=Fixture
Comment=The test's own icons
Inherits=hicolor
Directories=16x16/actions,24x24/actions,scalable/actions,32x32@2/actions

[16x16/actions]
Size=16
Type=Fixed

[24x24/actions]
Size=24
Type=Fixed

[scalable/actions]
Size=16
MinSize=8
MaxSize=20
Type=Scalable

[32x32@2/actions]
Size=32
Scale=2
Type=Fixed
)";

// The square's #2e3436 has channels 46, 52 and 54, near enough to grey to be recoloured, while the
// orange circle is a real colour and must survive. The root has no fill, so recolouring gives it
// one as well.
constexpr std::string_view kGreySquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><rect x="2" y="2" width="12" height="12" fill="#2e3436"/><circle cx="8" cy="8" r="2" fill="#ff7800"/></svg>)";
constexpr std::string_view kRedSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><rect x="2" y="2" width="12" height="12" fill="#cc0000"/></svg>)";

// The fixture theme: tb-stop one-colour and scalable, tb-resume in colour at 16 and 24 (fixed),
// misc-up only in the scale-2 folder (not read), and a picture of no catalogue id.
fs::path write_fixture(const fs::path& root) {
  const fs::path icons = root / "icons";
  write_file(icons / "index.theme", std::string(kIndex));
  write_file(icons / "scalable/actions/tb-stop-symbolic.svg", std::string(kGreySquare));
  write_file(icons / "16x16/actions/tb-resume.svg", std::string(kRedSquare));
  // The trailing comment changes the bytes but not the drawing, so the 16 and 24 files are not
  // identical.
  write_file(icons / "24x24/actions/tb-resume.svg", std::string(kRedSquare) + "<!-- 24 -->");
  write_file(icons / "32x32@2/actions/misc-up.svg", std::string(kRedSquare));
  write_file(icons / "16x16/actions/not-an-id.svg", std::string(kRedSquare));
  write_file(icons / "16x16/actions/tb-delete.svg", std::string(300000, ' '));  // too long
  return icons;
}

TEST(IconThemeIndex, FoldersSizesAndKinds) {
  fixture::TempFolder dir("icon-index");
  const fs::path icons = write_fixture(dir.path());
  const auto index = themeicons::read_icon_theme_index(icons);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->inherits, std::vector<std::string>{"hicolor"});
  ASSERT_EQ(index->directories.size(), 3u) << "the scale-2 folder is left out";
  EXPECT_EQ(index->directories[0].path, "16x16/actions");
  EXPECT_EQ(index->directories[0].range.rule, themeicons::SizeRule::fixed);
  EXPECT_EQ(index->directories[2].range.rule, themeicons::SizeRule::scalable);
  EXPECT_EQ(index->directories[2].range.min, 8u);
  EXPECT_EQ(index->directories[2].range.max, 20u);
  // The index lies one level down, in icons, so the parent folder gives an empty result.
  EXPECT_FALSE(themeicons::read_icon_theme_index(dir.path())) << "no index.theme";
}

// Follows a folder through the whole chain: loaded and registered by name, picked by size, named
// by an installed theme, then asked for as a recoloured source and as a toolbar picture. The theme
// and the dark mode are shared state, so both are put back at the end.
TEST(IconThemeFolder, LoadedPickedAndRecoloured) {
  fixture::TempFolder dir("icon-folder");
  const fs::path icons = write_fixture(dir.path());
  ASSERT_TRUE(themeicons::load_icon_folder("fixture-set", icons, false));
  const auto set = themeicons::icon_set("fixture-set");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->size(), 3u) << "tb-stop, tb-resume at 16 and 24";
  EXPECT_FALSE(themeicons::pick_icon_size(*set, "misc-up", 16));
  EXPECT_FALSE(themeicons::pick_icon_size(*set, "tb-delete", 16));

  struct Case {
    const char* id;
    float wanted;
    std::uint32_t size;
  };
  // For tb-resume, 19 is nearer to 16 (3 against 5) and 21 nearer to 24 (3 against 5). For
  // tb-stop, 12 lies inside the scalable range of 8 to 20; 32 lies outside it, but the one entry
  // still serves.
  for (const Case& c : {Case{"tb-resume", 16, 16}, Case{"tb-resume", 24, 24}, Case{"tb-resume", 19, 16},
                        Case{"tb-resume", 21, 24}, Case{"tb-resume", 48, 24}, Case{"tb-stop", 12, 16},
                        Case{"tb-stop", 32, 16}}) {
    const auto picked = themeicons::pick_icon_size(*set, c.id, c.wanted);
    ASSERT_TRUE(picked) << c.id;
    EXPECT_EQ(picked->first, c.size) << c.id << " at " << c.wanted;
  }

  theme::Theme t = theme::classic_theme();
  t.icon_set = "fixture-set";
  t.light[theme::Role::text] = palette::Colour::hex(0x202020);
  theme::install_theme(t);
  // The light colours were changed above, so dark mode has to be off for the toolbar check below
  // to use them. The old state is kept for the end of the test.
  const bool was_dark = theme::exchange_dark_mode(false);
  const auto stop = themeicons::theme_icon_source("tb-stop", 16, palette::Colour::hex(0x202020), true);
  ASSERT_TRUE(stop);
  // The address carries the set, the size and the colour, so the same icon in another text colour
  // gets another address.
  EXPECT_EQ(stop->uri, "bytes://vorq/icon-set/fixture-set/16/202020/tb-stop.svg");
  const std::string svg(stop->bytes->begin(), stop->bytes->end());
  EXPECT_NE(svg.find(R"(fill="#202020")"), std::string::npos) << svg;
  EXPECT_NE(svg.find(R"(fill="#ff7800")"), std::string::npos) << "the coloured accent stays";
  // The fill found above could be the one added to the root, so the old grey must also be gone to
  // show that the square itself was recoloured.
  EXPECT_EQ(svg.find("#2e3436"), std::string::npos);
  // The colour is already in the svg text, so the tint is white and changes nothing more.
  EXPECT_EQ(stop->tint, palette::kWhite);

  const auto resume = themeicons::theme_icon_source("tb-resume", 24, palette::Colour::hex(0x202020), false);
  ASSERT_TRUE(resume);
  // A full-colour picture has the word color where a one-colour one has its hex digits; the text
  // colour passed in leaves no trace in the address.
  EXPECT_EQ(resume->uri, "bytes://vorq/icon-set/fixture-set/24/color/tb-resume.svg");
  // 115 of 255 is about 45 percent, the same in all four channels, so colour and opacity fade
  // together.
  EXPECT_EQ(resume->tint, palette::Colour::rgba(115, 115, 115, 115)) << "a disabled colour picture is faded";
  EXPECT_FALSE(themeicons::theme_icon_source("misc-up", 16, palette::Colour::hex(0x202020), true));

  // A toolbar button the set has comes from the set; one it lacks is our gradient drawing.
  EXPECT_EQ(icons::toggle_icon_image(3, true).uri, "bytes://vorq/icon-set/fixture-set/16/202020/tb-stop.svg");
  // The set lacks tb-delete because the fixture's file for it was too long to be taken, so this
  // button falls back to the drawing.
  EXPECT_TRUE(icons::toggle_icon_image(5, true).uri.starts_with("bytes://vorq/toolbar/delete-on-"));
  // An Options page picture is ours whatever the set holds.
  EXPECT_TRUE(icons::toggle_icon_image(19, true).uri.starts_with("bytes://vorq/page/sounds-on-"));

  theme::install_theme(theme::classic_theme());
  EXPECT_FALSE(themeicons::theme_icon_source("tb-stop", 16, palette::Colour::hex(0x202020), true))
      << "the classic theme has no icon set";
  theme::exchange_dark_mode(was_dark);
}

TEST(IconThemeFolder, ThemeFileBringsItsIcons) {
  fixture::TempFolder dir("icon-theme-file");
  write_fixture(dir.path() / "withicons");
  write_file(dir.path() / "withicons" / "theme.toml", "name = \"With icons\"\nicon-mono = true\n");
  auto loaded = themefile::load_theme(dir.path(), "withicons", 0);
  ASSERT_TRUE(loaded) << loaded.error();
  // The set is registered under the theme's folder name, not under the name given in the file.
  EXPECT_EQ(loaded->theme.icon_set, "withicons");
  EXPECT_TRUE(loaded->problems.empty());
  const auto set = themeicons::icon_set("withicons");
  ASSERT_TRUE(set);
  // The picture is plain red and its name has no -symbolic, so the mark can come only from the
  // icon-mono setting.
  EXPECT_TRUE(set->at({"tb-resume", 16}).monochrome) << "icon-mono makes every svg one-colour";

  write_file(dir.path() / "named" / "theme.toml", "icon-set = \"breeze\"\n");
  write_fixture(dir.path() / "named");
  loaded = themefile::load_theme(dir.path(), "named", 0);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->theme.icon_set, "breeze") << "a named set wins over the folder";

  write_file(dir.path() / "empty" / "theme.toml", "inherits = \"metro\"\n");
  fs::create_directories(dir.path() / "empty" / "icons" / "16");
  loaded = themefile::load_theme(dir.path(), "empty", 0);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->theme.icon_set, "metro") << "the base's set stays";
  // An icons folder without a usable picture is reported as a problem but does not make the load
  // fail.
  EXPECT_EQ(loaded->problems, std::vector<std::string>{"icons: no icon Zaro knows in the folder"});
}

// A PNG bomb among a theme's icons (one-colour, so whitened when the set is read) leaves the theme
// loading, quickly and with its other icons; the bomb is not kept, so nothing ever decodes it.
TEST(IconThemeFolder, PictureBombIsLeftOut) {
  fixture::TempFolder dir("icon-theme-bomb");
  const fs::path icons = dir.path() / "bombed" / "icons";
  write_file(dir.path() / "bombed" / "theme.toml", "name = \"Bombed\"\n");
  const std::vector<std::uint8_t> bomb = zdtest::png_bomb(20000);
  write_file(icons / "16" / "tb-options-symbolic.png", std::string(bomb.begin(), bomb.end()));
  // Unlike the symbolic one, a plain png needs no whitening when the set is read, so this covers a
  // bomb that would otherwise be decoded only when drawn.
  write_file(icons / "24" / "tb-options.png", std::string(bomb.begin(), bomb.end()));
  write_file(icons / "16" / "tb-resume.svg", std::string(kRedSquare));
  // One past the limit on a side, so this picture is refused for its dimensions alone, however
  // modest they are beside 20000.
  const std::vector<std::uint8_t> large = zdtest::png_bomb(themeicons::kMaxIconSide + 1);
  write_file(icons / "16" / "tb-stop.png", std::string(large.begin(), large.end()));
  auto loaded = themefile::load_theme(dir.path(), "bombed", 0);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->theme.icon_set, "bombed");
  const auto set = themeicons::icon_set("bombed");
  ASSERT_TRUE(set);
  EXPECT_TRUE(set->contains({"tb-resume", 16}));
  EXPECT_FALSE(set->contains({"tb-options", 16}));
  EXPECT_FALSE(set->contains({"tb-options", 24}));
  EXPECT_FALSE(set->contains({"tb-stop", 16})) << "larger than any icon is drawn";
}

// An index naming thousands of folders is read up to the cap and its pictures tried up to theirs;
// one past 1 MiB (100,001 folders) is not read at all and the plain size folders serve.
TEST(IconThemeFolder, HugeIndexesAreCapped) {
  fixture::TempFolder dir("icon-theme-huge");
  // Builds an index whose folders are named 0 to folders - 1, all of size 16. With 5000 folders it
  // is about 98 KB, well under the length limit, so the folder cap alone is tested; with 100,001
  // it is over 2 MB.
  const auto index_of = [](int folders) {
    std::string list, groups;
    for (int i = 0; i < folders; ++i) {
      list += (i ? "," : "") + std::to_string(i);
      groups += "[" + std::to_string(i) + "]\nSize=16\n";
    }
    return "[Icon Theme]\nName=Huge\nDirectories=" + list + "\n" + groups;
  };
  const fs::path many = dir.path() / "many";
  write_file(many / "index.theme", index_of(5000));
  // Folder 0 is the first listed and 4999 the last, so one picture falls on each side of the cap.
  write_file(many / "0" / "tb-resume.svg", std::string(kRedSquare));
  write_file(many / "4999" / "tb-stop.svg", std::string(kRedSquare));
  const auto index = themeicons::read_icon_theme_index(many);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->directories.size(), themeicons::kMaxThemeDirectories);
  ASSERT_TRUE(themeicons::load_icon_folder("many", many, false));
  const auto set = themeicons::icon_set("many");
  ASSERT_TRUE(set);
  EXPECT_TRUE(set->contains({"tb-resume", 16}));
  EXPECT_FALSE(set->contains({"tb-stop", 16})) << "a folder past the cap is not looked in";

  const fs::path huge = dir.path() / "huge";
  write_file(huge / "index.theme", index_of(100'001));
  write_file(huge / "16" / "tb-resume.svg", std::string(kRedSquare));
  // Folder 16 is also named in this index, so the refusal is checked first; the picture found
  // below must then come from the plain size folder.
  EXPECT_FALSE(themeicons::read_icon_theme_index(huge));
  ASSERT_TRUE(themeicons::load_icon_folder("huge", huge, false));
  EXPECT_TRUE(themeicons::icon_set("huge")->contains({"tb-resume", 16}));
}

}  // namespace
