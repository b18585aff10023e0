// The proxy page in the Options window on a private X server: the modes chosen through the driver,
// the fields enabled with the manual mode, typed and set values and the protocols, "Get System"
// reading the proxy the environment names, and OK storing them in the App's settings. In English,
// Arabic and Japanese, light and dark; screenshots go to the artefacts folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/options/options_open.h"
#include "settings/settings_json.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"
#include "windows/language/tests/sample_catalogue.h"
#include "windows/options/options_window.h"
#include "windows/optpages/login_window.h"

namespace {

using namespace fixture::ui_names;
using fixture::WindowLook;
using Host = fixture::WindowScript<app::App>;

// The sample languages hold for the tests of this file; a test of a file without such an object
// finds the program's own catalogue, even in the same process.
const fixture::SampleLanguages kProxyPageSamples(langtest::sample_languages());

// The Options window and the login dialog it opens, over an App, in the test's look.
class ProxyPageWindow : public zdtest::XWindowTest<>, public testing::WithParamInterface<WindowLook> {
 protected:
  ProxyPageWindow() : XWindowTest("proxy-page", false) {}
  // "Get System" reads the proxy the environment names; the test's values are undone after it.
  void SetUp() override {
    XWindowTest::SetUp();
    // Only variables that are set get saved, so one that was absent before the test is absent
    // after it as well.
    for (const char* name : {"http_proxy", "no_proxy"}) {
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
    }
    // Scheme, port and closing slash are part of the value on purpose: the page has to split it
    // into the host "proxy.example.lan" and the port "3128".
    setenv("http_proxy", "http://proxy.example.lan:3128/", 1);
    unsetenv("no_proxy");
  }
  void TearDown() override {
    // Unset first and then restored from the saved list: without a saved value http_proxy must not
    // outlive the test. SetUp already removed no_proxy, so it needs only the restoring.
    unsetenv("http_proxy");
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    XWindowTest::TearDown();
  }
  // Runs `script` against an App that lives for this call only. The login dialog runs after the
  // Options window in the frame function, and it drops its own state once it finds the
  // options_window slot empty. A failed ASSERT inside a script leaves just the lambda it stands
  // in; a failure of the run itself is reported by the check at the end.
  void run(const std::function<void(Host&)>& script) {
    app::App app;
    const auto ran = fixture::run_scripted_window(
        [&] {
          options::run_options_window(app);
          optpages::run_login_window(app);
        },
        [&](fixture::ScriptedFrame& ui) {
          Host host{ui, app};
          script(host);
        },
        GetParam());
    ASSERT_TRUE(ran) << ran.error();
  }
  static bool shot(UiDriver& driver, const UiWindow& w, const std::string& name) {
    return fixture::Screenshots(ZD_OPTPAGES_ARTEFACTS).take(driver, w, name);
  }
  static bool gone(UiDriver& driver, std::string_view title) { return fixture::window_gone(driver, title); }
  // The Options window at `page` over fresh settings, once drawn.
  static std::optional<UiWindow> open_page(Host& host, UiDriver& driver, const char* page) {
    // The settings are reset before the form is made from them, so nothing from an earlier step
    // shows on the page. Filling the slot is what makes the window appear; the caller gets an
    // empty optional if it does not.
    host.on_ui([&] {
      host.app.settings = {};
      host.app.slots->options_window = app::new_options_form(host.app.settings, page);
    });
    return driver.wait_for_window(host.tr("Zaro Download Configuration"));
  }

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};
// A suite of its own, because looks are instantiated per suite: the login test runs in three looks
// given one by one, the proxy test in those that fixture::looks makes for its languages.
class ProxyPageLogins : public ProxyPageWindow {};

// Goes through the page twice before OK: first with values entered by hand, checked in the form's
// working copy, then with "Get System" writing over them. The App's settings are checked only
// after the window has closed.
TEST_P(ProxyPageWindow, ModesFieldsAndGetSystemReachTheSettings) {
  run([&](Host& host) {
    UiDriver driver;
    const std::string title = host.tr("Zaro Download Configuration");
    const auto w = open_page(host, driver, "proxy");
    ASSERT_TRUE(w);
    const auto address = driver.wait_for_node(*w, NodeRole::edit, host.tr("Proxy server address"));
    ASSERT_TRUE(address);
    EXPECT_FALSE(address->enabled) << "no proxy yet";
    const auto manual = driver.find_node(*w, NodeRole::radio_button, host.tr("Manual proxy/socks configuration"));
    ASSERT_TRUE(manual);
    ASSERT_TRUE(driver.press(*w, *manual));
    // `address` was read before the press and still says disabled, so the field is looked up again
    // until it shows as enabled; only then can a value be set in it.
    const auto enabled = driver.wait_for_node(*w, NodeRole::edit, host.tr("Proxy server address"),
                                              [](const UiNode& n) { return n.enabled; });
    ASSERT_TRUE(enabled);
    ASSERT_TRUE(driver.set_value(*w, *enabled, "own.proxy.lan"));
    const auto port = driver.wait_for_node(*w, NodeRole::spin_box, host.tr("Port"));
    ASSERT_TRUE(port);
    ASSERT_TRUE(driver.set_value(*w, *port, "8080"));
    // The protocol boxes carry the same name in every language, so it is not passed through tr().
    const auto https = driver.wait_for_node(*w, NodeRole::check_box, "https");
    ASSERT_TRUE(https);
    ASSERT_TRUE(driver.press(*w, *https));
    // The box starts out checked with fresh settings: this single press is what makes ftp_passive
    // false below.
    ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::check_box, host.tr("Use FTP in PASV mode")));
    // Waits for the check mark to show, so that neither the screenshot nor the reading of the form
    // runs ahead of the press.
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, "https", [](const UiNode& n) { return n.checked == true; }));
    ASSERT_TRUE(shot(driver, *w, GetParam().file_name("proxy")));
    host.on_ui([&] {
      // OK has not been pressed yet, so the values are looked for in the form's working copy and
      // not in the App's settings. Mode 3 is what the manual radio button stores.
      const settings::Settings& s = host.app.slots->options_window->working;
      EXPECT_EQ(s.proxy_mode, 3);
      EXPECT_EQ(s.proxy_host, "own.proxy.lan");
      EXPECT_EQ(s.proxy_port, "8080");
      EXPECT_TRUE(s.proxy_https);
      EXPECT_FALSE(s.ftp_passive);
    });
    // Get System: the environment's proxy in the fields, both web protocols on.
    const auto get = driver.find_node(*w, NodeRole::button, host.tr("Get System"));
    ASSERT_TRUE(get);
    ASSERT_TRUE(driver.press(*w, *get));
    // Only the host part of the variable may appear here, in place of the "own.proxy.lan" set
    // before.
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, host.tr("Proxy server address"),
                                     [](const UiNode& n) { return n.value == "proxy.example.lan"; }));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, "http", [](const UiNode& n) { return n.checked == true; }));
    const auto ok = driver.find_node(*w, NodeRole::button, host.tr("OK"));
    ASSERT_TRUE(ok);
    ASSERT_TRUE(driver.press(*w, *ok));
    // The press on OK is handled by the window's own frames; waiting until the window has gone
    // makes sure that the settings are read after it.
    ASSERT_TRUE(gone(driver, title));
    host.on_ui([&] {
      const settings::Settings& s = host.app.settings;
      // Host and port now come from the environment, 3128 having replaced 8080. The https box
      // stays on, and the FTP choice made by hand survives "Get System", which leaves it alone.
      EXPECT_EQ(s.proxy_mode, 3);
      EXPECT_EQ(s.proxy_host, "proxy.example.lan");
      EXPECT_EQ(s.proxy_port, "3128");
      EXPECT_TRUE(s.proxy_http);
      EXPECT_TRUE(s.proxy_https);
      EXPECT_FALSE(s.ftp_passive);
    });
  });
}

// New opens the login dialog; OK adds the login, its password shown as stars; Edit changes it;
// OK of the window keeps it in the settings, and the list file's form of the settings holds the
// password sealed, never as typed.
TEST_P(ProxyPageLogins, LoginsAreAddedEditedAndKeptSealed) {
  run([&](Host& host) {
    UiDriver driver;
    const std::string title = host.tr("Zaro Download Configuration");
    const auto w = open_page(host, driver, "logins");
    ASSERT_TRUE(w);
    const auto edit = driver.wait_for_node(*w, NodeRole::button, host.tr("Edit"));
    ASSERT_TRUE(edit);
    EXPECT_FALSE(edit->enabled) << "nothing selected";
    const auto add = driver.find_node(*w, NodeRole::button, host.tr("New"));
    ASSERT_TRUE(add);
    ASSERT_TRUE(driver.press(*w, *add));
    const std::string login_title = host.tr("New login");
    const auto dialog = driver.wait_for_window(login_title);
    ASSERT_TRUE(dialog);
    const auto ok = driver.wait_for_node(*dialog, NodeRole::button, host.tr("OK"));
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->enabled) << "no site yet";
    const std::string site_name = host.tr("Site/path:");
    // Boxes are named by their caption without the closing colon: in "Site/path:" the last
    // character that is neither colon nor blank is at index 8, so the first 9 are kept,
    // "Site/path". The wait for the focus matters because the text is typed next and not set in a
    // given node.
    ASSERT_TRUE(driver.wait_for_node(*dialog, NodeRole::edit, site_name.substr(0, site_name.find_last_not_of(": ") + 1),
                                     [](const UiNode& n) { return n.focused; }));
    // The blanks at both ends are there to be removed: the row and the stored entry are expected
    // without them.
    ASSERT_TRUE(driver.type_text(*dialog, "  files.example.com/private "));
    const std::string user_name = host.tr("User:"), pass_name = host.tr("Password:");
    const auto user = driver.find_node(*dialog, NodeRole::edit, user_name.substr(0, user_name.find_last_not_of(": ") + 1));
    ASSERT_TRUE(user);
    ASSERT_TRUE(driver.set_value(*dialog, *user, "reader"));
    const auto pass = driver.find_node(*dialog, NodeRole::edit, pass_name.substr(0, pass_name.find_last_not_of(": ") + 1));
    ASSERT_TRUE(pass);
    ASSERT_TRUE(driver.set_value(*dialog, *pass, "s3cret-pass"));
    ASSERT_TRUE(shot(driver, *dialog, fmt::format("login-{}.png", GetParam().language)));
    // The OK node found earlier was read while the site was empty, so the button is looked up
    // again until it is enabled.
    const auto ready = driver.wait_for_node(*dialog, NodeRole::button, host.tr("OK"), [](const UiNode& n) { return n.enabled; });
    ASSERT_TRUE(ready);
    ASSERT_TRUE(driver.press(*dialog, *ready));
    ASSERT_TRUE(gone(driver, login_title));
    const auto row = driver.wait_for_node(*w, NodeRole::list_option, "files.example.com/private");
    ASSERT_TRUE(row);
    // The value joins the three columns; "s3cret-pass" has 11 characters and gives 11 stars.
    EXPECT_EQ(row->value, "files.example.com/private, reader, ***********");
    ASSERT_TRUE(driver.press(*w, *row));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, host.tr("Edit"), [](const UiNode& n) { return n.enabled; }));
    ASSERT_TRUE(shot(driver, *w, fmt::format("logins-{}.png", GetParam().language)));
    const auto main_ok = driver.find_node(*w, NodeRole::button, host.tr("OK"));
    ASSERT_TRUE(main_ok);
    ASSERT_TRUE(driver.press(*w, *main_ok));
    ASSERT_TRUE(gone(driver, title));
    host.on_ui([&] {
      const auto& logins = host.app.settings.site_logins;
      // Stops this lambda if the count is wrong, so that logins[0] is not read from an empty list.
      ASSERT_EQ(logins.size(), 1U);
      EXPECT_EQ(logins[0].site, "files.example.com/private");
      EXPECT_EQ(logins[0].user, "reader");
      EXPECT_EQ(logins[0].password, "s3cret-pass");
      const std::string stored = settings::write_object(host.app.settings);
      EXPECT_FALSE(stored.contains("s3cret-pass")) << stored.substr(stored.find("site_logins"), 200);
      // The site is readable in the same text, which shows that the password is missing because it
      // was sealed and not because the whole login was left out.
      EXPECT_TRUE(stored.contains("files.example.com/private"));
    });

    // The page stays usable under the dialog: a row above the edited one removed meanwhile, OK
    // still changes the entry the dialog was opened on, and the one after it is kept.
    host.on_ui([&] {
      // The earlier OK closed the window, so a new form is made from three known entries.
      host.app.settings.site_logins = {{"a.example", "ann", "1"}, {"b.example", "bob", "2"}, {"c.example", "cy", "3"}};
      host.app.slots->options_window = app::new_options_form(host.app.settings, "logins");
    });
    const auto again = driver.wait_for_window(title);
    ASSERT_TRUE(again);
    ASSERT_TRUE(fixture::press_node(driver, *again, NodeRole::list_option, "b.example"));
    ASSERT_TRUE(fixture::press_node(driver, *again, NodeRole::button, host.tr("Edit")));
    const std::string edit_title = host.tr("Edit login");
    const auto editing = driver.wait_for_window(edit_title);
    ASSERT_TRUE(editing);
    // The dialog was opened on "b.example" at index 1. Removing index 0 moves that entry to 0 and
    // "c.example" to 1, so a dialog that kept index 1 would write "bea" over the wrong login.
    ASSERT_TRUE(fixture::press_node(driver, *again, NodeRole::list_option, "a.example"));
    ASSERT_TRUE(fixture::press_node(driver, *again, NodeRole::button, host.tr("Remove")));
    ASSERT_TRUE(driver.wait_for_node(*again, NodeRole::list_option, "c.example"));
    const auto user_box = driver.find_node(*editing, NodeRole::edit, user_name.substr(0, user_name.find_last_not_of(": ") + 1));
    ASSERT_TRUE(user_box);
    ASSERT_TRUE(driver.set_value(*editing, *user_box, "bea"));
    ASSERT_TRUE(fixture::press_node(driver, *editing, NodeRole::button, host.tr("OK")));
    ASSERT_TRUE(gone(driver, edit_title));
    host.on_ui([&] {
      // The Options window is still open, so the working copy is compared. Only the user differs
      // from before: the password "2" came into the dialog with the entry and goes back unchanged.
      EXPECT_EQ(host.app.slots->options_window->working.site_logins,
                (std::vector<settings::SiteLogin>{{"b.example", "bea", "2"}, {"c.example", "cy", "3"}}));
    });
    ASSERT_TRUE(fixture::press_node(driver, *again, NodeRole::button, host.tr("OK")));
    ASSERT_TRUE(gone(driver, title));
  });
}

INSTANTIATE_TEST_SUITE_P(Looks, ProxyPageWindow, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})),
                         fixture::look_name);
INSTANTIATE_TEST_SUITE_P(Looks, ProxyPageLogins,
                         testing::Values(WindowLook{"en", false}, WindowLook{"ar", false}, WindowLook{"ja", true}),
                         fixture::look_name);

}  // namespace
