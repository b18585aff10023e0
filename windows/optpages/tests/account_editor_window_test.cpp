// The "Add an account" dialog over the Options window's working settings in a small host on a
// private X server, against debrid services faked on this computer: a Real-Debrid sign-in in the
// browser shows its code, the page and the time left, and Cancel stops it; Premiumize takes no
// browser sign-in, and its pasted key signs in, after which OK adds the account (id 1, its key kept
// as a credential) to the working settings. Screenshots of the code in English, Arabic and
// Japanese, light and dark.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/debrid/account_editor.h"
#include "app/debrid/debrid_state.h"
#include "app/options/options_open.h"
#include "store/credential.h"
#include "testing/app_host.h"
#include "testing/fixture_server.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "windows/language/tests/sample_catalogue.h"
#include "windows/optpages/account_editor_window.h"

namespace account_editor_window_test {

using namespace fixture::ui_names;
using fixture::AppHost;

// Built at namespace scope, so it exists before the tests run and switch to "ar" and "ja".
const fixture::SampleLanguages kAccountEditorSamples(langtest::sample_languages());

TEST(AccountEditor, TimeLeftAndNextId) {
  // A made-up clock, passed in as an argument, keeps the results independent of the real time.
  const auto now = std::chrono::steady_clock::time_point{} + 1000s;
  EXPECT_EQ(app_debrid::time_left(now + 600s, now), "10:00");
  EXPECT_EQ(app_debrid::time_left(now + 65s, now), "1:05");
  // A deadline already past shows zero, not a negative time.
  EXPECT_EQ(app_debrid::time_left(now - 5s, now), "0:00");
  std::vector<settings::DebridAccount> accounts;
  app_debrid::add_signed_in_account(accounts, settings::ServiceKind::all_debrid, {"a", "premium", "s"});
  // Moves the first id away from 1, so the next must be 8, one above the existing id and not the
  // number of accounts plus one.
  accounts.front().id = 7;
  app_debrid::add_signed_in_account(accounts, settings::ServiceKind::premiumize, {"b", "free", "t"});
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[1].id, 8u);
  EXPECT_EQ(accounts[1].service, settings::ServiceKind::premiumize);
  EXPECT_TRUE(accounts[1].enabled);
}

class AccountEditorWindow : public zdtest::XWindowTest<> {
 protected:
  AccountEditorWindow() : XWindowTest("account-editor", true) {}
  void TearDown() override {
    // The language is shared by the whole process, so a test that stopped halfway must not leave
    // Arabic or Japanese to the next one.
    fixture::use_language("en");
    XWindowTest::TearDown();
  }
};

// One editor is cancelled during a browser sign-in, then a second one is completed with a pasted
// key, both over the same Options form.
TEST_F(AccountEditorWindow, BrowserCodeCancelThenAPastedKeyAddsTheAccount) {
  fixture::use_language("en");
  const fs::path artefacts(ZD_OPTPAGES_ARTEFACTS);
  fs::create_directories(artefacts);
  fixture::FixtureServer server;
  // The code lasts 600 s, which the countdown check below relies on. No reply is set for the
  // request that would fetch the token, so the sign-in stays pending until it is cancelled.
  server.reply("/oauth/v2/device/code",
               {.body = R"({"device_code":"D","user_code":"WXYZ-1234","interval":1,"expires_in":600,"verification_url":"https://real-debrid.com/device"})"});
  // `customer_id` is what the account shows as its user at the end.
  server.reply("/api/account/info", {.body = R"({"status":"success","customer_id":"c-1","premium_until":99999999999})"});

  // Held outside the host so the flag can still be read once the editor that owned it is gone.
  std::shared_ptr<std::atomic<bool>> first_stop;
  const bool dark_before = theme::exchange_dark_mode(false);
  // The first callback runs the editor in the app's frames; the second drives the window from
  // outside and reaches the app's state through `on_ui`.
  fixture::run_app_host(
      [&](app::App& a) { optpages::run_account_editor(a); },
      [&](AppHost& host) {
        UiDriver driver;
        host.on_ui([&] {
          // No desktop here to ask for its proxy: the services are reached directly.
          host.app.settings.proxy_from_browser = false;
          // The editor adds its account to this form, so the form has to be there before the
          // editor opens.
          host.app.slots->options_window = app::new_options_form(host.app.settings, "accounts");
          host.app.debrid = std::make_shared<app_debrid::DebridState>();
          // Every service address points at the local server, so the sign-ins do not depend on the
          // real services.
          host.app.debrid->bases = app_debrid::ServiceBases{.realdebrid_rest = server.url("/rest/1.0/"),
                                                            .realdebrid_oauth = server.url("/oauth/v2/"),
                                                            .alldebrid = server.url("/ad/"),
                                                            .premiumize = server.url("/api/")};
          // Filling the slot opens the dialog; the slot becoming empty again is the sign that it
          // has closed.
          host.app.slots->account_editor.emplace();
          first_stop = host.app.slots->account_editor->stop;
        });
        auto w = driver.wait_for_window("Add an account");
        ASSERT_TRUE(w);
        // Matches by the beginning only, since the rest of these texts varies with the time or the
        // account. `w` is captured by reference, so the helper follows the window when it is
        // looked up again.
        const auto text_node = [&](const std::string& starts) {
          return fixture::wait_for_node_starting(driver, *w, NodeRole::text, starts, 60s);
        };
        const auto ok = driver.wait_for_node(*w, NodeRole::button, "OK");
        ASSERT_TRUE(ok);
        // There is no account to add before a sign-in has succeeded.
        EXPECT_FALSE(ok->enabled);

        // Real-Debrid in the browser: the code, the page and the time left while the user is asked.
        ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::button, "Sign in in the browser")));
        // On failure the message lists the role and name of each node in the window, to show what
        // was there instead.
        ASSERT_TRUE(text_node("WXYZ-1234")) << [&] {
          std::string t;
          for (const UiNode& n : driver.nodes(*w)) t += fmt::format("[{} {}] ", widgets::role_name(n.role), n.name);
          return t;
        }();
        const auto waiting = text_node("Type this code at ");
        ASSERT_TRUE(waiting);
        EXPECT_NE(waiting->name.find("https://real-debrid.com/device"), std::string::npos);
        // "9:5" accepts 9:59 down to 9:50, which leaves about ten seconds between the reply and
        // this look.
        EXPECT_NE(waiting->name.find("(the code expires in 9:5"), std::string::npos) << waiting->name;
        const auto copy = driver.wait_for_node(*w, NodeRole::button, "Copy code");
        ASSERT_TRUE(copy);
        const auto sign_in = driver.find_node(*w, NodeRole::button, "Sign in in the browser");
        ASSERT_TRUE(sign_in);
        // Disabled while a sign-in runs, so a second one cannot be started beside it.
        EXPECT_FALSE(sign_in->enabled) << "busy";

        // English and light come last, because the steps after the loop look for controls by their
        // English names.
        for (const auto& [language, dark] : std::vector<std::pair<const char*, bool>>{
                 {"ar", false}, {"ja", true}, {"en", true}, {"en", false}}) {
          SCOPED_TRACE(language);
          // Language and theme change together on the UI thread, before the windows are restyled,
          // so a screenshot does not mix two states.
          host.on_ui([&] {
            fixture::use_language(language);
            theme::exchange_dark_mode(dark);
            fixture::restyle_windows();
          });
          // The title is translated, so the window has to be found anew under its name in each
          // language.
          w = driver.wait_for_window(host.tr("Add an account"));
          ASSERT_TRUE(w);
          EXPECT_TRUE(fixture::Screenshots(artefacts).take(driver, *w, fmt::format("account-editor-code-{}-{}.png", language,
                                                                   dark ? "dark" : "light")));
        }

        // Cancel stops the sign-in.
        ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::button, "Cancel")));
        // The press is handled in a later frame, so the test waits for the slot to empty instead
        // of checking it at once.
        ASSERT_TRUE(fixture::wait_until([&] { return host.on_ui([&] { return !host.app.slots->account_editor; }); }, 20s));
        // The editor is gone by now; its flag, still held here, shows that the sign-in was told to
        // stop.
        EXPECT_TRUE(first_stop->load());

        // Premiumize: no browser sign-in; its pasted key signs in and OK adds the account.
        host.on_ui([&] { host.app.slots->account_editor.emplace(); });
        w = driver.wait_for_window("Add an account");
        ASSERT_TRUE(w);
        const auto service = driver.wait_for_node(*w, NodeRole::combo_box, "Service");
        ASSERT_TRUE(service);
        ASSERT_TRUE(driver.set_value(*w, *service, "Premiumize"));
        // The changed prompt shows that the new service has taken effect before the test goes on.
        ASSERT_TRUE(text_node("Paste your API key (from the service's Account page):"));
        // Waits for the disabled state, as the button may still be enabled in the frame where the
        // service changes.
        EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Sign in in the browser",
                                         [](const UiNode& n) { return !n.enabled; }));
        const auto key = driver.wait_for_node(*w, NodeRole::edit, "API key");
        ASSERT_TRUE(key);
        // The blanks around the key are deliberate: the credential compared below is "KEY" without
        // them.
        ASSERT_TRUE(driver.set_value(*w, *key, " KEY "));
        ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::button, "Use the token",
                                                           [](const UiNode& n) { return n.enabled; })));
        ASSERT_TRUE(text_node("Signed in as "));
        // OK becomes enabled only after the sign-in, so the wait asks for the enabled button.
        const auto enabled_ok = driver.wait_for_node(*w, NodeRole::button, "OK", [](const UiNode& n) { return n.enabled; });
        ASSERT_TRUE(enabled_ok);
        ASSERT_TRUE(driver.press(*w, *enabled_ok));
        ASSERT_TRUE(fixture::wait_until([&] { return host.on_ui([&] { return !host.app.slots->account_editor; }); }, 20s));
        // Copied on the UI thread, so the checks below work on a list that no frame can change.
        const auto accounts = host.on_ui([&] { return host.app.slots->options_window->working.debrid_accounts; });
        ASSERT_EQ(accounts.size(), 1u);
        // The first account in an empty list gets id 1.
        EXPECT_EQ(accounts[0].id, 1u);
        EXPECT_EQ(accounts[0].service, settings::ServiceKind::premiumize);
        EXPECT_EQ(accounts[0].user, "c-1");
        // The stored secret is decoded before comparing, so the test does not depend on its text
        // form.
        EXPECT_EQ(debrid::read_credential(accounts[0].secret), debrid::Credential(debrid::TokenCredential{"KEY"}));
        EXPECT_TRUE(host.on_ui([&] { return host.app.settings.debrid_accounts.empty(); }))
            << "nothing reaches the settings before OK of the Options window";
        host.on_ui([] { theme::exchange_dark_mode(false); });
      });
  // A failed `ASSERT` inside the callback leaves only that callback, so the earlier theme is still
  // put back here.
  theme::exchange_dark_mode(dark_before);
}

}  // namespace account_editor_window_test
