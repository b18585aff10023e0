// The real program on a private X server: Downloads, then Options opens the Options window; a
// change on the connections page reaches the list file's settings after OK, and a later change
// dropped with Escape never does. The browser yt-dlp reads cookies from, chosen on the Sites Logins
// page among the browsers of a home folder made for the test, reaches the list file too. At 200 %,
// under a window manager, the window too tall for the screen opens at the top of its pages, its
// rows of tabs whole, and a focus moved by the keyboard is scrolled into view.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/program_test.h"
#include "testing/window_test.h"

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
