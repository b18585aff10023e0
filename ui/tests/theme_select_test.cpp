/*
 * Checks how a theme becomes the current one: by preset key, by file, from pywal's colours, from
 * the desktop's accent, and at program start. The Selection fixture points VORQ_DATA_DIR at a
 * fresh folder, then a test calls select_theme or a relative of it and reads the outcome back
 * through current_theme, which the whole process shares. Selection returns its messages as a list,
 * empty when there is nothing to report, while add_theme_file returns the stored theme's key or an
 * error. The style and slug tests use plain TEST because they need neither the folder nor the
 * current theme.
 */
#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <thread>

#include "testing/child_process.h"
#include "ui/theme/add_theme_file.h"
#include "ui/theme/theme_file_bytes.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/classic_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/native_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/theme/theme_start_guard.h"

namespace {

namespace fs = std::filesystem;
using palette::colour_text;
using theme::Role;

class Selection : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fixture::make_temp_folder("ui-select");
    setenv("VORQ_DATA_DIR", dir_.c_str(), 1);
    // No session bus: the desktop gives no accent.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  }
  void TearDown() override {
    // A test that sets some other variable has to unset it itself, as PywalReload does with
    // PYWAL_CACHE_DIR.
    for (const char* v : {"VORQ_DATA_DIR", "VORQ_THEME", "VORQ_NATIVE_ACCENT", "VORQ_NATIVE_CONTRAST"}) unsetenv(v);
    // The current theme outlives the test object, so without this the next test would start from
    // whatever was selected last.
    theme::select_theme("classic");
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(Selection, CurrentThemeRecords) {
  // An empty name selects the first built-in theme. Addresses are compared, not contents, so a
  // copy of the preset would fail here.
  theme::select_theme("");
  EXPECT_EQ(&theme::current_theme(), &themefile::builtin_themes()[0]);
  theme::install_theme(themefile::builtin_themes()[2]);
  EXPECT_EQ(&theme::current_theme(), &themefile::builtin_themes()[2]) << "a preset's own record is published";
  const theme::Theme* kept = &theme::current_theme();
  theme::Theme changed = theme::classic_theme();
  changed.sizes[theme::Size::border] = 2;
  theme::install_theme(changed);
  EXPECT_NE(&theme::current_theme(), kept);
  EXPECT_EQ(kept->id, "metro") << "an old reference still reads its record";
  const theme::Theme* seen_elsewhere = nullptr;
  // The current theme is not kept per thread: a new thread sees the record this one installed. The
  // join comes before seen_elsewhere is read, so the two threads never touch it at once.
  std::thread([&] { seen_elsewhere = &theme::current_theme(); }).join();
  EXPECT_EQ(seen_elsewhere, &theme::current_theme());
  // The call returns the mode it replaces. It is put back below because TearDown does not reset
  // the mode.
  const bool old = theme::exchange_dark_mode(false);
  EXPECT_EQ(&theme::current_palette(), &theme::current_theme().light);
  theme::exchange_dark_mode(old);
  // With the first argument false and the third true, the result follows the second.
  EXPECT_TRUE(theme::dark_mode_rule(false, true, true));
  EXPECT_FALSE(theme::dark_mode_rule(false, false, true));
}

TEST_F(Selection, NamesFilesAndFailures) {
  // Keys are matched by case, so "Classic" does not find "classic". The message repeats the name
  // as it was given.
  EXPECT_EQ(theme::select_theme("Classic"), (std::vector<std::string>{"Classic: no such theme"}));
  EXPECT_EQ(theme::current_theme().id, "classic");
  // The file names its theme "mine", so the name Luna below shows that the preset was taken and
  // not the file's contents.
  fixture::write_text_file(dir_ / "luna.toml", "name = \"mine\"\n");
  EXPECT_TRUE(theme::select_theme((dir_ / "luna.toml").string()).empty());
  EXPECT_EQ(theme::current_theme().name, "Luna") << "a path whose stem is a preset's key gives the preset";
  fixture::write_text_file(dir_ / "notes.txt", "");
  EXPECT_EQ(theme::select_theme((dir_ / "notes.txt").string()),
            (std::vector<std::string>{(dir_ / "notes.txt").string() + ": not a .toml or .json file"}));
  fs::create_directories(dir_ / "themes");
  // A bare name is looked up as a file in the data folder's themes folder. An unknown key yields a
  // message but does not stop the theme: "mine" still becomes current, so a message alone does not
  // mean that the selection failed.
  fixture::write_text_file(dir_ / "themes" / "mine.toml", "oops = 1\n");
  EXPECT_EQ(theme::select_theme("mine"), (std::vector<std::string>{"oops: not a theme key"}));
  EXPECT_EQ(theme::current_theme().id, "mine");
  // An empty variable counts as unset, so the caller's own choice stands; a filled one wins over
  // it.
  setenv("VORQ_THEME", "", 1);
  EXPECT_EQ(theme::theme_env_override("aero"), "aero");
  setenv("VORQ_THEME", "luna", 1);
  EXPECT_EQ(theme::theme_env_override("aero"), "luna");
}

TEST_F(Selection, PywalReload) {
  setenv("PYWAL_CACHE_DIR", (dir_ / "wal").c_str(), 1);
  // Only color4 varies between writes. The doubled braces are fmt's escape for a literal brace, so
  // the single {} is the one place that takes the accent.
  const auto write_wal = [&](const char* accent) {
    fixture::write_text_file(dir_ / "wal" / "colors.json",
                             fmt::format(R"({{"special": {{"background": "#101010", "foreground": "#f0f0f0"}},
      "colors": {{"color1": "#cc3333", "color2": "#33cc33", "color3": "#cccc33", "color4": "{}"}}}})",
                                         accent));
  };
  fs::create_directories(dir_ / "wal");
  write_wal("#3366cc");
  EXPECT_TRUE(theme::select_theme("pywal").empty());
  // False covers two outcomes: here the file has not changed since it was selected, and further
  // down it has changed but can't be used.
  EXPECT_FALSE(theme::reload_pywal_theme());
  write_wal("#3366ccaa");  // another size: a change; the colour is broken
  EXPECT_FALSE(theme::reload_pywal_theme());
  EXPECT_EQ(theme::current_theme().id, "pywal") << "the theme is kept";
  EXPECT_FALSE(theme::reload_pywal_theme()) << "rearmed: waits for the next change";
  // Two characters shorter than the broken colour, so the file's size changes again and the reload
  // sees it.
  write_wal("#33aa66");
  EXPECT_TRUE(theme::reload_pywal_theme());
  unsetenv("PYWAL_CACHE_DIR");
}

TEST_F(Selection, NativeTheme) {
  // Seven shades come back in a fixed order: the accent itself, three lighter ones, each lighter
  // than the last, then three darker ones, each darker than the last.
  const auto shades = theme::accent_shades(palette::Colour::hex(0x0078d4));
  std::vector<std::string> texts;
  for (auto c : shades) texts.push_back(colour_text(c));
  EXPECT_EQ(texts, (std::vector<std::string>{"#0078d4", "#2e91ef", "#4babff", "#66c5ff", "#005fb9", "#00479f", "#002e85"}));
  setenv("VORQ_NATIVE_ACCENT", "#0078d4", 1);
  EXPECT_TRUE(theme::select_theme("native").empty());
  // The reference stays with the record published here. After refresh_native_theme installs
  // another, current_theme has to be called again to see it.
  const theme::Theme& t = theme::current_theme();
  EXPECT_EQ(t.name, "Native");
  const auto role = [](const theme::ThemePalette& p, Role r) { return colour_text(p[r]); };
  EXPECT_EQ(role(t.light, Role::accent), "#0078d4");
  EXPECT_EQ(role(t.light, Role::selection_text), "#000000");
  // The expected values can be worked out from the accent's channels 0, 120, 212. Nine tenths of
  // them give 0, 108, 191, which is #006cbf; a fifth of the way to white gives 51, 147, 221, which
  // is #3393dd; three quarters give 0, 90, 159, which is #005a9f.
  EXPECT_EQ(role(t.light, Role::button_accent_pressed), "#006cbf");
  EXPECT_EQ(role(t.light, Role::check_on_pressed), "#3393dd");
  EXPECT_EQ(role(t.light, Role::button_accent_bottom), "#005a9f");
  EXPECT_EQ(role(t.light, Role::toolbar_hot), "#d8e4ed");
  EXPECT_EQ(role(t.light, Role::link), "#006cc8");
  EXPECT_EQ(role(t.dark, Role::selection), "#1c4a71");
  // The same accent gets black selection text in the light palette and white in the dark one, so
  // the text colour has to be set for each palette.
  EXPECT_EQ(role(t.dark, Role::selection_text), "#ffffff");
  EXPECT_EQ(role(t.dark, Role::toolbar_hot_edge), "#3f617e");
  EXPECT_EQ(role(t.dark, Role::toolbar_hot_border), "#7c5fbf");
  EXPECT_FALSE(theme::refresh_native_theme()) << "same reading";
  setenv("VORQ_NATIVE_ACCENT", "#aa3300", 1);
  EXPECT_TRUE(theme::refresh_native_theme());
  // The accent variable is still set at this point, so this also shows that high contrast wins
  // over an accent.
  setenv("VORQ_NATIVE_CONTRAST", "1", 1);
  EXPECT_EQ(theme::native_theme(theme::read_native_accent()).light, themefile::builtin_themes()[1].light);
  // With the variable gone and SetUp's dead bus address there is no accent to read, and the dark
  // palette is classic's. The value "true" does not change that.
  unsetenv("VORQ_NATIVE_ACCENT");
  setenv("VORQ_NATIVE_CONTRAST", "true", 1);
  EXPECT_EQ(theme::native_theme(theme::read_native_accent()).dark, theme::classic_theme().dark);
}

TEST(ToolkitStyle, RadiiAndCheckColours) {
  // Radii become whole numbers with halves going up, and are capped at 255: 2.5 gives 3, 2.49
  // gives 2, 400 gives 255.
  EXPECT_EQ(theme::corner_radius(2.5f), 3.0f);
  EXPECT_EQ(theme::corner_radius(2.49f), 2.0f);
  EXPECT_EQ(theme::corner_radius(0.4f), 0.0f);
  EXPECT_EQ(theme::corner_radius(400.0f), 255.0f);
  ImGuiStyle style;
  theme::build_style(style, theme::classic_theme().light, theme::classic_theme().sizes, false);
  EXPECT_EQ(style.FrameRounding, 2.0f);
  EXPECT_EQ(style.PopupRounding, 4.0f);
  EXPECT_EQ(style.WindowRounding, 0.0f);

  const theme::ThemePalette& p = theme::classic_theme().light;
  EXPECT_EQ(theme::control_colors(p, 1, false), (theme::ControlColours{true, p[Role::check_hot], p[Role::check_on_hot]}));
  // With the last argument true the face moves 0.3 of the way towards the mark's colour, while the
  // mark keeps its own.
  EXPECT_EQ(theme::control_colors(p, 2, true),
            (theme::ControlColours{true, palette::mix(p[Role::check_pressed], p[Role::check_on_pressed], 0.3f),
                                   p[Role::check_on_pressed]}));
  // State 4 draws no face, and state 3 looks the same as state 0.
  EXPECT_FALSE(theme::control_colors(p, 4, false).has_face);
  EXPECT_EQ(theme::control_colors(p, 3, false), theme::control_colors(p, 0, false));
}

// Letters are lowered, a run of other characters becomes one dash, and dashes at either end are
// dropped: " (" gives one dash and the closing bracket none. Underscores stay. A name with nothing
// usable gives an empty slug, which a caller must expect.
TEST(AddThemeFile, Slugs) {
  EXPECT_EQ(themefile::file_slug("My Theme (dark)"), "my-theme-dark");
  EXPECT_EQ(themefile::file_slug("pywal: sea.jpg"), "pywal-sea-jpg");
  EXPECT_EQ(themefile::file_slug("__Night__"), "__night__");
  EXPECT_EQ(themefile::file_slug("--- "), "");
  EXPECT_EQ(themefile::file_slug("Straße Ǆ"), "straße-ǆ");
}

TEST_F(Selection, AddThemeFile) {
  const fs::path picked = dir_ / "picked";
  fs::create_directories(picked);
  // Eight of a base16 scheme's sixteen colours are enough. The stored name is lowered, extension
  // included.
  fixture::write_text_file(picked / "Ocean.YAML", "base00: 000000\nbase01: 111111\nbase04: 888888\nbase05: ffffff\n"
                                                  "base08: ff0000\nbase0A: ffff00\nbase0B: 00ff00\nbase0D: 0000ff\n");
  EXPECT_EQ(themefile::add_theme_file(picked / "Ocean.YAML"), "ocean");
  EXPECT_TRUE(fs::exists(dir_ / "themes" / "ocean.yaml"));
  EXPECT_EQ(themefile::add_theme_file(picked / "Ocean.YAML"), "ocean") << "the same bytes are there already";
  // The key is the file name without its extension, so ocean.toml collides with the stored
  // ocean.yaml and gets a number.
  fixture::write_text_file(picked / "ocean.toml", "name = \"other\"\n");
  EXPECT_EQ(themefile::add_theme_file(picked / "ocean.toml"), "ocean-2");
  // No aero file has been added, but aero is a preset's key, and a preset wins over a file with
  // the same stem.
  fixture::write_text_file(picked / "aero.toml", "name = \"other\"\n");
  EXPECT_EQ(themefile::add_theme_file(picked / "aero.toml"), "aero-2");
  fixture::write_text_file(picked / "self.toml", "inherits = \"self\"\n");
  EXPECT_EQ(themefile::add_theme_file(picked / "self.toml"), std::unexpected("self: a theme can't inherit itself"));
  // A refused theme must leave nothing in the themes folder, or it could be selected by name
  // later.
  EXPECT_FALSE(fs::exists(dir_ / "themes" / "self.toml"));
  fixture::write_text_file(picked / "notes.txt", "");
  EXPECT_EQ(themefile::add_theme_file(picked / "notes.txt").error(),
            (picked / "notes.txt").string() + ": not a theme file (.toml, .json, .yaml, .yml)");
}

// Only a regular file of at most 1 MiB is taken: a FIFO is refused at once (nothing waits for a
// writer), a link to /dev/zero is not read on and on, a file past 1 MiB is not copied.
TEST_F(Selection, AddThemeFileTakesOnlySmallRegularFiles) {
  const fs::path picked = dir_ / "picked";
  fs::create_directories(picked);
  ASSERT_EQ(::mkfifo((picked / "fifo.toml").c_str(), 0600), 0);
  // The check looks at what the link leads to: the link is followed, and a device is not a regular
  // file.
  fs::create_symlink("/dev/zero", picked / "zero.toml");
  fixture::write_text_file(picked / "big.toml", "name = \"big\"\n");
  // One byte past the limit, to test the boundary itself. Growing the file this way saves writing
  // a megabyte of text.
  fs::resize_file(picked / "big.toml", themefile::kMaxThemeFile + 1);
  struct Case {
    const char* file;
    const char* why;
  };
  for (const Case& c : {Case{"fifo.toml", ": not a regular file"}, Case{"zero.toml", ": not a regular file"},
                        Case{"big.toml", ": larger than 1024 KiB, too large for a theme"}}) {
    EXPECT_EQ(themefile::add_theme_file(picked / c.file), std::unexpected((picked / c.file).string() + c.why));
  }
  EXPECT_FALSE(fs::exists(dir_ / "themes" / "big.toml"));
  // The first line is 14 bytes, so the file ends 6 bytes below the limit. The filler is one long
  // TOML comment, which keeps the file valid.
  fixture::write_text_file(picked / "fits.toml", "name = \"fits\"\n" + std::string(themefile::kMaxThemeFile - 20, '#'));
  EXPECT_EQ(themefile::add_theme_file(picked / "fits.toml"), "fits");
}

// A start that ended while it read its theme (the marker it leaves behind) makes the next starts
// show the classic look for that theme, with a message, until a theme is chosen again; another
// theme, and a start that read its theme to the end, are not held back.
TEST_F(Selection, ThemeThatEndedAStartIsNotReadAgain) {
  fs::create_directories(dir_ / "themes");
  fixture::write_text_file(dir_ / "themes" / "bold.toml", "name = \"Bold\"\n");
  EXPECT_TRUE(theme::select_start_theme("bold").empty());
  EXPECT_EQ(theme::current_theme().id, "bold");
  // A start that reads its theme to the end leaves no marker, so the next start is not held back.
  EXPECT_FALSE(fs::exists(dir_ / "theme-reading"));

  fixture::write_text_file(dir_ / "theme-reading", "bold");  // the start before ended while reading it
  // Two rounds, because the first refused start must not use up the record: the second has to
  // refuse the theme as well.
  for (int start = 0; start < 2; ++start) {
    const auto messages = theme::select_start_theme("bold");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("the last start ended while it read this theme"), std::string::npos);
    EXPECT_EQ(theme::current_theme().id, "classic");
  }
  EXPECT_TRUE(theme::select_start_theme("aero").empty());
  EXPECT_EQ(theme::current_theme().id, "aero");
  // Clears the record of the failed theme; only then is bold read again.
  theme::forget_failed_theme();
  EXPECT_TRUE(theme::select_start_theme("bold").empty());
  EXPECT_EQ(theme::current_theme().id, "bold");
}

}  // namespace
