// The feeds window in a small host with sample translations: both pages over a store of two feeds
// and a rule, in English, Arabic and Japanese, light and dark, with screenshots; Escape closes it
// and empties the App's slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "app/feeds/feed_side.h"
#include "testing/app_host.h"
#include "testing/ui_driver.h"
#include "ui/tests/x_window_test.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "windows/feeds/feeds_window.h"

namespace feeds_window_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fixture::AppHost;
using fixture::UiDriver;
using fixture::UiNode;
using fixture::UiWindow;
using widgets::NodeRole;

constexpr std::string_view kArabic =
    "@id\tlanguage.name\tالعربية\n"
    "\tRSS feeds\tخلاصات RSS\n"
    "\tFeeds\tالخلاصات\n"
    "\tDownload rules\tقواعد التنزيل\n"
    "\tFeed address:\tعنوان الخلاصة:\n"
    "\tAdd feed\tإضافة خلاصة\n"
    "\tRefresh\tتحديث\n"
    "\tRemove\tإزالة\n"
    "\tDownload...\tتنزيل...\n"
    "\tCheck feeds every\tفحص الخلاصات كل\n"
    "\tminutes\tدقيقة\n"
    "\tClose\tإغلاق\n"
    "\tNew rule\tقاعدة جديدة\n"
    "\tDelete\tحذف\n"
    "\tUse this rule\tاستخدام هذه القاعدة\n"
    "\tName:\tالاسم:\n"
    "\tMust contain:\tيجب أن يحتوي:\n"
    "\tMust not contain:\tيجب ألا يحتوي:\n"
    "\tRegular expressions\tتعابير نمطية\n"
    "\tEpisodes:\tالحلقات:\n"
    "\tSave to:\tالحفظ في:\n"
    "\tFeeds:\tالخلاصات:\n"
    "\tAdd them without starting them\tإضافتها دون بدئها\n"
    "\tNone ticked: every feed.\tلا شيء محدد: كل الخلاصات.\n";
constexpr std::string_view kJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tRSS feeds\tRSS フィード\n"
    "\tFeeds\tフィード\n"
    "\tDownload rules\tダウンロードルール\n"
    "\tFeed address:\tフィードのアドレス:\n"
    "\tAdd feed\tフィードを追加\n"
    "\tRefresh\t更新\n"
    "\tRemove\t削除\n"
    "\tDownload...\tダウンロード...\n"
    "\tCheck feeds every\tフィードの確認間隔\n"
    "\tminutes\t分\n"
    "\tClose\t閉じる\n"
    "\tNew rule\t新しいルール\n"
    "\tDelete\t削除\n"
    "\tUse this rule\tこのルールを使う\n"
    "\tName:\t名前:\n"
    "\tMust contain:\t含む語:\n"
    "\tMust not contain:\t含まない語:\n"
    "\tRegular expressions\t正規表現\n"
    "\tEpisodes:\tエピソード:\n"
    "\tSave to:\t保存先:\n"
    "\tFeeds:\tフィード:\n"
    "\tAdd them without starting them\t開始せずに追加\n"
    "\tNone ticked: every feed.\t未選択: すべてのフィード\n";

void use_language(const char* code) {
  static const bool installed = [] {
    std::vector<intl::CatalogueSource> sources{{"ar", {}, kArabic}, {"ja", {}, kJapanese}};
    auto built = intl::Catalogue::build(std::move(sources), {"ar", "ja"});
    for (const std::string& w : built.warnings) ADD_FAILURE() << w;
    return i18n::install_catalogue(std::move(built.catalogue));
  }();
  (void)installed;
  i18n::set_language(i18n::catalogue().find_language(code).index);
}

rss::Store sample_store() {
  rss::Store store;
  store.feeds.push_back({.id = 1, .url = "https://night.example/rss", .title = "Night shows",
                         .articles = {{.id = "a", .title = "Show S01E01", .torrent = "https://night.example/1.torrent",
                                       .date = "Fri, 18 Dec 2026", .size = 734003200},
                                      {.id = "b", .title = "Notes", .page = "https://night.example/notes"}},
                         .fetched = 1797600000, .fetched_ok = 1797600000});
  store.feeds.push_back({.id = 2, .url = "https://day.example/atom", .fetched = 1797600000, .error = "HTTP 404"});
  store.rules.push_back({.id = 3, .name = "The show", .enabled = true, .must = "show", .feeds = {1}});
  store.next_id = 4;
  return store;
}

class FeedsWindow : public zdtest::XWindowTest<> {
 protected:
  FeedsWindow() : XWindowTest("feeds-window", true) {}
  void SetUp() override {
    XWindowTest::SetUp();
    use_language("en");  // the sample catalogue goes in before the host starts
  }
  void TearDown() override {
    use_language("en");
    XWindowTest::TearDown();
  }
};

TEST_F(FeedsWindow, BothPagesInThreeLanguages) {
  fs::create_directories(ZD_FEEDS_ARTEFACTS);
  const bool dark_before = theme::exchange_dark_mode(false);
  fixture::run_app_host([](app::App& a) { feedsdlg::run_feeds_window(a); }, [&](AppHost& host) {
    UiDriver driver;
    for (const char* language : {"en", "ar", "ja"}) {
      for (const bool dark : {false, true}) {
        SCOPED_TRACE(fmt::format("{} {}", language, dark ? "dark" : "light"));
        host.on_ui([&] {
          use_language(language);
          theme::exchange_dark_mode(dark);
          window::for_each_open_window([](ImGuiContext* ui, SDL_Window*) {
            theme::apply_visuals(ui);
            theme::sync_ctx_style(ui);
          });
          host.app.feeds = std::make_shared<app::FeedSide>();
          host.app.feeds->store = sample_store();
          host.app.feeds_window = app::new_feeds_window_state(host.app.feeds->store, false);
        });
        const std::string title = host.tr("RSS feeds");
        if (std::string_view(language) != "en") EXPECT_NE(title, "RSS feeds");
        const auto w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, "Show S01E01"));
        const auto shot = [&](const std::string& name) {
          std::uint64_t seen = 0;
          for (const UiWindow& o : driver.windows())
            if (o.title == title) seen = o.frames;
          fixture::wait_until([&] {
            return std::ranges::any_of(driver.windows(), [&](const UiWindow& o) { return o.title == title && o.frames >= seen + 3; });
          }, 20s);
          return driver.screenshot(*w, fs::path(ZD_FEEDS_ARTEFACTS) /
                                           fmt::format("{}-{}-{}.png", name, language, dark ? "dark" : "light"));
        };
        ASSERT_TRUE(shot("host-feeds"));
        const auto tab = driver.wait_for_node(*w, NodeRole::tab, host.tr("Download rules"));
        ASSERT_TRUE(tab);
        ASSERT_TRUE(driver.press(*w, *tab));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, host.tr("New rule")));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, "Night shows",
                                         [](const UiNode& n) { return n.checked.value_or(false); }));
        ASSERT_TRUE(shot("host-rules"));
        if (std::string_view(language) == "en") {
          // The help line under the episodes box is wrapped, not cut to one line.
          const auto help = driver.wait_for_node(
              *w, NodeRole::text,
              "Words: all of them; | between alternatives; * and ?. Episodes: 1x2;1x5-8;2x1-. Each episode once.");
          ASSERT_TRUE(help);
          EXPECT_GE(help->rect.height, 2 * 14.0F) << "one line";
        }
        ASSERT_TRUE(driver.send_key(*w, "Escape"));
        ASSERT_TRUE(fixture::wait_until([&] { return !host.on_ui([&] { return host.app.feeds_window.has_value(); }); }, 20s));
      }
    }
    host.on_ui([] { theme::exchange_dark_mode(false); });
  });
  theme::exchange_dark_mode(dark_before);
}

}  // namespace feeds_window_test
