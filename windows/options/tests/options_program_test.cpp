// The real program on a private X server: Downloads, then Options opens the Options window; a
// change on the connections page reaches the list file's settings after OK, and a later change
// dropped with Escape never does. The browser yt-dlp reads cookies from, chosen on the Sites Logins
// page among the browsers of a home folder made for the test, reaches the list file too.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "testing/child_process.h"
#include "testing/ui_driver.h"
#include "ui/tests/x_window_test.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fixture::UiDriver;
using fixture::UiNode;
using fixture::UiWindow;
using widgets::NodeRole;
using Json = nlohmann::json;

constexpr const char* kTitle = "Zaro Download 0.5.2";
constexpr const char* kMenu = "zarodownload menu 0";
constexpr const char* kOptions = "Zaro Download Configuration";

template <class F>
bool wait_until(F done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

class OptionsProgram : public zdtest::XWindowTest<> {
 protected:
  OptionsProgram() : XWindowTest("options-program", false) {}
  void SetUp() override {
    XWindowTest::SetUp();
    if (IsSkipped()) return;
    home_ = dir_ / "home";
    fs::create_directories(home_);
  }
  void TearDown() override {
    fixture::stop_child(pid_, 10s);
    XWindowTest::TearDown();
  }
  std::string log() { return fixture::read_text_file(dir_ / "program.log"); }
  Json saved_settings() {
    const Json list = Json::parse(fixture::read_text_file(dir_ / "downloads.json"), nullptr, false);
    return list.is_object() && list.contains("settings") ? list["settings"] : Json();
  }
  // Downloads, then Options.
  std::optional<UiWindow> open_options(UiDriver& driver, const UiWindow& main) {
    const auto downloads = driver.wait_for_node(main, NodeRole::menubar_item, "Downloads");
    if (!downloads || !driver.press(main, *downloads)) return std::nullopt;
    const auto menu = driver.wait_for_window(kMenu);
    if (!menu) return std::nullopt;
    const auto item = driver.wait_for_node(*menu, NodeRole::menu_item, "Options");
    if (!item || !driver.press(*menu, *item)) return std::nullopt;
    return driver.wait_for_window(kOptions);
  }
  bool gone(UiDriver& driver) {
    return wait_until([&] {
      for (const UiWindow& o : driver.windows())
        if (o.title == kOptions) return false;
      return true;
    }, 20s);
  }

  fs::path home_;
  pid_t pid_ = -1;
};

TEST_F(OptionsProgram, OkSavesTheChangedSettingsAndEscapeDropsThem) {
  const Json list{{"version", 3},
                  {"next_id", 1},
                  {"items", Json::array()},
                  {"settings", {{"language_asked", true}, {"show_start_dialog", false}, {"max_connections", 8}}}};
  fixture::write_text_file(dir_ / "downloads.json", list.dump());
  pid_ = fixture::spawn_child({"/usr/bin/env", "HOME=" + home_.string(), "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
                               "VORQ_TEST_DRIVER=1", ZD_PROGRAM},
                              dir_ / "program.log", "");
  auto connected = UiDriver::connect(dir_ / "test-driver.sock");
  ASSERT_TRUE(connected) << connected.error() << "\n" << log();
  UiDriver& driver = *connected;
  const auto main = driver.wait_for_window(kTitle);
  ASSERT_TRUE(main) << log();

  auto w = open_options(driver, *main);
  ASSERT_TRUE(w) << log();
  const auto tab = driver.wait_for_node(*w, NodeRole::tab, "Connection");
  ASSERT_TRUE(tab);
  ASSERT_TRUE(driver.press(*w, *tab));
  const auto box = driver.wait_for_node(*w, NodeRole::spin_box, "Default max. conn. number");
  ASSERT_TRUE(box) << log();
  ASSERT_TRUE(driver.set_value(*w, *box, "16"));
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::spin_box, "Default max. conn. number",
                                   [](const UiNode& n) { return n.value == "16"; }));
  const auto ok = driver.wait_for_node(*w, NodeRole::button, "OK");
  ASSERT_TRUE(ok);
  ASSERT_TRUE(driver.press(*w, *ok));
  ASSERT_TRUE(gone(driver));
  ASSERT_TRUE(wait_until([&] { return saved_settings().value("max_connections", 0) == 16; }, 30s)) << log();

  // Again: a change dropped with Escape is never saved.
  w = open_options(driver, *main);
  ASSERT_TRUE(w) << log();
  const auto tab2 = driver.wait_for_node(*w, NodeRole::tab, "Connection");
  ASSERT_TRUE(tab2);
  ASSERT_TRUE(driver.press(*w, *tab2));
  const auto limits = driver.wait_for_node(*w, NodeRole::check_box, "Download limits");
  ASSERT_TRUE(limits);
  ASSERT_TRUE(driver.press(*w, *limits));
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, "Download limits", [](const UiNode& n) { return n.checked == true; }));
  ASSERT_TRUE(driver.send_key(*w, "Escape"));
  ASSERT_TRUE(gone(driver));
  // The program closes normally, saving what it holds: the limits stay off.
  fixture::stop_child(pid_, 20s);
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
  const Json list{{"version", 3},
                  {"next_id", 1},
                  {"items", Json::array()},
                  {"settings", {{"language_asked", true}, {"show_start_dialog", false}}}};
  fixture::write_text_file(dir_ / "downloads.json", list.dump());
  pid_ = fixture::spawn_child({"/usr/bin/env", "HOME=" + home_.string(), "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
                               "VORQ_TEST_DRIVER=1", ZD_PROGRAM},
                              dir_ / "program.log", "");
  auto connected = UiDriver::connect(dir_ / "test-driver.sock");
  ASSERT_TRUE(connected) << connected.error() << "\n" << log();
  UiDriver& driver = *connected;
  const auto main = driver.wait_for_window(kTitle);
  ASSERT_TRUE(main) << log();
  const auto logins_page = [&]() -> std::optional<UiWindow> {
    auto w = open_options(driver, *main);
    if (!w) return std::nullopt;
    const auto tab = driver.wait_for_node(*w, NodeRole::tab, "Sites Logins");
    if (!tab || !driver.press(*w, *tab)) return std::nullopt;
    return w;
  };
  const auto press_ok = [&](const UiWindow& w) {
    const auto ok = driver.wait_for_node(w, NodeRole::button, "OK");
    return ok && driver.press(w, *ok) && gone(driver);
  };

  auto w = logins_page();
  ASSERT_TRUE(w) << log();
  ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::radio_button, "Off", [](const UiNode& n) { return n.checked == true; }));
  const auto browser = driver.wait_for_node(*w, NodeRole::combo_box, "From browser");
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->value, "Brave");
  EXPECT_FALSE(browser->enabled);
  const auto from = driver.wait_for_node(*w, NodeRole::radio_button, "From browser:");
  ASSERT_TRUE(from);
  ASSERT_TRUE(driver.press(*w, *from));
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
  ASSERT_TRUE(wait_until([&] { return saved_settings().value("video_cookies", "") == "vivaldi"; }, 30s)) << log();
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
  ASSERT_TRUE(wait_until([&] { return saved_settings().value("video_cookies", "x").empty(); }, 30s)) << log();
  EXPECT_EQ(saved_settings().value("video_cookies_profile", ""), "Profile 2");
}

}  // namespace
