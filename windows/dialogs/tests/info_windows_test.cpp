// The about box and the keyboard shortcuts window on a private X server: the App's flags open
// them through the main window's dialog pass, the test driver reads their texts and links from the
// node table in English, Arabic and Japanese, takes screenshots, and closes them by OK, Enter and
// Escape, which clears the App's flag.
#include <gtest/gtest.h>

#include "texts/language_digits.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testing/window_test.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "texts/ui_language.h"
#include "testing/ui_driver.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "testing/scripted_window_test.h"
#include "ui/widgets/dialog_state.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "windows/dialogs/about_box.h"
#include "windows/dialogs/shortcuts_window.h"

namespace {

using namespace fixture::ui_names;

// Sample translations in each script (no translation ships with the program yet); key names are
// translated in their own context.
constexpr std::string_view kInfoArabic =
    "@id\tlanguage.name\tالعربية\n"
    "\tOK\tموافق\n"
    "\tKeyboard shortcuts\tاختصارات لوحة المفاتيح\n"
    "\tAdd a download (Add URL)\tإضافة تنزيل (إضافة عنوان)\n"
    "\tFind a download\tالبحث عن تنزيل\n"
    "\tSelect all downloads\tتحديد كل التنزيلات\n"
    "\tClose a menu or dialog\tإغلاق قائمة أو مربع حوار\n"
    "key\tEsc\tالهروب\n"
    "key\tDelete\tحذف\n"
    "\tAbout Zaro Download\tحول زارو للتنزيل\n"
    "\tZaro Download\tزارو للتنزيل\n"
    "\tVersion {version} ({commit})\tالإصدار {version} ({commit})\n"
    "\tA download manager built to be fast. Videos are found by yt-dlp; torrents run on libtorrent.\t"
    "مدير تنزيلات صُنع ليكون سريعًا. يعثر yt-dlp على مقاطع الفيديو، وتعمل السيول على libtorrent.\n"
    "\tHome page\tالصفحة الرئيسية\n"
    "\tSource code\tالشفرة المصدرية\n"
    "\tLicenses and credits\tالتراخيص والشكر\n"
    "\tSupport Zaro on GitHub Sponsors\tادعم زارو على GitHub Sponsors\n";
constexpr std::string_view kInfoJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tOK\tOK\n"
    "\tKeyboard shortcuts\tキーボードショートカット\n"
    "\tAdd a download (Add URL)\tダウンロードを追加（URL を追加）\n"
    "\tFind a download\tダウンロードを検索\n"
    "\tSelect all downloads\tすべてのダウンロードを選択\n"
    "\tClose a menu or dialog\tメニューやダイアログを閉じる\n"
    "key\tDelete\t削除\n"
    "\tAbout Zaro Download\tZaro Download について\n"
    "\tVersion {version} ({commit})\tバージョン {version}（{commit}）\n"
    "\tA download manager built to be fast. Videos are found by yt-dlp; torrents run on libtorrent.\t"
    "速さを目指したダウンロードマネージャー。動画は yt-dlp が見つけ、トレントは libtorrent で動きます。\n"
    "\tHome page\tホームページ\n"
    "\tSource code\tソースコード\n"
    "\tLicenses and credits\tライセンスとクレジット\n"
    "\tSupport Zaro on GitHub Sponsors\tGitHub Sponsors で Zaro を支援\n";

// Link captions too long to share a row.
constexpr std::string_view kLongLinks =
    "@id\tlanguage.name\tSuomi\n"
    "\tHome page\tOhjelman kotisivu ja käyttöohjeet\n"
    "\tSource code\tOhjelman lähdekoodi kehityspalvelussa\n"
    "\tLicenses and credits\tKäyttöluvat, tekijät ja kiitokset kaikille\n"
    "\tA download manager built to be fast. Videos are found by yt-dlp; torrents run on libtorrent.\t"
    "Latausten hallintaohjelma, joka on rakennettu nopeaksi ja kevyeksi kaikissa tilanteissa. Videot "
    "löytää yt-dlp, ja torrentit toimivat libtorrent-kirjaston varassa, joka on tuttu monesta muusta "
    "ohjelmasta.\n";

// Installed when the tests start (fixture::SampleLanguages).
const fixture::SampleLanguages kInfoSamples({{"ar", kInfoArabic}, {"ja", kInfoJapanese}, {"fi", kLongLinks}});
using fixture::use_language;

using fixture::wait_until;

// The main window over an App whose flags the script sets; each frame runs these windows as the
// main window's dialog pass does.
class InfoWindows : public fixture::ScriptedWindowTest<app::App> {
 protected:
  using InfoHost = Host;
  InfoWindows() : ScriptedWindowTest("dialogs-info-windows") {}
  void SetUp() override {
    ScriptedWindowTest::SetUp();
    dialogs::set_grown_height("about", 0);
  }
  void run(const Script& script) {
    run_scripted(
        [](app::App& app) {
          dialogs::run_about_window(app);
          dialogs::run_shortcuts_window(app);
        },
        script, std::nullopt, window::Point{100, 80});
  }
  static std::filesystem::path artefact(const std::string& name) {
    const std::filesystem::path dir = ZD_DIALOG_ARTEFACTS;
    std::filesystem::create_directories(dir);
    return dir / name;
  }
  static std::vector<std::string> texts(UiDriver& driver, const UiWindow& w, NodeRole role) {
    std::vector<std::string> out;
    for (const UiNode& n : driver.nodes(w))
      if (n.role == role) out.push_back(n.name);
    return out;
  }
  static bool has(const std::vector<std::string>& list, const std::string& text) {
    return std::ranges::find(list, text) != list.end();
  }
  // A screenshot a frame or two after the one the driver's nodes came from, so that what it drew
  // has reached the screen.
  static bool shot(UiDriver& driver, const UiWindow& w, const std::string& name) {
    static fixture::Screenshots shots(ZD_DIALOG_ARTEFACTS);
    return shots.take(driver, w, name);
  }
  static bool gone(UiDriver& driver, std::string_view title) { return fixture::window_gone(driver, title); }
};

const char* const kLanguages[] = {"en", "ar", "ja"};

TEST_F(InfoWindows, ShortcutsListTheirRowsAndCloseByOkEnterOrEscape) {
  run([&](InfoHost& host) {
    UiDriver driver;
    const char* const closers[] = {"OK", "Return", "Escape"};
    for (std::size_t i = 0; i < std::size(kLanguages); ++i) {
      const char* language = kLanguages[i];
      SCOPED_TRACE(language);
      host.on_ui([&] {
        use_language(language);
        host.app.slots->shortcuts_window = true;
      });
      const std::string title = host.tr("Keyboard shortcuts");
      const auto w = driver.wait_for_window(title);
      ASSERT_TRUE(w);
      const auto ok = driver.wait_for_node(*w, NodeRole::button, host.tr("OK"));
      ASSERT_TRUE(ok);
      EXPECT_TRUE(ok->is_default);
      const auto shown = texts(driver, *w, NodeRole::text);
      for (const auto& [keys, what] : dialogs::kShortcutRows) {
        const std::string key_text = host.on_ui([keys] { return std::string(launch::tr_key_name(keys)); });
        EXPECT_TRUE(has(shown, key_text)) << key_text;
        EXPECT_TRUE(has(shown, host.tr(what))) << what;
      }
      if (std::string_view(language) != "en") {
        EXPECT_TRUE(has(shown, host.tr("Select all downloads")));
        EXPECT_NE(host.tr("Select all downloads"), "Select all downloads") << "the sample translation is in use";
      }
      // The keys column stands at the start of the reading direction, OK at its end.
      const auto keys_node = driver.find_node(*w, NodeRole::text, host.on_ui([] { return std::string(launch::tr_key_name("Ctrl+N")); }));
      const auto what_node = driver.find_node(*w, NodeRole::text, host.tr("Add a download (Add URL)"));
      ASSERT_TRUE(keys_node && what_node);
      EXPECT_EQ(keys_node->rect.x > what_node->rect.x, std::string_view(language) == "ar");
      EXPECT_EQ(ok->rect.x < what_node->rect.x, std::string_view(language) == "ar");
      ASSERT_TRUE(shot(driver, *w, fmt::format("shortcuts-{}.png", language)));

      if (std::string_view(closers[i]) == "OK") {
        ASSERT_TRUE(driver.press(*w, *ok));
      } else {
        ASSERT_TRUE(driver.send_key(*w, closers[i]));
      }
      ASSERT_TRUE(gone(driver, title)) << closers[i];
      EXPECT_FALSE(host.on_ui([&] { return host.app.slots->shortcuts_window; }));
    }
  });
}

TEST_F(InfoWindows, AboutShowsNameVersionTextAndLinksAndCloses) {
  run([&](InfoHost& host) {
    UiDriver driver;
    for (const char* language : kLanguages) {
      SCOPED_TRACE(language);
      host.on_ui([&] {
        use_language(language);
        host.app.slots->about_window = true;
      });
      const std::string title = host.tr("About Zaro Download");
      const auto w = driver.wait_for_window(title);
      ASSERT_TRUE(w);
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, host.tr("OK")));
      const auto shown = texts(driver, *w, NodeRole::text);
      EXPECT_TRUE(has(shown, host.tr("Zaro Download")));
      const std::string version = host.on_ui([] { return dialogs::about_version_line(); });
      // The version in the language's digits.
      const std::string number = host.on_ui([] { return i18n::in_language_digits("0.5.2"); });
      EXPECT_TRUE(version.find(number) != std::string::npos) << version;
      if (std::string_view(language) == "ar") EXPECT_EQ(version.find("0.5.2"), std::string::npos) << version;
      EXPECT_TRUE(has(shown, version)) << version;
      EXPECT_TRUE(has(shown, host.tr("A download manager built to be fast. Videos are found by yt-dlp; torrents run on "
                                     "libtorrent.")));
      const auto links = texts(driver, *w, NodeRole::link);
      for (const char* caption : {"Home page", "Source code", "Licenses and credits", "Support Zaro on GitHub Sponsors"})
        EXPECT_TRUE(has(links, host.tr(caption))) << caption;
      // The English texts fit the base height: nothing grows.
      if (std::string_view(language) == "en") {
        EXPECT_EQ(host.on_ui([] { return dialogs::grown_height("about").value_or(-1); }), 0);
      }
      ASSERT_TRUE(shot(driver, *w, fmt::format("about-{}.png", language)));
      ASSERT_TRUE(driver.send_key(*w, std::string_view(language) == "ja" ? "Return" : "Escape"));
      ASSERT_TRUE(gone(driver, title));
      EXPECT_FALSE(host.on_ui([&] { return host.app.slots->about_window; }));
    }
  });
}

// Long link captions take rows of their own; with a long description the box grows by what they need beyond its height,
// one frame later, and OK moves down with it.
TEST_F(InfoWindows, LongLinkCaptionsTakeRowsOfTheirOwnAndTheBoxGrows) {
  run([&](InfoHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      use_language("fi");
      host.app.slots->about_window = true;
    });
    const std::string title = host.tr("About Zaro Download");
    const auto w = driver.wait_for_window(title);
    ASSERT_TRUE(w);
    ASSERT_TRUE(wait_until([&] { return host.on_ui([] { return dialogs::grown_height("about").value_or(0); }) > 0; }));
    const float grown = host.on_ui([] { return dialogs::grown_height("about").value_or(0); });
    const auto home = driver.wait_for_node(*w, NodeRole::link, host.tr("Home page"));
    const auto source = driver.find_node(*w, NodeRole::link, host.tr("Source code"));
    const auto credits = driver.find_node(*w, NodeRole::link, host.tr("Licenses and credits"));
    const auto support = driver.find_node(*w, NodeRole::link, host.tr("Support Zaro on GitHub Sponsors"));
    ASSERT_TRUE(home && source && credits && support);
    EXPECT_GT(source->rect.y, home->rect.y) << "a row of its own";
    EXPECT_NEAR(source->rect.x, home->rect.x, 1);
    EXPECT_GT(credits->rect.y, source->rect.y);
    EXPECT_GT(support->rect.y, credits->rect.y);
    // The OK button stands at 204 + the grown height in the grown window.
    const auto ok = driver.wait_for_node(*w, NodeRole::button, "OK", [&](const UiNode& n) {
      return n.rect.y > support->rect.y;
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(grown, std::ceil(grown));
    ASSERT_TRUE(shot(driver, *w, "about-long-links.png"));
    ASSERT_TRUE(driver.press(*w, *ok));
    ASSERT_TRUE(gone(driver, title));
  });
}

// Both windows in the light classic look and the high-contrast one, for a reader of the shots.
TEST_F(InfoWindows, ShotsInTheClassicAndHighContrastLooks) {
  const bool dark_before = theme::exchange_dark_mode(false);
  run([&](InfoHost& host) {
    UiDriver driver;
    const struct {
      const char* theme;
      bool dark;
    } looks[] = {{"classic", false}, {"high-contrast", true}};
    for (const auto& look : looks) {
      SCOPED_TRACE(look.theme);
      host.on_ui([&] {
        theme::exchange_dark_mode(look.dark);
        theme::select_theme(look.theme);
        fixture::restyle_windows();
      });
      // One window at a time: the other would cover it on the screen the shot is read from.
      for (const char* title : {"About Zaro Download", "Keyboard shortcuts"}) {
        const bool about = std::string_view(title) == "About Zaro Download";
        host.on_ui([&] { (about ? host.app.slots->about_window : host.app.slots->shortcuts_window) = true; });
        const auto w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, "OK"));
        ASSERT_TRUE(shot(driver, *w, fmt::format("{}-{}-en.png", about ? "about" : "shortcuts", look.theme)));
        ASSERT_TRUE(driver.send_key(*w, "Escape"));
        ASSERT_TRUE(gone(driver, title));
      }
    }
    host.on_ui([] { theme::select_theme("classic"); });
  });
  theme::exchange_dark_mode(dark_before);
}

}  // namespace
