// The browser-extension set-up window on a private X server in a private desktop home, opened by
// the show request "extension" and run as the main window's dialog pass runs it: the installed
// browsers found from their launcher entries (Chromium and Firefox), each row's button and what it
// opens with the browser's own program, the connected mark from the host's marker file, the
// registration's state (none, then Chromium's manifest of this user) and "Don't ask again".
// Screenshots in English, Arabic and Japanese.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/extension/extension_setup.h"
#include "app/help/help_pages.h"
#include "nmhost/registration.h"
#include "platform/tests/desktop_home.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"
#include "windows/extension/extension_window.h"

namespace {

using namespace fixture::ui_names;

constexpr std::string_view kTitle = "Add Zaro Download to your browser";

constexpr std::string_view kExtensionArabic =
    "@id\tlanguage.name\tالعربية\n"
    "\tAdd Zaro Download to your browser\tأضف Zaro Download إلى متصفحك\n"
    "\tCatch downloads from your browser\tالتقط التنزيلات من متصفحك\n"
    "\tShow me how\tأرني الطريقة\n"
    "\tAdd the extension\tأضف الإضافة\n"
    "\tConnected\tمتصل\n"
    "\tClose\tإغلاق\n"
    "\tDon't ask again\tلا تسأل مجدداً\n"
    "\tSet it up\tاضبطه\n";
constexpr std::string_view kExtensionJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tAdd Zaro Download to your browser\tブラウザーに Zaro Download を追加\n"
    "\tCatch downloads from your browser\tブラウザーのダウンロードを受け取る\n"
    "\tShow me how\t方法を見る\n"
    "\tAdd the extension\t拡張機能を追加\n"
    "\tConnected\t接続済み\n"
    "\tClose\t閉じる\n"
    "\tDon't ask again\t今後表示しない\n"
    "\tSet it up\t設定する\n";

// Installed when the tests start (fixture::SampleLanguages).
const fixture::SampleLanguages kExtensionSamples({{"ar", kExtensionArabic}, {"ja", kExtensionJapanese}});

fixture::Screenshots& extension_screenshots() {
  static fixture::Screenshots shots(ZD_EXTENSION_ARTEFACTS);
  return shots;
}

class ExtensionWindow : public zdtest::XWindowTest<platform_test::DesktopHome> {
 protected:
  ExtensionWindow() : XWindowTest("extension-window", true) {}
  void run_window(const fixture::ScriptedFrame::Script& script, const fixture::WindowLook& look = {}) {
    const auto ran = fixture::run_scripted_window([&] { extensionwin::run_extension_window(app_); }, script, look);
    ASSERT_TRUE(ran) << ran.error();
  }
  void open(fixture::ScriptedFrame& ui) {
    ui.on_ui([&] { extension::open_extension_setup(app_); });
  }
  // A launcher entry of a web browser whose program records how it was started.
  fs::path browser_entry(const std::string& id, const std::string& name, const fs::path& record) {
    const fs::path program = recorder(home() / "bin" / id, record);
    fs::create_directories(data() / "applications");
    fixture::write_text_file(data() / "applications" / (id + ".desktop"),
                             "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + program.string() +
                                 " %U\nCategories=Network;WebBrowser;\n");
    return program;
  }
  // Chromium and Firefox ESR installed for this user, and an editor that is no browser; nothing
  // from the system's folders.
  fs::path install_browsers() {
    const fs::path no_data = scratch() / "no-system-data";
    fs::create_directories(no_data);
    data_dirs_.emplace("XDG_DATA_DIRS", no_data.string());
    const fs::path chromium_record = scratch() / "chromium-args";
    (void)browser_entry("firefox-esr", "Firefox ESR", scratch() / "firefox-args");
    (void)browser_entry("chromium", "Chromium", chromium_record);
    fixture::write_text_file(home() / ".local" / "share" / "applications" / "editor.desktop",
                             "[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/true\nCategories=TextEditor;\n");
    return chromium_record;
  }

  app::App app_;
  std::optional<fixture::ScopedEnv> data_dirs_;
};

TEST_F(ExtensionWindow, BrowsersTheirButtonsTheConnectedMarkAndTheRegistration) {
  const fs::path chromium_record = install_browsers();

  run_window([&](fixture::ScriptedFrame& ui) {
    UiDriver driver;
    open(ui);
    auto w = driver.wait_for_window(kTitle);
    ASSERT_TRUE(w);
    // The banner's headline and explanation are read out, not only drawn.
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::text, "Catch downloads from your browser"));
    EXPECT_TRUE(fixture::shows_text(driver, *w,
                                    "Add the free extension: files you download in your browser come here, and videos "
                                    "get a Download button."));
    // Chromium before Firefox (the table's order), Firefox's row leads to its add-on store.
    const auto chromium = driver.wait_for_node(*w, NodeRole::text, "Chromium");
    const auto firefox = driver.wait_for_node(*w, NodeRole::text, "Mozilla Firefox");
    ASSERT_TRUE(chromium && firefox);
    EXPECT_LT(chromium->rect.y, firefox->rect.y);
    EXPECT_FALSE(driver.find_node(*w, NodeRole::text, "Editor"));
    const auto how = driver.wait_for_node(*w, NodeRole::button, "Show me how");
    ASSERT_TRUE(how);
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Add the extension"));
    EXPECT_TRUE(fixture::shows_text(driver, *w,
                      "Browser integration isn't set up on this computer, so no browser can reach Zaro Download yet."));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Set it up"));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Don't ask again"));
    const auto close = driver.wait_for_node(*w, NodeRole::button, "Close");
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->is_default);
    // The first row's button and "Set it up" wear the accent face, but only Close is the default.
    for (const char* accent : {"Show me how", "Set it up"}) {
      const auto node = driver.find_node(*w, NodeRole::button, accent);
      ASSERT_TRUE(node) << accent;
      EXPECT_FALSE(node->is_default) << accent;
    }
    ASSERT_TRUE(extension_screenshots().take(driver, *w, "extension-en-not-set-up.png"));

    // Chromium's button opens the guide in Chromium itself.
    ASSERT_TRUE(driver.press(*w, *how));
    const auto args = wait_for_record(chromium_record);
    ASSERT_TRUE(args.has_value()) << "Chromium was not started";
    EXPECT_EQ(*args, std::vector<std::string>{help::help_page_location("guide-catch-browser-downloads.md", "en")});

    // Registered for Chromium, and its extension seen: the mark and the status follow within a second.
    const fs::path host_program = home() / "bin" / "zarodownload-nmhost";
    fixture::write_text_file(host_program, "host");
    const fs::path manifest = config() / "chromium" / "NativeMessagingHosts" / "com.zarodownload.host.json";
    fs::create_directories(manifest.parent_path());
    fixture::write_text_file(manifest, nmhost::manifest_text(nmhost::family_of("Chromium"), host_program));
    ASSERT_TRUE(fixture::shows_text(driver, *w, "Once it is added, this window says so. Chrome may also ask by itself at its next start."));
    fixture::write_text_file(dir_ / "extension-seen", "Google Chrome\t1.2.0\n");
    ASSERT_TRUE(fixture::shows_text(driver, *w, "Connected: downloads from your browser now come here."));
    EXPECT_TRUE(fixture::shows_text(driver, *w, "\u2714 Connected"));
    EXPECT_TRUE(fixture::wait_until([&] { return !driver.find_node(*w, NodeRole::button, "Don't ask again"); }));
    ASSERT_TRUE(extension_screenshots().take(driver, *w, "extension-en-connected.png"));
    // Escape closes it too (Enter would press the focused row's button).
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(fixture::window_gone(driver, kTitle));
    EXPECT_FALSE(ui.on_ui([&] { return app_.slots->extension_setup.has_value(); }));

    // Not connected again: it opens with the focus on Close, so Enter closes it, whatever the
    // accent buttons, and "Don't ask again" is not taken.
    fs::remove(dir_ / "extension-seen");
    open(ui);
    w = driver.wait_for_window(kTitle);
    ASSERT_TRUE(w);
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Close", [](const UiNode& n) { return n.focused; }));
    ASSERT_TRUE(driver.send_key(*w, "Return"));
    ASSERT_TRUE(fixture::window_gone(driver, kTitle));
    EXPECT_FALSE(ui.on_ui([&] { return app_.settings.extension_never_ask; }));
  });
}

// Each script and look, not connected: every text fits, and "Don't ask again" closes the window
// and keeps the choice.
class ExtensionLooks : public ExtensionWindow, public testing::WithParamInterface<fixture::WindowLook> {};

TEST_P(ExtensionLooks, DontAskAgainClosesItAndEveryTextFits) {
  (void)install_browsers();
  run_window([&](fixture::ScriptedFrame& ui) {
    UiDriver driver;
    open(ui);
    const std::string title = ui.tr(kTitle);
    const auto w = driver.wait_for_window(title);
    ASSERT_TRUE(w);
    const auto never = driver.wait_for_node(*w, NodeRole::button, ui.tr("Don't ask again"));
    ASSERT_TRUE(never);
    EXPECT_EQ(fixture::texts_that_do_not_fit(driver, *w), std::vector<std::string>{});
    ASSERT_TRUE(extension_screenshots().take(driver, *w, GetParam().file_name("extension")));
    ASSERT_TRUE(driver.press(*w, *never));
    ASSERT_TRUE(fixture::window_gone(driver, title));
    EXPECT_TRUE(ui.on_ui([&] { return app_.settings.extension_never_ask && app_.dirty; }));
  }, GetParam());
}

// And zoomed: the notice box at its top is as wide as the window at any zoom.
std::vector<fixture::WindowLook> extension_looks() {
  std::vector<fixture::WindowLook> out = fixture::looks({"en", "ar", "ja"});
  out.push_back({.language = "en", .dark = false, .zoom = 1.5f});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Looks, ExtensionLooks, testing::ValuesIn(extension_looks()), fixture::look_name);

}  // namespace
