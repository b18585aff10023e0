// The Options window's pure rules: the page of each page key, the typed numbers read back on OK,
// the merge that keeps what the App changed meanwhile, and the tab order Ctrl+Tab follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options/options_open.h"
#include "app/slots/window_slots.h"
#include "app/options/remote_choice.h"
#include "app/options/cookie_choice.h"
#include "windows/options/remote_page.h"
#include "app/dns/dns_form.h"
#include "windows/options/exception_editor.h"
#include "app/options/account_editor.h"
#include "windows/options/accounts_page.h"
#include "windows/options/page_tabs.h"
#include "platform/autostart.h"
#include "testing/scoped_env.h"
#include "texts/program_catalogue.h"
#include "windows/options/option_pages.h"
#include "testing/temp_folder.h"

namespace {

TEST(OptionsRules, PageKeysOpenTheirPages) {
  const struct {
    const char* key;
    std::size_t page;
  } kCases[] = {{"types", 1},   {"saveto", 2},   {"downloads", 3}, {"connection", 4}, {"proxy", 5},
                {"logins", 6},  {"accounts", 7}, {"sounds", 8},    {"regional", 9},   {"archives", 10},
                {"remote", 11}, {"pair", 11},    {"panels", 0},    {"", 0},           {"Connection", 0}};
  for (const auto& c : kCases) EXPECT_EQ(app::options_page_for_key(c.key), c.page) << c.key;
}

// The cookie browser shown first: the stored one when listed, else the first browser whose
// extension talked to the program and is listed, else the first of the list.
TEST(OptionsRules, TheFirstCookieBrowserFollowsTheSettingsThenTheExtensions) {
  const std::vector<std::string> listed{"firefox", "brave", "vivaldi", "chromium"};
  const struct {
    const char* stored;
    std::vector<std::string> seen;
    std::size_t want;
  } kCases[] = {
      {"vivaldi", {"Brave Browser"}, 2},
      {" Chromium ", {}, 3},                                    // trimmed, any case
      {"chrome", {"Google Chrome", "Brave Browser"}, 1},        // Chrome is not listed: the next one seen
      {"", {"Vivaldi", "Mozilla Firefox"}, 0},                  // a name with no key is passed over
      {"", {"Microsoft Edge", "Apple Safari", "Opera"}, 0},     // none of them listed
      {"", {}, 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(app::first_cookie_choice(listed, c.stored, c.seen), c.want) << c.stored;
  EXPECT_EQ(app::first_cookie_choice({}, "firefox", {}), 0u);
  EXPECT_EQ(app::cookie_key_of_browser("Apple Safari"), std::optional<std::string_view>("safari"));
  EXPECT_EQ(app::cookie_key_of_browser("Chromium"), std::nullopt);
}

TEST(OptionsRules, TypedNumbersFallBackAndAreLimited) {
  const struct {
    const char* connections;
    bool many;
    std::uint32_t expected;
  } kConnections[] = {{"+12", false, 12}, {"12a", false, 8}, {"+", false, 8}, {"-", false, 8}, {"", false, 8},
                      {"-3", false, 8},   {"0", false, 1},   {"500", false, 32}, {"500", true, 128},
                      {"99999999999", false, 8}};
  for (const auto& c : kConnections) {
    app::OptionsForm form = app::new_options_form(settings::Settings{}, "");
    form.working.many_connections = c.many;
    form.connections_text = c.connections;
    EXPECT_EQ(app::confirmed_options(form).max_connections, c.expected) << c.connections;
  }
  app::OptionsForm form = app::new_options_form(settings::Settings{}, "");
  form.quota_mb_text = "0";
  form.quota_hours_text = "";
  form.capture_min_text = "abc";
  settings::Settings s = app::confirmed_options(form);
  EXPECT_EQ(s.limits_mb, 1u);
  EXPECT_EQ(s.limits_hours, 5u);
  EXPECT_EQ(s.capture_min_kb, 0u);
  form.quota_mb_text = "abc";
  EXPECT_EQ(app::confirmed_options(form).limits_mb, 200u);
}

TEST(OptionsRules, TheCountShownAtOpeningIsLimited) {
  const struct {
    std::uint32_t stored;
    bool many;
    const char* shown;
  } kCases[] = {{0, false, "1"}, {50, false, "32"}, {50, true, "50"}, {8, false, "8"}};
  for (const auto& c : kCases) {
    settings::Settings s;
    s.max_connections = c.stored;
    s.many_connections = c.many;
    EXPECT_EQ(app::new_options_form(s, "").connections_text, c.shown) << c.stored;
  }
}

TEST(OptionsRules, OkKeepsWhatTheAppChangedMeanwhile) {
  app::App app;
  app::NoWindow none;
  app::open_options(app, none, "connection");
  ASSERT_TRUE(app.slots->options_window);
  app.slots->options_window->working.show_complete = false;
  app.slots->options_window->connections_text = "4";
  app.settings.categories_width = 300;  // the App's own change while the window is open
  app::confirm_options(app);
  EXPECT_FALSE(app.slots->options_window);
  EXPECT_FALSE(app.settings.show_complete);
  EXPECT_EQ(app.settings.max_connections, 4u);
  EXPECT_EQ(app.settings.categories_width, 300u);
  EXPECT_TRUE(app.dirty);

  app.dirty = false;
  app::open_options(app, none, "");
  app.slots->options_window->working.show_complete = true;
  app::cancel_options(app);
  EXPECT_FALSE(app.settings.show_complete);
  EXPECT_FALSE(app.dirty);
}

// "Launch Zaro Download on startup" is the desktop's autostart entry: OK writes it when the box
// was ticked and removes it when it was unticked; an OK that leaves the box alone touches nothing.
TEST(OptionsRules, OkWritesAndRemovesTheAutostartEntry) {
  const fixture::TempFolder home("options-autostart");
  const fixture::ScopedEnv config("XDG_CONFIG_HOME", (home.path() / "config").string());
  const fixture::ScopedEnv offscreen("VORQ_OFFSCREEN", "1");
  const fixture::ScopedEnv name("VORQ_TEST_RUN_VALUE", "ZaroDownloadTestOptionsAutostart");
  const auto entry = platform::autostart_file();
  ASSERT_TRUE(entry);
  ASSERT_EQ(entry->parent_path().parent_path(), home.path() / "config");

  app::App app;
  app::NoWindow none;
  const auto confirm_with = [&](bool on) {
    app::open_options(app, none, "");
    ASSERT_TRUE(app.slots->options_window);
    app.slots->options_window->working.launch_on_startup = on;
    app::confirm_options(app);
  };
  confirm_with(true);
  EXPECT_TRUE(app.settings.launch_on_startup);
  EXPECT_TRUE(std::filesystem::is_regular_file(*entry));
  EXPECT_TRUE(platform::autostart_registered());

  std::filesystem::remove(*entry);
  confirm_with(true);  // unchanged: the entry is not written again
  EXPECT_FALSE(std::filesystem::exists(*entry));

  platform::set_autostart(true);
  confirm_with(false);
  EXPECT_FALSE(app.settings.launch_on_startup);
  EXPECT_FALSE(std::filesystem::exists(*entry));
}

TEST(OptionsRules, ThePanelsKeyOpensItsDialogOnTheFirstPage) {
  app::App app;
  app.settings.video_panel_sites = "a.example b.example";
  app::NoWindow none;
  app::open_options(app, none, "panels");
  ASSERT_TRUE(app.slots->options_window);
  EXPECT_EQ(app.slots->options_window->page, 0u);
  ASSERT_TRUE(app.slots->options_window->sub_dialog);
  EXPECT_EQ(app.slots->options_window->sub_dialog->id, "opt-panels");
  EXPECT_EQ(app.slots->options_window->sub_dialog->text, "a.example b.example");
  // A second request shows the asked page in the open window.
  app::open_options(app, none, "archives");
  EXPECT_EQ(app.slots->options_window->page, 10u);
}

TEST(OptionsRules, CtrlTabFollowsTheRowsAndWraps) {
  EXPECT_EQ(options::page_after(4, 1), 11u);   // Connection, then Remote
  EXPECT_EQ(options::page_after(11, 1), 5u);   // Remote, then Proxy / Socks
  EXPECT_EQ(options::page_after(10, 1), 0u);   // Archives, then General
  EXPECT_EQ(options::page_after(0, -1), 10u);  // and back
  EXPECT_EQ(options::page_after(5, -1), 11u);
}

// The port as typed counts only as a whole number from 1024 to 65535; anything else keeps the
// port the window opened with.
TEST(OptionsRules, TypedRemotePortKeepsTheOpeningPortWhenUnusable) {
  const struct {
    const char* text;
    std::uint16_t port;
  } kCases[] = {{" 8463 ", 8463}, {"+2000", 2000}, {"80", 9000},   {"70000", 9000}, {"abc", 9000},
                {"", 9000},       {"-2000", 9000}, {"1024", 1024}, {"65535", 65535}, {"1023", 9000}};
  settings::Settings opened;
  opened.remote_port = 9000;
  for (const auto& c : kCases) {
    app::OptionsForm form = app::new_options_form(opened, "remote");
    form.port_text = c.text;
    EXPECT_EQ(app::typed_remote_port(form), c.port) << c.text;
    EXPECT_EQ(app::confirmed_options(form).remote_port, c.port) << c.text;
    EXPECT_EQ(app::wanted_remote_settings(form).port, c.port) << c.text;
  }
  EXPECT_EQ(app::new_options_form(opened, "").port_text, "9000");
}

// The listen list: every address, this computer, each adapter's IPv4 addresses before its IPv6
// one, and a saved address no adapter holds as its own "not connected" entry.
TEST(OptionsRules, ListenChoicesListEveryAdapterAddress) {
  net::AdapterInfo eth{.name = "eth0",
                       .ipv4 = {asio::ip::make_address_v4("192.168.1.5"), asio::ip::make_address_v4("10.0.0.7")},
                       .ipv6 = {asio::ip::make_address_v6("fd00::5")}};
  const std::vector<net::AdapterInfo> adapters{eth};
  const std::vector<options::ListenChoice> expected{
      {"Every local network address", ""},
      {"This computer only (127.0.0.1)", "127.0.0.1"},
      {"eth0 \u2014 192.168.1.5", "192.168.1.5"},
      {"eth0 \u2014 10.0.0.7", "10.0.0.7"},
      {"eth0 \u2014 fd00::5", "fd00::5"},
  };
  EXPECT_EQ(options::listen_choices(adapters, " 10.0.0.7 "), expected);
  EXPECT_EQ(options::listen_choices(adapters, ""), expected);
  std::vector<options::ListenChoice> gone = expected;
  gone.push_back({"192.168.9.9 (not connected)", "192.168.9.9"});
  EXPECT_EQ(options::listen_choices(adapters, "192.168.9.9"), gone);
}

// The DNS form opens on the working keys (the system's DNS as DNS over HTTPS) and its OK writes
// them back trimmed, the NextDNS id in lower case.
TEST(OptionsRules, DnsFormOpensOnTheKeysAndWritesThemTrimmed) {
  settings::Settings s;
  s.dns_mode = 0;
  s.dns_provider = "quad9";
  EXPECT_EQ(options::dns_form_from_settings(s).keys.mode, 3);
  s.dns_mode = 2;
  EXPECT_EQ(options::dns_form_from_settings(s).keys.mode, 2);
  options::DnsForm form = options::dns_form_from_settings(s);
  form.keys = {.mode = 1, .provider = "custom", .servers = " 127.0.0.1:5353 ", .tls_name = " dns.example ",
               .doh_url = "\thttps://dns.example/q ", .nextdns_id = " AbC123 ", .fallback = true};
  options::apply_dns_form(form, s);
  EXPECT_EQ(s.dns_mode, 1);
  EXPECT_EQ(s.dns_provider, "custom");
  EXPECT_EQ(s.dns_servers, "127.0.0.1:5353");
  EXPECT_EQ(s.dns_tls_name, "dns.example");
  EXPECT_EQ(s.dns_doh_url, "https://dns.example/q");
  EXPECT_EQ(s.dns_nextdns_id, "abc123");
  EXPECT_TRUE(s.dns_fallback);
}

// The exception dialog's OK: the count read as typed and limited to the ceiling, the server
// trimmed, the edited entry replaced in place, a new one (or one whose entry went) added last.
TEST(OptionsRules, ExceptionOkReplacesOrAddsWithinTheCeiling) {
  const auto edited = [](std::optional<std::size_t> index, std::string server, std::string count) {
    auto edit = std::make_shared<options::ExceptionEdit>();
    edit->index = index;
    edit->server = std::move(server);
    edit->count = std::move(count);
    return app::OptionsSubDialog{.id = "opt-exception", .state = edit};
  };
  const struct {
    std::optional<std::size_t> index;
    const char* server;
    const char* count;
    bool many;
    std::vector<settings::ConnectionException> after;
  } kCases[] = {
      {std::nullopt, " b.example ", "+4", false, {{"a.example", 8}, {"b.example", 4}}},
      {0, "a.example", "50", false, {{"a.example", 32}}},
      {0, "a.example", "50", true, {{"a.example", 50}}},
      {0, "c.example", "0", false, {{"c.example", 1}}},
      {0, "a.example", "many", false, {{"a.example", 1}}},
      {5, "z.example", "3", false, {{"a.example", 8}, {"z.example", 3}}},
  };
  for (const auto& c : kCases) {
    settings::Settings s;
    s.conn_exceptions = {{"a.example", 8}};
    s.many_connections = c.many;
    options::apply_exception(edited(c.index, c.server, c.count), s);
    EXPECT_EQ(s.conn_exceptions, c.after) << c.server << " " << c.count;
  }
  EXPECT_FALSE(options::exception_edits(edited(std::nullopt, "", "")));
  EXPECT_TRUE(options::exception_edits(edited(0, "", "")));
}

// Every window the Options pages open is titled in the language of the rest: the program's own
// catalogues translate each title (a title the list of texts misses stays English in every one).
TEST(OptionsRules, SubDialogTitlesAreTranslated) {
  const intl::Catalogue& shipped = i18n::program_catalogue();
  std::vector<std::string_view> titles{"New login", "Edit login", "Pair a device"};
  for (const char* id : {"opt-keys", "opt-panels", "opt-addresses", "opt-dns", "opt-account", "opt-exception", "opt-test"}) {
    ASSERT_NE(options::sub_dialog(id), nullptr) << id;
    for (const bool edits : {false, true}) titles.push_back(options::sub_dialog_title(id, edits));
  }
  for (const char* tag : {"ar", "ja", "de"}) {
    const auto language = shipped.find_language(tag).index;
    for (const std::string_view title : titles) {
      EXPECT_FALSE(title.empty());
      EXPECT_NE(shipped.translate(language, title), title) << tag;
    }
  }
}

// The account editor's OK adds the signed-in account enabled with the next id above the largest
// (free smaller ids are not reused), and nothing while no sign-in succeeded; the code's time left.
TEST(OptionsRules, SignedInAccountTakesTheNextIdAboveTheLargest) {
  settings::Settings s;
  s.debrid_accounts = {{.id = 7, .user = "a"}, {.id = 2, .user = "b"}};
  app::AccountEditor editor;
  editor.service = settings::ServiceKind::all_debrid;
  app::add_signed_in_account(editor, s);
  EXPECT_EQ(s.debrid_accounts.size(), 2u);
  app_debrid::set_sign_in_state(*editor.slot, app_debrid::SignedIn{"neo", "premium", "SECRET"}, {});
  app::add_signed_in_account(editor, s);
  ASSERT_EQ(s.debrid_accounts.size(), 3u);
  EXPECT_EQ(s.debrid_accounts[2], (settings::DebridAccount{.id = 8, .service = settings::ServiceKind::all_debrid,
                                                           .enabled = true, .user = "neo", .state = "premium",
                                                           .secret = "SECRET"}));
  settings::Settings empty;
  app::add_signed_in_account(editor, empty);
  EXPECT_EQ(empty.debrid_accounts.at(0).id, 1u);
  EXPECT_TRUE(app::sign_in_busy(app_debrid::Checking{}));
  EXPECT_FALSE(app::sign_in_busy(app_debrid::Failed{"no"}));

  const auto now = std::chrono::steady_clock::now();
  EXPECT_EQ(options::code_time_left(now + std::chrono::milliseconds(65'400), now), "1:05");
  EXPECT_EQ(options::code_time_left(now + std::chrono::seconds(9), now), "0:09");
  EXPECT_EQ(options::code_time_left(now - std::chrono::seconds(3), now), "0:00");
}

}  // namespace
