// The feeds window in a small host with sample translations: both pages over a store of two feeds
// and a rule, in English, Arabic and Japanese, light and dark, with screenshots; Escape closes it
// and empties the App's slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/feeds/feed_side.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "windows/feeds/feeds_window.h"

namespace feeds_window_test {

using namespace fixture::ui_names;

// Each line has three tab-separated columns. Plain entries leave the first empty, then give the
// English text and its translation, while the language's own name is stored under "@id". The
// English column has to equal the string passed to tr letter for letter. The last entry is split
// over two literals that the compiler joins, and its {example} placeholder must survive
// translation because the Arabic check looks for the filled-in example.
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
    "\tNone ticked: every feed.\tلا شيء محدد: كل الخلاصات.\n"
    "\tWords: all of them; | between alternatives; * and ?. Episodes: {example}. Each episode once.\t"
    "الكلمات: كلها؛ | بين البدائل؛ * و?. الحلقات: {example}. كل حلقة مرة واحدة.\n";
// Same layout as the Arabic table, but without an entry for the long help sentence. The test's
// checks on that sentence run for English and Arabic.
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

// Installed when the tests start (fixture::SampleLanguages).
const fixture::SampleLanguages kSamples({{"ar", kArabic}, {"ja", kJapanese}});

// Two feeds in different states: feed 1 was fetched and has articles, while feed 2 has an error,
// no title and no articles. The rule names feed 1 alone, which is what the check box assertion in
// the test relies on.
rss::Store sample_store() {
  rss::Store store;
  // The second article has a page but no torrent link, so the list holds both kinds of entry.
  store.feeds.push_back({.id = 1, .url = "https://night.example/rss", .title = "Night shows",
                         .articles = {{.id = "a", .title = "Show S01E01", .torrent = "https://night.example/1.torrent",
                                       .date = "Fri, 18 Dec 2026", .size = 734003200},
                                      {.id = "b", .title = "Notes", .page = "https://night.example/notes"}},
                         .fetched = 1797600000, .fetched_ok = 1797600000});
  store.feeds.push_back({.id = 2, .url = "https://day.example/atom", .fetched = 1797600000, .error = "HTTP 404"});
  store.rules.push_back({.id = 3, .name = "The show", .enabled = true, .must = "show", .feeds = {1}});
  // Feeds and rules draw on one run of ids here: 1 and 2 are feeds and 3 is the rule, so the next
  // free id is 4. Adding a sample entry means raising this too.
  store.next_id = 4;
  return store;
}

class FeedsWindow : public zdtest::XWindowTest<>, public testing::WithParamInterface<fixture::WindowLook> {
 protected:
  FeedsWindow() : XWindowTest("feeds-window", true) {}
};

// Both pages over the sample store in each look; Escape closes the window and empties the slot.
TEST_P(FeedsWindow, BothPages) {
  const fixture::WindowLook& look = GetParam();
  app::App app;
  // The first lambda runs the window and the second is the script that drives it. The script
  // touches the App through ui.on_ui, and finds everything else through the driver's view of the
  // window's nodes.
  const auto ran = fixture::run_scripted_window([&] { feedsdlg::run_feeds_window(app); }, [&](fixture::ScriptedFrame& ui) {
    UiDriver driver;
    ui.on_ui([&] {
      // The order matters: the feed side must exist before its store is filled, and the window
      // state is built from that filled store.
      app.feeds = std::make_shared<app::FeedSide>();
      app.feeds->store = sample_store();
      app.slots->feeds_window = app::new_feeds_window_state(app.feeds->store, false);
    });
    const std::string title = ui.tr("RSS feeds");
    // The steps below look nodes up by their translated names. If a sample table were not in use,
    // tr would give back the English text and those lookups could still succeed, so the title is
    // compared first.
    if (look.language != "en") {
      EXPECT_NE(title, "RSS feeds");
    }
    const auto w = driver.wait_for_window(title);
    // A failed ASSERT returns from this lambda, not from the test body, so the steps after it are
    // skipped while the check on `ran` still happens.
    ASSERT_TRUE(w);
    // Article titles are data and are not translated, so the literal fits each language. Waiting
    // for it keeps the screenshot from being taken before the list is drawn.
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, "Show S01E01"));
    ASSERT_TRUE(fixture::Screenshots(ZD_FEEDS_ARTEFACTS).take(driver, *w, look.file_name("host-feeds")));
    ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::tab, ui.tr("Download rules")));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, ui.tr("New rule")));
    // The box must be ticked as well as present: the sample rule lists feed 1, "Night shows". A
    // node without a checked state counts as unticked.
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, "Night shows",
                                     [](const UiNode& n) { return n.checked.value_or(false); }));
    ASSERT_TRUE(fixture::Screenshots(ZD_FEEDS_ARTEFACTS).take(driver, *w, look.file_name("host-rules")));
    if (look.language == "en") {
      // The help line under the episodes box is wrapped, not cut to one line.
      const auto help = driver.wait_for_node(
          *w, NodeRole::text,
          "Words: all of them; | between alternatives; * and ?. Episodes: 1x2;1x5-8;2x1-. Each episode once.");
      ASSERT_TRUE(help);
      // Two lines of 14 make 28, so a help text left on a single line of that height fails.
      EXPECT_GE(help->rect.height, 2 * 14.0F) << "one line";
    }
    if (look.language == "ar") {
      // The filter's example reads as typed inside the right-to-left sentence: its closing dash
      // stays at its end, not before its first item.
      std::optional<UiNode> help;
      // Searched by its first word, because the filled-in sentence also holds invisible direction
      // marks that an exact match would have to spell out.
      for (const UiNode& n : driver.nodes(*w))
        if (n.role == NodeRole::text && n.name.starts_with("الكلمات")) help = n;
      ASSERT_TRUE(help);
      // U+2069 ends a directional isolate. Finding it straight after the closing dash shows that
      // the dash lies inside the isolate with the rest of the example.
      EXPECT_NE(help->name.find("1x2;1x5-8;2x1-\u2069"), std::string::npos) << help->name;
    }
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    // Closing takes effect in a later frame, so the slot is polled on the UI side for up to 20
    // seconds.
    ASSERT_TRUE(fixture::wait_until([&] { return !ui.on_ui([&] { return app.slots->feeds_window.has_value(); }); }, 20s));
  }, look, {.position = {100, 80}});
  ASSERT_TRUE(ran) << ran.error();
}

// Makes one test for each look of the three languages, named by look_name. A language added here
// also needs a table in kSamples, or the title check fails.
INSTANTIATE_TEST_SUITE_P(Looks, FeedsWindow, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})), fixture::look_name);

}  // namespace feeds_window_test
