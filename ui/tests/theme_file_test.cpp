/*
 * These tests drive the theme loader from written text to finished theme: built-in presets, TOML
 * and JSON files in a folder, Base16 schemes, pywal's colours and the list of themes on offer.
 * Most write small files into a temporary folder, load one by name, then check the resulting
 * palette and sizes, or the exact wording of the problems and errors. A problem leaves a usable
 * theme with the faulty key skipped or adjusted, while an error means no theme at all. The scheme
 * import tests skip the folder and hand text or parsed JSON straight to the converters. Some tests
 * point environment variables at the temporary folder, so these must be set before the load or
 * listing that reads them.
 */
#include <gtest/gtest.h>
#include <fmt/format.h>
#include <stdlib.h>

#include "testing/child_process.h"
#include "ui/theme/classic_theme.h"
#include "ui/theme/palette_derivation.h"
#include "ui/theme/preset_texts.h"
#include "ui/theme/scheme_import.h"
#include "ui/theme/theme_file.h"
#include "ui/theme/theme_file_bytes.h"

namespace {

namespace fs = std::filesystem;
using theme::Role;
using palette::colour_text;

// The key must name an existing role, because the lookup result is dereferenced unchecked. The
// result is text such as "#654321".
std::string role_text(const theme::ThemePalette& p, std::string_view key) {
  return colour_text(p[*theme::role_by_key(key)]);
}

// Gives every test its own empty folder, which serves both as the themes folder and as the place
// environment variables point into.
class ThemeFolder : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = fixture::make_temp_folder("ui-themes"); }
  // Variables set with setenv last for the whole process, so they are cleared here; otherwise a
  // later test would look in a folder that is already gone. Clearing one that was never set does
  // no harm.
  void TearDown() override {
    for (const char* v : {"PYWAL_CACHE_DIR", "VORQ_DATA_DIR"}) unsetenv(v);
    fs::remove_all(dir_);
  }
  // The name may hold slashes, as in "wal/colors.json"; the folders it needs are made first.
  void write(const std::string& name, const std::string& text) {
    fs::create_directories((dir_ / name).parent_path());
    fixture::write_text_file(dir_ / name, text);
  }
  // On failure the test is marked failed but goes on with an empty ThemeLoad, so callers can read
  // the result without checking it.
  themefile::ThemeLoad load(std::string_view name) {
    auto loaded = themefile::load_theme(dir_, name);
    EXPECT_TRUE(loaded.has_value()) << loaded.error();
    return loaded ? *loaded : themefile::ThemeLoad{};
  }
  // Expects the load to be refused and returns its message. Should the theme load after all, the
  // empty result makes the caller's comparison fail too.
  std::string fail(std::string_view name) {
    auto loaded = themefile::load_theme(dir_, name);
    EXPECT_FALSE(loaded.has_value());
    return loaded ? "" : loaded.error();
  }
  fs::path dir_;
};

TEST(BuiltinThemes, OrderNamesAndCleanTexts) {
  const auto& themes = themefile::builtin_themes();
  std::vector<std::string> ids, names;
  for (const auto& t : themes) ids.push_back(t.id), names.push_back(t.name);
  EXPECT_EQ(ids, (std::vector<std::string>{"classic", "high-contrast", "metro", "adwaita", "breeze", "luna", "aero", "aqua"}));
  EXPECT_EQ(names, (std::vector<std::string>{"Classic", "High contrast", "Metro", "Adwaita", "Breeze", "Luna", "Aero", "Aqua"}));
  // Addresses are compared, not contents: two calls must return the very same list, not an equal
  // copy.
  EXPECT_EQ(&themes, &themefile::builtin_themes());

  // Each preset text reads without a problem when loaded as a theme file.
  const fs::path dir = fixture::make_temp_folder("ui-presets");
  for (const auto& p : themefile::preset_texts()) {
    SCOPED_TRACE(p.key);
    // The "copy-" prefix matters: a built-in theme wins over a file of the same name, so without
    // it the preset itself would be loaded and its text never read from the file.
    fixture::write_text_file(dir / ("copy-" + std::string(p.key) + ".toml"), std::string(p.text));
    auto loaded = themefile::load_theme(dir, "copy-" + std::string(p.key));
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_TRUE(loaded->problems.empty()) << loaded->problems.front();
  }
  fs::remove_all(dir);

  // The index relies on the order of ids checked above: 2 is metro, and 1 further down is
  // high-contrast.
  const theme::Theme& metro = themes[2];
  EXPECT_EQ(metro.looks.check, 1);
  EXPECT_EQ(metro.sizes[theme::Size::radius], 0.0f);
  EXPECT_EQ(metro.sizes[theme::Size::radius_button], 3.0f);
  EXPECT_EQ(metro.icon_set, "metro");
  EXPECT_EQ(metro.light[Role::caption_hot], palette::Colour::rgba(0x33, 0x33, 0x33, 0x33)) << "stored premultiplied";
  // Roles the dark variant leaves to the seeds keep their derived values.
  theme::PaletteSeeds dark_seeds = theme::seeds_of(metro.dark);
  // These two seeds are set by hand before deriving, so the expected border is worked out by
  // derive_palette instead of being written down as a colour.
  dark_seeds.selection = palette::Colour::hex(0x1d4f73);
  dark_seeds.accent = palette::Colour::hex(0x1ba1e2);
  EXPECT_EQ(metro.dark[Role::button_default_border], theme::derive_palette(dark_seeds)[Role::button_default_border]);
  const theme::Theme& contrast = themes[1];
  EXPECT_FALSE(contrast.icon_set.has_value());
  EXPECT_EQ(contrast.icon_mode, theme::IconMode::mono);
  EXPECT_EQ(contrast.sizes[theme::Size::focus_line], 3.0f);
  EXPECT_EQ(role_text(contrast.light, "field.border"), "#000000");
}

TEST_F(ThemeFolder, OverlayOrderAndProblems) {
  // Good and bad entries are mixed on purpose. Keys with a dot are quoted, since TOML would read a
  // bare radius.button as a table named radius. Values are matched by exact case: "High", "Mono"
  // and "Aqua" are refused, "aqua" is taken.
  write("mine.toml", R"(
name = "Mine"
contrast = "High"
icons = "Mono"
bogus = 1
[seeds]
accent = "#ff0000"
unknown = "#123456"
count = 5
[seeds.light]
accent = "#00aa00"
[sizes]
radius = 0
"radius.button" = 400
"font.ui" = 400.5
width = 12
flag = true
[colors]
"text.muted" = "#123456"
"list.row" = "#000000"
[light]
"text.muted" = "#654321"
dark = 1
"segments.done" = ["#000000"]
[controls]
check = "Aqua"
button = "aqua"
)");
  const auto loaded = load("mine");
  const theme::Theme& t = loaded.theme;
  EXPECT_EQ(t.id, "mine");
  EXPECT_EQ(t.name, "Mine");
  // The order is part of the check and isn't that of the file: seeds come first, then contrast,
  // then the rest sorted by key. The unknown role in [colors] is expected twice; that table is
  // laid over both the light and the dark palette.
  EXPECT_EQ(loaded.problems,
            (std::vector<std::string>{
                "seeds.count: 5 is not a colour",
                "seeds.unknown: not a seed",
                "contrast: \"normal\" or \"high\"",
                "bogus: not a theme key",
                "colors.list.row: not a colour role",
                "colors.list.row: not a colour role",
                "controls.check: \"Aqua\" is not a style of it",
                "icons: \"Mono\" is not color, mono or accent",
                "light.dark: true or false",
                "light.segments.done: one colour or a list of 13 colours",
                "sizes.flag: true is not a size",
                "sizes.font.ui: 400.5 is not a size",
                "sizes.radius.button: 400 kept to 16 (from 0 to 16 keeps the window usable)",
                "sizes.width: not a size",
            }));
  // The light variant took the accent of its own table, the dark one the shared accent.
  EXPECT_EQ(role_text(t.light, "accent"), colour_text(palette::ensure_contrast(palette::Colour::hex(0x00aa00),
                                                                               t.light[Role::window], 3)));
  // An accent is adjusted for contrast against the window colour of its own variant, so the
  // expected value goes through the same call instead of being the plain "#ff0000".
  EXPECT_EQ(role_text(t.dark, "accent"), colour_text(palette::ensure_contrast(palette::Colour::hex(0xff0000),
                                                                              t.dark[Role::window], 3)));
  EXPECT_EQ(role_text(t.light, "text.muted"), "#654321") << "[light] over [colors]";
  EXPECT_EQ(role_text(t.dark, "text.muted"), "#123456");
  EXPECT_EQ(t.sizes[theme::Size::radius], 0.0f);
  EXPECT_EQ(t.sizes[theme::Size::radius_button], 16.0f) << "400 is a size, but no usable radius";
  EXPECT_EQ(t.looks.button, 4);
  // The refused "Aqua" leaves the check style at 0.
  EXPECT_EQ(t.looks.check, 0);
}

TEST_F(ThemeFolder, FindingAndInheriting) {
  // A file can't replace a built-in theme: the name stays "Aero".
  write("aero.toml", "name = \"not the preset\"\n");
  EXPECT_EQ(load("aero").theme.name, "Aero");
  // With both endings present, the TOML file is the one loaded.
  write("both.toml", "name = \"toml\"\n");
  write("both.json", R"({"name": "json"})");
  EXPECT_EQ(load("both").theme.name, "toml");
  // A theme may also be a folder holding a theme file. Its own name wins over the one in the theme
  // it inherits.
  write("folder/theme.json", R"({"name": "in a folder", "inherits": "both", "sizes": {"radius.button": 7}})");
  const auto folder = load("folder");
  EXPECT_EQ(folder.theme.name, "in a folder");
  EXPECT_EQ(folder.theme.sizes[theme::Size::radius_button], 7.0f);
  write("self.toml", "inherits = \"self\"\n");
  EXPECT_EQ(fail("self"), "self: a theme can't inherit itself");
  write("ping.toml", "inherits = \"pong\"\n");
  write("pong.toml", "inherits = \"ping\"\n");
  // The message starts with the theme at which the loader gave up, ping or pong. Both have four
  // letters, so cutting four characters leaves the same text either way.
  EXPECT_EQ(fail("ping").substr(4), ": too many themes inherit one another");
  EXPECT_EQ(fail("nothing"), "nothing: no such theme");
  write("list.json", "[1]");
  EXPECT_EQ(fail("list"), "list: a theme is a table of keys");
  write("num.toml", "inherits = 3\n");
  EXPECT_EQ(fail("num"), "num: inherits names a theme");
  // Builds chain0 to chain9, each inheriting the next. From chain0 the last is the tenth theme in
  // the row and is refused; from chain1 it is the ninth and still loads. The name "deep" isn't
  // passed down: a theme without a name goes by its key.
  for (int i = 0; i < 9; ++i) write(fmt::format("chain{}.toml", i), fmt::format("inherits = \"chain{}\"\n", i + 1));
  write("chain9.toml", "name = \"deep\"\n");
  EXPECT_EQ(fail("chain0"), "chain9: too many themes inherit one another");
  EXPECT_EQ(load("chain1").theme.name, "chain1");
  // In TOML a key that already holds a string can't be extended by a dotted key, so parsing fails.
  // Such an error starts with the file's full path, not with the theme's name.
  write("broken.toml", "button = \"#000000\"\nbutton.hot = \"#111111\"\n");
  EXPECT_TRUE(fail("broken").starts_with((dir_ / "broken.toml").string() + ": "));
  write("faulty.toml", "wrong = 1\n");
  write("child.toml", "inherits = \"faulty\"\nalso = 2\n");
  // Problems of the inherited theme are passed on, ahead of the child's own.
  EXPECT_EQ(load("child").problems, (std::vector<std::string>{"wrong: not a theme key", "also: not a theme key"}));
}

// A name, or a name a theme inherits, that would leave the themes folder is refused even when the
// file it points at exists; a file past 1 MiB in the folder is not read.
TEST_F(ThemeFolder, NamesStayInTheFolderAndFilesAreSmall) {
  write("x/bigfonts.toml", "name = \"outside\"\n");
  write("themes/child.toml", "inherits = \"../x/bigfonts\"\n");
  const fs::path themes = dir_ / "themes";
  // The name itself is judged, not where the path ends up: "x/../x/bigfonts" would stay inside the
  // folder and is still refused. "child" is a valid name, but what it inherits is not. A backslash
  // is refused like a slash.
  for (std::string_view name : {"../x/bigfonts", "child", "x/../x/bigfonts", "..", "a\\b"}) {
    const auto loaded = themefile::load_theme(themes, name);
    ASSERT_FALSE(loaded) << name;
    EXPECT_TRUE(loaded.error().ends_with(": a theme's name has no / and no ..")) << loaded.error();
  }
  EXPECT_FALSE(themefile::load_theme(dir_, "x/bigfonts")) << "not even one folder down";
  write("themes/big.toml", "name = \"big\"\n");
  // Grows the file to one byte past the limit, the smallest size that must be refused. The content
  // no longer matters, as the error is about size.
  fs::resize_file(themes / "big.toml", themefile::kMaxThemeFile + 1);
  const auto big = themefile::load_theme(themes, "big");
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), (themes / "big.toml").string() + ": larger than 1024 KiB, too large for a theme");
}

// Every size at 400, or at 0, is kept to a usable range: the UI and dialog fonts 8 to 13 points,
// titles 10 to 20, rows 14 to 32, lines at most 4; each size so kept is told.
TEST_F(ThemeFolder, SizesAreKeptUsable) {
  for (const int value : {400, 0}) {
    SCOPED_TRACE(value);
    std::string text = "[sizes]\n";
    // Going through the enum by number covers a newly added size without a change here, as long as
    // the values run from 0 to kSizeCount - 1.
    for (std::size_t i = 0; i < theme::kSizeCount; ++i) {
      text += fmt::format("\"{}\" = {}\n", theme::size_key(static_cast<theme::Size>(i)), value);
    }
    write(fmt::format("all{}.toml", value), text);
    const auto loaded = load(fmt::format("all{}", value));
    const theme::ThemeSizes& sizes = loaded.theme.sizes;
    for (theme::Size font : {theme::Size::font_ui, theme::Size::font_dialog, theme::Size::font_body}) {
      EXPECT_EQ(sizes[font], value == 400 ? 13.0f : 8.0f);
    }
    EXPECT_EQ(sizes[theme::Size::font_title], value == 400 ? 20.0f : 10.0f);
    EXPECT_EQ(sizes[theme::Size::list_row], value == 400 ? 32.0f : 14.0f);
    EXPECT_EQ(sizes[theme::Size::border], value == 400 ? 4.0f : 0.0f);
    // Here 400 is itself usable, so it stays; 0 is raised to 120.
    EXPECT_EQ(sizes[theme::Size::tooltip_width], value == 400 ? 400.0f : 120.0f);
    EXPECT_FALSE(loaded.problems.empty());
    // Both 400 and 0 count as sizes, so no entry may be refused outright; the problems must all be
    // about kept values.
    for (const std::string& problem : loaded.problems) EXPECT_NE(problem.find(" kept to "), std::string::npos) << problem;
  }
  // 13 is the upper end of the font range and belongs to it, so it passes without a problem.
  write("usual.toml", "[sizes]\n\"font.ui\" = 13\n\"list.row\" = 20\n");
  const auto usual = load("usual");
  EXPECT_EQ(usual.theme.sizes[theme::Size::font_ui], 13.0f);
  EXPECT_TRUE(usual.problems.empty());
}

TEST_F(ThemeFolder, Base16AndPywal) {
  // Mixes Windows line ends, bare, single and double quoted values, a trailing comment and a bare
  // value starting with #. The faint base04 is there to make the loader raise the muted text's
  // contrast and say so.
  write("ocean.yaml", "# a scheme\r\nscheme: \"Old\"\r\nauthor: someone\r\nbase00: \"1a1b2c\"\r\nbase01: 222333\r\n"
                      "base04: 3a3b4c # too faint\r\nbase05: 'e0e0e0'\r\nbase08: ff5555\r\nbase0A: f1fa8c\r\n"
                      "base0B: 50fa7b\r\nbase0D: #4080c0 blue\r\n");
  const auto ocean = load("ocean");
  EXPECT_EQ(ocean.theme.name, "Old");
  ASSERT_FALSE(ocean.problems.empty());
  EXPECT_TRUE(ocean.problems.front().starts_with("contrast: text.muted #3a3b4c made ")) << ocean.problems.front();
  EXPECT_EQ(role_text(ocean.theme.light, "field"), "#1a1b2c");
  EXPECT_EQ(role_text(ocean.theme.dark, "window"), "#222333");
  // A scheme has one set of colours, so the light and dark variants get the same ones.
  EXPECT_EQ(ocean.theme.light[Role::text_muted], ocean.theme.dark[Role::text_muted]);

  setenv("PYWAL_CACHE_DIR", (dir_ / "wal").c_str(), 1);
  write("wal/colors.json", R"({"wallpaper": "/home/me/walls/sea.png", "special": {"background": "#101010",
    "foreground": "#f0f0f0"}, "colors": {"color1": "#cc3333", "color2": "#33cc33", "color3": "#cccc33",
    "color4": "#3366cc"}})");
  const auto wal = load("pywal");
  // The name takes just the last part of the wallpaper's path.
  EXPECT_EQ(wal.theme.name, "pywal: sea.png");
  EXPECT_EQ(wal.theme.id, "pywal");
  EXPECT_EQ(role_text(wal.theme.light, "field"), "#101010");
  EXPECT_EQ(themefile::pywal_watch().path, dir_ / "wal" / "colors.json");
}

TEST(SchemeImport, Base16Lines) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const std::string full = "base00: 000000\nbase01: 111111\nbase04: 888888\nbase05: ffffff\nbase08: ff0000\n"
                           "base0A: ffff00\nbase0B: 00ff00\n";
  const Case cases[] = {
      {"empty", "# nothing\n", "not a Base16 scheme: no base00 to base0F"},
      {"only high slots", "base10: 000000\nbase17: 111111\n",
       "the scheme lacks base00, base01, base04, base05, base08, base0A, base0B, base0D"},
      {"text after quote", full + "base0D: \"4080c0\" blue\n", "line 8: text after a quoted value"},
      {"open quote", full + "base0D: '4080c0\n", "line 8: a quote isn't closed"},
      {"eight digits", full + "base0D: 4080c0ff\n", "line 8: base0d: 4080c0ff is not a colour"},
      {"not key value", "a: b\nb: c\nc: d\njust text\n", "line 4: not a key: value line"},
      {"empty value", full + "base0D:\n", "line 8: base0d:  is not a colour"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = schemes::from_base16(c.text, "x");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
  }
  // Three spellings of one colour. After a bare value a trailing word is dropped, though after a
  // quoted one it is an error, as in the case above; a # comment may follow either.
  for (const std::string line : {"base0D: 4080C0 # blue", "base0D: \"#4080c0\" # blue", "base0D: #4080c0 blue"}) {
    auto r = schemes::from_base16(full + line + "\nname: B\nscheme: A\n", "x");
    ASSERT_TRUE(r.has_value()) << line;
    EXPECT_EQ(themefile::compact_json(*r->tree.find("seeds")->find("accent")), "\"#4080c0\"");
    // "name" wins over "scheme" even though it comes first in the text.
    EXPECT_EQ(*r->tree.find("name")->as_string(), "B");
  }
  auto palette_block = schemes::from_base16("name: P\npalette:\n  # c\n\n" + [&] {
    std::string indented;
    // Indents the lines by two spaces to put them under "palette:". The text must end in a line
    // feed: without one, find returns npos, lf + 1 wraps to 0 and the loop starts again.
    for (std::size_t at = 0; at < full.size();) {
      auto lf = full.find('\n', at);
      indented += "  " + full.substr(at, lf - at + 1);
      at = lf + 1;
    }
    return indented;
  }() + "  base0D: 'fff'\n", "x");
  ASSERT_TRUE(palette_block.has_value()) << palette_block.error();
  // A three-digit colour has its digits doubled, so fff becomes ffffff.
  EXPECT_EQ(themefile::compact_json(*palette_block->tree.find("seeds")->find("accent")), "\"#ffffff\"");
  EXPECT_FALSE(schemes::from_base16("palette: # c\n  base00: 000000\n", "x").has_value());
}

TEST(SchemeImport, PywalTrees) {
  const auto parse = [](std::string_view text) { return *json::parse(text); };
  EXPECT_EQ(schemes::from_pywal(parse(R"({"colors": {"color0": "#000000", "color1": "#111111", "color2": "#222222",
      "color3": "#333333", "color4": "#444444"}})")).error(),
            "pywal's colours lack special.background, special.foreground");
  // The foreground and the colours are missing as well, but a value that isn't a colour is
  // reported before anything missing.
  EXPECT_EQ(schemes::from_pywal(parse(R"({"special": {"background": 5}})")).error(), "special.background: 5 is not a colour");
  EXPECT_EQ(schemes::from_pywal(parse(R"({"special": {"background": "#000000", "foreground": "#ffffff"},
      "colors": {"color12": "oops"}})")).error(),
            "colors.color12: \"oops\" is not a colour");
  // Having both keys isn't enough to be taken for pywal's file.
  EXPECT_FALSE(schemes::is_pywal_colours(parse(R"({"special": 1, "colors": {"x": 1}})")));
  auto named = schemes::from_pywal(parse(R"({"wallpaper": "None", "special": {"background": "#000000",
      "foreground": "#ffffff"}, "colors": {"color1": "#ff5555", "color2": "#55ff55", "color3": "#ffff55",
      "color4": "#5555ff"}})"));
  ASSERT_TRUE(named.has_value());
  // A wallpaper of "None" adds nothing to the name, unlike the path in the folder test above.
  EXPECT_EQ(*named->tree.find("name")->as_string(), "pywal");
  EXPECT_EQ(*named->tree.find("colors")->find("text.muted")->as_string(),
            colour_text(palette::mix(palette::kWhite, palette::kBlack, 0.35f)));
}

TEST_F(ThemeFolder, ThemeList) {
  setenv("VORQ_DATA_DIR", dir_.c_str(), 1);
  // Points at a folder that doesn't exist, so colours pywal may have left on the machine running
  // the test can't add an entry.
  setenv("PYWAL_CACHE_DIR", (dir_ / "nowal").c_str(), 1);
  write("themes/dark.json", R"({"name": "Dark JSON"})");
  write("themes/dark.toml", "name = \"Dark TOML\"\n");
  write("themes/Zebra.toml", "name = 3\n");
  write("themes/apple.toml", "name = \"\"\n");
  write("themes/metro/theme.toml", "");
  write("themes/native.toml", "");
  write("themes/notes.txt", "");
  write("themes/Light.TOML", "broken = = \n");
  const auto list = themefile::list_themes();
  // Eight built-in themes and four from files. The two dark files share one entry, metro is
  // already a built-in key, and native and the .txt file are left out.
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list[7].key, "aqua");
  std::vector<std::pair<std::string, std::string>> files;
  for (std::size_t i = 8; i < list.size(); ++i) files.emplace_back(list[i].key, list[i].display_name);
  // Keys are sorted by character code, so capitals come first. Light.TOML is listed despite its
  // capital ending and unreadable content, and Zebra, whose name is a number, is shown by its key.
  EXPECT_EQ(files, (std::vector<std::pair<std::string, std::string>>{
                       {"Light", "Light"}, {"Zebra", "Zebra"}, {"apple", ""}, {"dark", "Dark JSON"}}));
}

}  // namespace
