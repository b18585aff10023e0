// The torrent settings window: the form read from the settings, what each number box keeps and
// what its text reads as, OK's values in the settings (the block list trimmed); in a small host on
// a private X server the limit boxes follow "Keep sharing", typed texts are cleaned in the frame,
// OK stores them and Escape drops them. Screenshots in English, Arabic and Japanese, light and dark.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fmt/format.h>
#include <string>
#include <string_view>
#include <vector>

#include "app/actions/run_action.h"
#include "app/slots/window_slots.h"
#include "app/torrent/torrent_settings_apply.h"
#include "app/torrent/session_settings.h"
#include "testing/app_host.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "windows/torrent/tests/sample_languages.h"
#include "ui/tests/x_window_test.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/apply_theme.h"
#include "ui/window/window_shell.h"
#include "windows/torrent/torrent_settings_window.h"

namespace {

using namespace fixture::ui_names;
using fixture::AppHost;
using torrents::NumberBox;

// Ratios are stored in hundredths, so 150 reads as 1.50. A stored zero shows as an empty port box,
// but as 1 for the upload limit and the minutes, which have no zero.
TEST(TorrentSettingsForm, ReadFromTheSettings) {
  settings::Settings s;
  s.torrent_stop_ratio = 150;
  s.torrent_port = 0;
  s.torrent_upload_kb = 0;
  s.torrent_stop_minutes = 0;
  s.torrent_keep_sharing = true;
  s.torrent_blocklist = "http://lists.example/a.p2p";
  torrents::TorrentSettingsForm f = torrents::torrent_settings_form(s);
  EXPECT_EQ(f.ratio_text, "1.50");
  EXPECT_EQ(f.port_text, "");
  EXPECT_EQ(f.upload_text, "1");
  EXPECT_EQ(f.minutes_text, "1");
  EXPECT_TRUE(f.keep_sharing);
  EXPECT_FALSE(f.proxy_available);
  EXPECT_EQ(f.network.blocklist, s.torrent_blocklist);
  // A ratio of zero shows as the smallest step, 0.01, and does not fall back to the default.
  s.torrent_stop_ratio = 0;
  s.torrent_port = 51413;
  // The proxy switch becomes available with a manual SOCKS5 proxy; with the untouched settings
  // above it was not.
  s.proxy_mode = 3;  // manual
  s.proxy_host = "socks5://127.0.0.1";
  s.proxy_port = "1080";
  f = torrents::torrent_settings_form(s);
  EXPECT_EQ(f.ratio_text, "0.01");
  EXPECT_EQ(f.port_text, "51413");
  EXPECT_TRUE(f.proxy_available);
  // Fresh settings hold a ratio of 200 hundredths.
  EXPECT_EQ(torrents::torrent_settings_form(settings::Settings{}).ratio_text, "2.00");
}

// Two tables: what a box lets through while typing, then what the finished text is worth. The
// first only removes or converts characters; limits on the value belong to the second.
TEST(TorrentSettingsForm, BoxesKeepTheirCharactersAndReadAsNumbers) {
  struct Filter {
    NumberBox box;
    std::string_view typed, kept;
  };
  // Characters that do not fit are dropped before the length is cut: "65 5350" loses its space and
  // then keeps five digits, 65535. Minutes and ratio keep six characters, the upload limit seven.
  // Arabic digits become ASCII ones and the Arabic decimal mark a point. A second point in a ratio
  // is kept.
  for (const Filter& c : std::vector<Filter>{{NumberBox::minutes, "12a3", "123"},
                                             {NumberBox::minutes, "1234567", "123456"},
                                             {NumberBox::ratio, "1,5x", "1,5"},
                                             {NumberBox::ratio, " 2.25.99", "2.25.9"},
                                             {NumberBox::port, "65 5350", "65535"},
                                             {NumberBox::upload, "-12345678", "1234567"},
                                             // as an Arabic keyboard types them
                                             {NumberBox::minutes, "\u0661\u0662\u0663", "123"},
                                             {NumberBox::port, "\u0666\u0668\u0668\u0661", "6881"},
                                             {NumberBox::ratio, "\u0661\u066B\u0665", "1.5"}}) {
    EXPECT_EQ(torrents::filter_number_text(c.box, c.typed), c.kept) << c.typed;
  }

  // One text for each box and the four numbers they must give; the boxes are read independently,
  // so a row can mix good and bad texts.
  struct Read {
    std::string ratio, port, upload, minutes;
    std::uint32_t want_ratio;
    std::uint16_t want_port;
    std::uint64_t want_upload;
    std::uint32_t want_minutes;
  };
  // A ratio with no digits, or plain 0, gives the default 200, while 0.004 is above zero and is
  // raised to 1 hundredth. 999999 would be 99,999,900 hundredths and is held at 1,000,000. A port
  // that is empty or above 65535 becomes 0; an empty or zero upload limit or minutes becomes 1.
  for (const Read& c : std::vector<Read>{{"1,5", "", "", "", 150, 0, 1, 1},
                                         {".", "65535", "0", "0", 200, 65535, 1, 1},
                                         {",", "70000", "250", "90", 200, 0, 250, 90},
                                         {"0", "6881", "7", "1440", 200, 6881, 7, 1440},
                                         {"0.004", "1", "1", "1", 1, 1, 1, 1},
                                         {"999999", "0", "1", "2", 1'000'000, 0, 1, 2}}) {
    torrents::TorrentSettingsForm f;
    f.ratio_text = c.ratio;
    f.port_text = c.port;
    f.upload_text = c.upload;
    f.minutes_text = c.minutes;
    const torrents::TorrentSettingsValues v = torrents::read_torrent_settings(f);
    EXPECT_EQ(v.ratio, c.want_ratio) << c.ratio;
    EXPECT_EQ(v.network.port, c.want_port) << c.port;
    EXPECT_EQ(v.upload_kb, c.want_upload) << c.upload;
    EXPECT_EQ(v.minutes, c.want_minutes) << c.minutes;
  }
}

// Works on an App with no window drawn: the command only fills the slot, and the values are then
// applied directly.
TEST(TorrentSettingsForm, OkStoresTheValues) {
  app::App a;
  app::NoWindow none;
  app::run_action(a, {.kind = app::ActionKind::TorrentSettings}, {}, none);
  ASSERT_TRUE(a.slots->torrent_settings);
  a.slots->torrent_settings->ratio_text = "9";
  // Running the command again while the form exists must not build a new one from the settings,
  // which would lose the typed 9.
  app::run_action(a, {.kind = app::ActionKind::TorrentSettings}, {}, none);
  EXPECT_EQ(a.slots->torrent_settings->ratio_text, "9") << "an open window keeps what was typed";

  torrents::TorrentSettingsValues v;
  // The block list has blanks at both ends, a tab among them, and must be stored without them.
  // Local discovery is on while its neighbours are off, so a mix-up between them fails a check
  // below.
  v.network = {.blocklist = "  http://lists.example/level1.p2p \t", .port = 6881, .incoming = false, .upnp = false,
               .dht = false, .lsd = true, .proxy = false, .stop_idle = false};
  v.upload_on = true;
  v.upload_kb = 64;
  v.ratio = 150;
  v.minutes = 30;
  v.ratio_on = true;
  v.minutes_on = true;
  v.keep_sharing = true;
  torrents::apply_torrent_settings(a, v);
  const settings::Settings& s = a.settings;
  EXPECT_EQ(s.torrent_blocklist, "http://lists.example/level1.p2p");
  EXPECT_EQ(s.torrent_port, 6881);
  EXPECT_FALSE(s.torrent_incoming);
  EXPECT_FALSE(s.torrent_upnp);
  EXPECT_FALSE(s.torrent_dht);
  EXPECT_TRUE(s.torrent_lsd);
  EXPECT_FALSE(s.torrent_stop_idle);
  EXPECT_TRUE(s.torrent_upload_on);
  EXPECT_EQ(s.torrent_upload_kb, 64u);
  EXPECT_TRUE(s.torrent_stop_ratio_on);
  EXPECT_EQ(s.torrent_stop_ratio, 150u);
  EXPECT_TRUE(s.torrent_stop_minutes_on);
  EXPECT_EQ(s.torrent_stop_minutes, 30u);
  EXPECT_TRUE(s.torrent_keep_sharing);
  // The values above say nothing of this setting, and it has to be off afterwards.
  EXPECT_FALSE(s.torrent_associations);
  // Applying must also mark the App as changed, not just fill in the settings.
  EXPECT_TRUE(a.dirty);
}

using fixture::use_language;

// Sets the language to English around each test, because the nodes are found by their visible
// names.
class TorrentSettingsWindow : public zdtest::XWindowTest<> {
 protected:
  TorrentSettingsWindow() : XWindowTest("torrent-settings-window", true) {}
  void SetUp() override {
    XWindowTest::SetUp();
    use_language("en");
  }
  void TearDown() override {
    use_language("en");
    XWindowTest::TearDown();
  }
};

// One long session: switches first, then typed texts, then OK, then a second opening that is
// cancelled. The second half depends on what the first OK stored.
TEST_F(TorrentSettingsWindow, BoxesFollowTheirSwitchesAndOkStoresThem) {
  fs::create_directories(ZD_TORRENT_ARTEFACTS);
  // The call returns the theme that was set before, which is put back after the run.
  const bool dark_before = theme::exchange_dark_mode(false);
  fixture::run_app_host([](app::App& a) { torrentdlg::run_torrent_settings_window(a); }, [&](AppHost& host) {
    UiDriver driver;
    // Used for both openings. The command is run inside on_ui, and the wait outside it, so the
    // interface can go on drawing while the test waits.
    const auto open = [&] {
      host.on_ui([&] {
        app::NoWindow none;
        app::run_action(host.app, {.kind = app::ActionKind::TorrentSettings}, {}, none);
      });
      return driver.wait_for_window(host.tr("Torrent settings"));
    };
    // The slot, not the window on screen, tells whether the form is still open.
    const auto is_open = [&] { return host.on_ui([&] { return host.app.slots->torrent_settings.has_value(); }); };
    auto w = open();
    ASSERT_TRUE(w);
    // Waits for the node to reach the wanted state, since a press shows its effect only in a later
    // frame. The helpers hold w by reference, so they follow it to the second window when it is
    // reassigned.
    const auto enabled = [&](NodeRole role, std::string_view name, bool on) {
      return driver.wait_for_node(*w, role, name, [&](const UiNode& n) { return n.enabled == on; }).has_value();
    };
    // Takes the typed and the shown text separately, because the box may clean what it is given.
    // It is true only if the box was found, took the text and then showed the expected one.
    const auto set = [&](std::string_view name, const std::string& typed, const std::string& shown) {
      const auto box = driver.wait_for_node(*w, NodeRole::edit, name);
      return box && driver.set_value(*w, *box, typed) &&
             driver.wait_for_node(*w, NodeRole::edit, name, [&](const UiNode& n) { return n.value == shown; }).has_value();
    };
    const auto press = [&](NodeRole role, std::string_view name) {
      const auto n = driver.wait_for_node(*w, role, name);
      return n && driver.press(*w, *n);
    };

    // Keep sharing off: its limits are disabled; on, the limit's box follows its own switch.
    EXPECT_TRUE(enabled(NodeRole::check_box, "Stop sharing at a share ratio of", false));
    EXPECT_TRUE(enabled(NodeRole::edit, "Share ratio", false));
    EXPECT_TRUE(enabled(NodeRole::check_box, "Use the proxy (Options → Proxy / Socks, SOCKS5)", false)) << "no SOCKS5 proxy";
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::edit, "Share ratio", [](const UiNode& n) { return n.value == "2.00"; }));
    ASSERT_TRUE(press(NodeRole::check_box, "Keep sharing torrents after they finish"));
    EXPECT_TRUE(enabled(NodeRole::check_box, "Stop sharing at a share ratio of", true));
    // Two switches guard this box: sharing is now on, but the ratio limit's own switch is still
    // off.
    EXPECT_TRUE(enabled(NodeRole::edit, "Share ratio", false));
    ASSERT_TRUE(press(NodeRole::check_box, "Stop sharing at a share ratio of"));
    EXPECT_TRUE(enabled(NodeRole::edit, "Share ratio", true));
    // These two switches are left on so that OK has their limits to store, not just the numbers in
    // their boxes.
    ASSERT_TRUE(press(NodeRole::check_box, "Stop sharing after sharing for"));
    ASSERT_TRUE(press(NodeRole::check_box, "Limit uploading for all torrents to"));
    EXPECT_TRUE(enabled(NodeRole::edit, "Upload limit", true));
    // This switch starts on, so the first press turns it off and disables the port and its router
    // mapping. The second press below turns it back on, which the port typed later needs.
    ASSERT_TRUE(press(NodeRole::check_box, "Accept incoming connections"));
    EXPECT_TRUE(enabled(NodeRole::edit, "Port:", false));
    EXPECT_TRUE(enabled(NodeRole::check_box, "Map the port on the router (UPnP)", false));
    ASSERT_TRUE(press(NodeRole::check_box, "Accept incoming connections"));
    EXPECT_TRUE(enabled(NodeRole::edit, "Port:", true));

    // What the boxes keep of what is typed, cleaned in the frame.
    struct Typed {
      std::string_view box;
      std::string typed, shown;
    };
    // Only the stray letter is removed at once. A port of 70000, a limit of 0 and the blanks
    // around the address all stay visible, because they are judged when OK is pressed.
    for (const Typed& t : std::vector<Typed>{{"Share ratio", "1,5", "1,5"},
                                             {"Sharing minutes", "12a3", "123"},
                                             {"Port:", "70000", "70000"},
                                             {"Upload limit", "0", "0"},
                                             {"Block list", "  http://lists.example/level1.p2p ", "  http://lists.example/level1.p2p "}}) {
      EXPECT_TRUE(set(t.box, t.typed, t.shown)) << t.box;
    }
    ASSERT_TRUE(press(NodeRole::button, "OK"));
    ASSERT_TRUE(fixture::wait_until([&] { return !is_open(); }, 20s));
    // Copied once after the form has closed, so the checks below all see the same finished state.
    const settings::Settings s = host.on_ui([&] { return host.app.settings; });
    EXPECT_TRUE(s.torrent_keep_sharing);
    EXPECT_TRUE(s.torrent_stop_ratio_on);
    // The decimal comma is read like a point: 1,5 becomes 150 hundredths.
    EXPECT_EQ(s.torrent_stop_ratio, 150u);
    EXPECT_TRUE(s.torrent_stop_minutes_on);
    EXPECT_EQ(s.torrent_stop_minutes, 123u);
    EXPECT_EQ(s.torrent_port, 0u) << "70000 is no port";
    EXPECT_TRUE(s.torrent_upload_on);
    // The typed 0 is raised to the lowest limit, 1.
    EXPECT_EQ(s.torrent_upload_kb, 1u);
    EXPECT_EQ(s.torrent_blocklist, "http://lists.example/level1.p2p");
    // Pressed twice above, so it ends as it began.
    EXPECT_TRUE(s.torrent_incoming);

    // Escape drops what was changed; the next opening starts from the settings.
    w = open();
    ASSERT_TRUE(w);
    // The box now shows the stored 150 hundredths in the form's own format, not the 1,5 that was
    // typed.
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::edit, "Share ratio", [](const UiNode& n) { return n.value == "1.50"; }));
    ASSERT_TRUE(press(NodeRole::check_box, "Find peers through the DHT"));
    // The box must be seen unticked before Escape, or there would be no change to drop. A missing
    // check state does not count as unticked.
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, "Find peers through the DHT",
                                     [](const UiNode& n) { return !n.checked.value_or(true); }));
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(fixture::wait_until([&] { return !is_open(); }, 20s));
    EXPECT_TRUE(host.on_ui([&] { return host.app.settings.torrent_dht; }));
  });
  // Reached even when an ASSERT in the script fails, because that leaves only the lambda.
  theme::exchange_dark_mode(dark_before);
}

// Adds the look as a parameter to the same fixture, so the language is reset here too.
class TorrentSettingsLooks : public TorrentSettingsWindow, public testing::WithParamInterface<fixture::WindowLook> {};

// The first switch as each language names it.
const std::map<std::string, std::string> kKeepSharing = {{"en", "Keep sharing torrents after they finish"},
                                                         {"ar", "مواصلة مشاركة التورنتات بعد اكتمالها"},
                                                         {"ja", "完了後もトレントの共有を続ける"}};

// The App is declared first and used by reference in the callbacks, so it outlives the drawing.
// The look itself comes from the test's parameter.
TEST_P(TorrentSettingsLooks, Screenshot) {
  app::App app;
  fixture::look_at({.draw = [&] { torrentdlg::run_torrent_settings_window(app); },
                    .open = [&] {
                      app::NoWindow none;
                      app::run_action(app, {.kind = app::ActionKind::TorrentSettings}, {}, none);
                    },
                    .title = "Torrent settings", .folder = ZD_TORRENT_ARTEFACTS, .stem = "torrent-settings",
                    .place = {.position = {100, 80}},
                    .check = [&](UiDriver& driver, const UiWindow& w) {
                      // Finding the switch by its translated name shows that the language's rows
                      // are in use. A language added to the looks needs an entry in the map as
                      // well, since at() throws for an unknown key.
                      EXPECT_TRUE(driver.wait_for_node(w, NodeRole::check_box, kKeepSharing.at(GetParam().language)));
                      // The number boxes in the language's digits and decimal mark (their names are not
                      // among the sample rows).
                      const bool arabic = GetParam().language == "ar";
                      // The values are those of fresh settings: ratio 2.00, 1440 minutes and 100
                      // for uploading. Arabic shows them in its own digits, with U+066B as the
                      // decimal mark, while Japanese shares the ASCII forms with English.
                      for (const auto& [box, shown] :
                           {std::pair{"Share ratio", arabic ? "\u0662\u066B\u0660\u0660" : "2.00"},
                            std::pair{"Sharing minutes", arabic ? "\u0661\u0664\u0664\u0660" : "1440"},
                            std::pair{"Upload limit", arabic ? "\u0661\u0660\u0660" : "100"}}) {
                        const auto n = driver.wait_for_node(w, NodeRole::edit, box);
                        // Stops the check here if the box is missing, because the next line reads
                        // through the optional.
                        ASSERT_TRUE(n) << box;
                        EXPECT_EQ(n->value, shown) << box;
                      }
                    }},
                   GetParam());
}

// The language codes here must match the keys of the map above.
INSTANTIATE_TEST_SUITE_P(Looks, TorrentSettingsLooks, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})),
                         fixture::look_name);

}  // namespace
