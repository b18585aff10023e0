// The real program on a private X server: Downloads, then Options opens the Options window; a
// change on the connections page reaches the list file's settings after OK, and a later change
// dropped with Escape never does. The browser yt-dlp reads cookies from, chosen on the Sites Logins
// page among the browsers of a home folder made for the test, reaches the list file too. At 200 %,
// under a window manager, the window too tall for the screen opens at the top of its pages, its
// rows of tabs whole, and a focus moved by the keyboard is scrolled into view. A page heading in
// Arabic, Hebrew or Japanese is as bold after the language changed while the program ran as in a
// program started on that language's desktop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/program_test.h"
#include "testing/window_test.h"
#include "texts/ui_language.h"
#include "ui/paint/image_loader.h"

namespace {

using namespace fixture::program_names;

constexpr const char* kOptions = "Zaro Download Configuration";

class OptionsProgram : public fixture::ProgramTest {
 protected:
  OptionsProgram() : ProgramTest("options-program", ZD_PROGRAM) {}
  // Downloads, then Options.
  std::optional<UiWindow> open_options(const UiWindow& main) {
    if (!fixture::choose_menu(driver(), main, {"Downloads", "Options"})) return std::nullopt;
    return window(kOptions);
  }
};

TEST_F(OptionsProgram, OkSavesTheChangedSettingsAndEscapeDropsThem) {
  write_list({{"max_connections", 8}});
  const auto main = start();
  ASSERT_TRUE(main);
  UiDriver& driver = this->driver();

  auto w = open_options(*main);
  ASSERT_TRUE(w) << log();
  const auto tab = driver.wait_for_node(*w, NodeRole::tab, "Connection");
  ASSERT_TRUE(tab);
  ASSERT_TRUE(driver.press(*w, *tab));
  const auto box = driver.wait_for_node(*w, NodeRole::spin_box, "Default max. conn. number");
  ASSERT_TRUE(box) << log();
  ASSERT_TRUE(driver.set_value(*w, *box, "16"));
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::spin_box, "Default max. conn. number",
                                   [](const UiNode& n) { return n.value == "16"; }));
  ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::button, "OK"));
  ASSERT_TRUE(gone(kOptions));
  ASSERT_TRUE(fixture::wait_until([&] { return saved_settings().value("max_connections", 0) == 16; })) << log();

  // Again: a change dropped with Escape is never saved.
  w = open_options(*main);
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::tab, "Connection"));
  const auto limits = driver.wait_for_node(*w, NodeRole::check_box, "Download limits");
  ASSERT_TRUE(limits);
  ASSERT_TRUE(driver.press(*w, *limits));
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, "Download limits", [](const UiNode& n) { return n.checked == true; }));
  ASSERT_TRUE(driver.send_key(*w, "Escape"));
  ASSERT_TRUE(gone(kOptions));
  // The program closes normally, saving what it holds: the limits stay off.
  stop(std::chrono::seconds(20));
  const Json saved = saved_settings();
  EXPECT_EQ(saved.value("max_connections", 0), 16);
  EXPECT_EQ(saved.value("limits_on", true), false);
}

// The Sites Logins page lists the browsers of this home folder (Chromium always); it first shows
// the first one whose extension talked to the program (Chrome's did, but this user has no Chrome).
// "From browser:", another browser and a profile reach the list file on OK; the window opened again
// shows them, and "Off" clears the browser.
TEST_F(OptionsProgram, TheCookieBrowserChoiceIsSaved) {
  fs::create_directories(home_ / ".mozilla/firefox");
  fs::create_directories(home_ / ".config/BraveSoftware/Brave-Browser");
  fs::create_directories(home_ / ".config/vivaldi");
  fixture::write_text_file(dir_ / "extension-seen", "Google Chrome\t1.2.0\nBrave Browser\t1.2.0\n");
  write_list();
  const auto main = start();
  ASSERT_TRUE(main);
  UiDriver& driver = this->driver();
  const auto logins_page = [&]() -> std::optional<UiWindow> {
    auto w = open_options(*main);
    if (!w) return std::nullopt;
    const auto tab = driver.wait_for_node(*w, NodeRole::tab, "Sites Logins");
    if (!tab || !driver.press(*w, *tab)) return std::nullopt;
    return w;
  };
  const auto press_ok = [&](const UiWindow& w) {
    const auto ok = driver.wait_for_node(w, NodeRole::button, "OK");
    return ok && driver.press(w, *ok) && gone(kOptions);
  };

  auto w = logins_page();
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::radio_button, "Off", [](const UiNode& n) { return n.checked == true; }));
  const auto browser = driver.wait_for_node(*w, NodeRole::combo_box, "From browser");
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->value, "Brave");
  EXPECT_FALSE(browser->enabled);
  ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::radio_button, "From browser:"));
  const auto enabled = driver.wait_for_node(*w, NodeRole::combo_box, "From browser", [](const UiNode& n) { return n.enabled; });
  ASSERT_TRUE(enabled);
  // Brave is built on Chromium: the note warns of locked cookies.
  EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::text, "Chrome, Edge and Brave need the desktop's keyring unlocked to read their cookies. Firefox works."));
  ASSERT_TRUE(driver.set_value(*w, *enabled, "Vivaldi"));
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::combo_box, "From browser", [](const UiNode& n) { return n.value == "Vivaldi"; }));
  const auto profile = driver.wait_for_node(*w, NodeRole::edit, "Profile (optional)", [](const UiNode& n) { return n.enabled; });
  ASSERT_TRUE(profile);
  ASSERT_TRUE(driver.set_value(*w, *profile, "Profile 2"));
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, "Profile (optional)", [](const UiNode& n) { return n.value == "Profile 2"; }));
  ASSERT_TRUE(press_ok(*w));
  ASSERT_TRUE(fixture::wait_until([&] { return saved_settings().value("video_cookies", "") == "vivaldi"; })) << log();
  EXPECT_EQ(saved_settings().value("video_cookies_profile", ""), "Profile 2");

  // Opened again, the page shows the stored browser; Off clears it and keeps the profile.
  w = logins_page();
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::combo_box, "From browser", [](const UiNode& n) { return n.value == "Vivaldi" && n.enabled; }));
  const auto off = driver.wait_for_node(*w, NodeRole::radio_button, "Off", [](const UiNode& n) { return n.checked == false; });
  ASSERT_TRUE(off);
  ASSERT_TRUE(driver.press(*w, *off));
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::combo_box, "From browser", [](const UiNode& n) { return !n.enabled; }));
  ASSERT_TRUE(press_ok(*w));
  ASSERT_TRUE(fixture::wait_until([&] { return saved_settings().value("video_cookies", "x").empty(); })) << log();
  EXPECT_EQ(saved_settings().value("video_cookies_profile", ""), "Profile 2");
}

// At 200 % the Options window is taller than the 1280x800 screen and scrolls: opened from the
// toolbar by hand, it shows the top of its pages (both rows of tabs whole, the pane at its start),
// though the focus it opens with is on OK at the bottom; Tab, a focus the user moves, brings the
// next button into view.
// The text of `english` in the language `code`, as the program shows it.
std::string translated(std::string_view code, std::string_view english) {
  const intl::Catalogue& catalogue = i18n::catalogue();
  return std::string(catalogue.translate(catalogue.find_language(code).index, english));
}

class OptionsHeadings : public fixture::ProgramTest {
 protected:
  OptionsHeadings() : ProgramTest("options-headings", ZD_PROGRAM) {}

  // The ink of the file types page's heading in `code` (the weight of its pixels that differ from
  // the page around it), from a screenshot of the Options window opened on that page.
  std::optional<double> heading_ink(std::string_view code, const std::string& shot) {
    EXPECT_EQ(run_second({"-show", "options:types"}), 0) << second_log();
    const auto w = window(translated(code, "Zaro Download Configuration"));
    if (!w) return std::nullopt;
    const auto heading = driver().wait_for_node(*w, NodeRole::text, translated(code, "Downloaded file types"));
    if (!heading) {
      ADD_FAILURE() << names(*w);
      return std::nullopt;
    }
    const fs::path file = fs::path(ZD_OPTIONS_ARTEFACTS) / shot;
    if (!screenshot(*w, file)) return std::nullopt;
    const std::string bytes = fixture::read_text_file(file);
    const auto pixels = paint::decode_image(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0, 0);
    if (!pixels) {
      ADD_FAILURE() << pixels.error();
      return std::nullopt;
    }
    const auto at = [&](int x, int y) { return &pixels->rgba[(static_cast<std::size_t>(y) * pixels->width + x) * 4]; };
    const int x0 = static_cast<int>(heading->rect.x), y0 = static_cast<int>(heading->rect.y);
    const int x1 = static_cast<int>(heading->rect.x + heading->rect.width), y1 = static_cast<int>(heading->rect.y + heading->rect.height);
    // The page's own colour just above the heading's box.
    const std::uint8_t* page = at(std::max(0, x0 - 2), std::max(0, y0 - 2));
    double ink = 0;
    for (int y = std::max(0, y0); y < y1 && y < pixels->height; ++y)
      for (int x = std::max(0, x0); x < x1 && x < pixels->width; ++x) {
        const std::uint8_t* px = at(x, y);
        ink += std::abs(px[0] - page[0]) + std::abs(px[1] - page[1]) + std::abs(px[2] - page[2]);
      }
    EXPECT_TRUE(driver().send_key(*w, "Escape"));
    EXPECT_TRUE(gone(w->title));
    return ink;
  }
};

// Started on an English desktop, then Arabic, Hebrew and Japanese chosen in the language chooser:
// the bold family's own face has none of these scripts, and the faces behind it are bold too, as
// the bold family itself is on a desktop in that language.
TEST_F(OptionsHeadings, StayBoldAfterTheLanguageChangesWhileTheProgramRuns) {
  const std::vector<std::string> english_desktop{"LANG=en_US.UTF-8", "LC_ALL=", "LC_CTYPE=", "FC_LANG="};
  struct Case {
    const char* code;
    const char* english_name;  // typed into the chooser's search
    const char* locale;        // that language's desktop
  };
  const Case cases[] = {{"ar", "arabic", "ar_EG.UTF-8"}, {"he", "hebrew", "he_IL.UTF-8"}, {"ja", "japanese", "ja_JP.UTF-8"}};
  std::map<std::string, double> switched;
  write_list({{"language", "en"}});
  ASSERT_TRUE(start(english_desktop)) << log();
  std::string shown = "en";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(run_second({"-show", "language"}), 0) << second_log();
    const auto chooser = window(translated(shown, "Language"));
    ASSERT_TRUE(chooser) << log();
    // The search box, the window's one edit box.
    std::optional<UiNode> search;
    ASSERT_TRUE(wait_until([&] {
      for (const UiNode& n : driver().nodes(*chooser))
        if (n.role == NodeRole::edit) search = n;
      return search.has_value();
    })) << names(*chooser);
    ASSERT_TRUE(driver().set_value(*chooser, *search, c.english_name));
    const std::string row = "\u2068" + std::string(i18n::find_language_entry(c.code)->native_name) + "\u2069";
    // Its row selected: the own name first, then the English one.
    ASSERT_TRUE(wait_until([&] {
      return std::ranges::any_of(driver().nodes(*chooser), [&](const UiNode& n) {
        return n.role == NodeRole::list_option && n.name.starts_with(row) && n.selected == true;
      });
    })) << names(*chooser);
    ASSERT_TRUE(driver().send_key(*chooser, "Return"));
    ASSERT_TRUE(gone(chooser->title));
    shown = c.code;
    const auto ink = heading_ink(c.code, fmt::format("heading-switched-{}.png", c.code));
    ASSERT_TRUE(ink);
    switched[c.code] = *ink;
  }
  stop();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    write_list({{"language", c.code}});
    ASSERT_TRUE(start({std::string("LANG=") + c.locale, "LC_ALL=", "LC_CTYPE=", "FC_LANG="})) << log();
    const auto ink = heading_ink(c.code, fmt::format("heading-started-{}.png", c.code));
    ASSERT_TRUE(ink);
    // A regular face's strokes leave a third less ink than a bold one's; the same bold glyphs
    // differ only by the Latin signs and the line's place.
    EXPECT_GT(switched[c.code], 0.9 * *ink) << "the heading is drawn regular after the switch";
    EXPECT_LT(switched[c.code], 1.1 * *ink);
    stop();
  }
}

// The Sites Logins page's heading in Russian, longer than the English one: it stays within the
// rule under it (the rule ends 2 points past the page's list, whose node the test reads the page's
// place from), where it ran 25 pixels past the rule's end.
TEST_F(OptionsHeadings, ALongTranslatedHeadingStaysWithinItsRule) {
  write_list({{"language", "ru"}});
  ASSERT_TRUE(start()) << log();
  ASSERT_EQ(run_second({"-show", "options:logins"}), 0) << second_log();
  const auto w = window(translated("ru", "Zaro Download Configuration"));
  ASSERT_TRUE(w) << log();
  const std::string heading_text = translated("ru", "User names and passwords for servers/sites");
  std::optional<UiNode> heading, list;
  ASSERT_TRUE(wait_until([&] {
    for (const UiNode& n : driver().nodes(*w)) {
      if (n.role == NodeRole::text && n.name == heading_text) heading = n;
      if (n.role == NodeRole::table && n.name == heading_text) list = n;
    }
    return heading && list;
  })) << names(*w);
  ASSERT_TRUE(screenshot(*w, fs::path(ZD_OPTIONS_ARTEFACTS) / "heading-logins-ru.png"));
  // The list runs from 21 to 404 points, the rule from 63 to 401; one pixel a point here. The
  // heading stands above the rule at 78, under the tabs.
  const float rule_right = list->rect.x + list->rect.width - 3, rule_y = list->rect.y - 15;
  EXPECT_LE(heading->rect.x + heading->rect.width, rule_right + 1) << "the heading runs past its rule";
  EXPECT_LE(heading->rect.y + heading->rect.height, rule_y + 1) << "the heading runs over its rule";
  for (const UiNode& n : driver().nodes(*w)) {
    if (n.role == NodeRole::tab) EXPECT_GE(heading->rect.y, n.rect.y + n.rect.height) << "the heading runs into the tab " << n.name;
  }
}

class OptionsZoomed : public fixture::FramedProgramTest {
 protected:
  OptionsZoomed() : FramedProgramTest("options-zoomed", ZD_PROGRAM) {}
};

TEST_F(OptionsZoomed, OpensAtTheTopOfItsPagesWithItsTabsWhole) {
  write_list({{"interface_size", 200}, {"helpers_asked", true}, {"extension_never_ask", true}});
  const auto main = start();
  ASSERT_TRUE(main) << log();
  UiDriver& driver = this->driver();
  // The toolbar as the window drew it once it stood at its size for 200 %.
  const auto placed = driver.wait_until_still(*main, 3);
  ASSERT_TRUE(placed) << log();
  const auto button = driver.wait_for_node(*placed, NodeRole::button, "Options");
  ASSERT_TRUE(button) << log();
  hand_->click_node(*placed, *button);
  auto w = window(kOptions);
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, "OK", [](const UiNode& n) { return n.focused; })) << names(*w);
  for (const UiWindow& now : driver.windows())
    if (now.key == w->key) w = now;
  const auto pane_bar = [&](const UiNode& n) {
    return n.role == NodeRole::scroll_bar && n.name == "vertical" && n.rect.height > 0.6f * static_cast<float>(w->height);
  };
  const auto nodes = driver.nodes(*w);
  const auto bar = std::ranges::find_if(nodes, pane_bar);
  ASSERT_NE(bar, nodes.end()) << "the window does not scroll at 200 %: " << w->width << "x" << w->height;
  EXPECT_EQ(bar->value, "0") << "the window opened scrolled";
  std::size_t tabs = 0;
  for (const UiNode& n : nodes) {
    if (n.role != NodeRole::tab) continue;
    ++tabs;
    EXPECT_GE(n.rect.y, 0.0f) << "the tab '" << n.name << "' is cut at the window's top";
  }
  EXPECT_GE(tabs, 12u) << names(*w);

  // Tab moves the focus from OK to Help, below the view's end at the top: it is scrolled to.
  hand_->key("Tab");
  const auto help = driver.wait_for_node(*w, NodeRole::button, "Help", [&](const UiNode& n) {
    return n.focused && n.rect.y >= 0 && n.rect.y + n.rect.height <= static_cast<float>(w->height);
  });
  EXPECT_TRUE(help) << names(*w);
}

}  // namespace
