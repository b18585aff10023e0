// The download list drawn in this process in English, Arabic and Japanese (no translation ships
// with the program yet, so the test brings its own headers): the same presses, keys and typed
// names in each, read back from the rows' nodes and the App; in Arabic the columns run from the
// right edge, the first of the order at the right, and the vertical bar sits at the left; and
// screenshots of a full list, light and dark, kept as artefacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "testing/ui_tasks.h"
#include "app/app.h"
#include "texts/program_catalogue.h"
#include "texts/ui_language.h"
#include "i18n/catalogue.h"
#include "testing/ui_driver.h"
#include "ui/renderer/start_loop.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "windows/main/main_frame.h"

namespace {

using namespace fixture::ui_names;

constexpr auto kDeadline = 30s;
constexpr const char* kMainWindowTitle = "Zaro Download 0.5.2";

constexpr std::string_view kArabic =
    "@id\tlanguage.name\tالعربية\n"
    "column\tFile Name\tاسم الملف\n"
    "column\tQ\tق\n"
    "column\tSize\tالحجم\n"
    "column\tStatus\tالحالة\n"
    "column\tTime left\tالوقت المتبقي\n"
    "column\tTransfer rate\tمعدل النقل\n"
    "column\tLast Try Date\tآخر محاولة\n"
    "column\tDescription\tالوصف\n"
    "column\tAdded\tأضيف\n"
    "column\tSource\tالمصدر\n"
    "column\tPeers\tالأقران\n"
    "column\tShare ratio\tنسبة المشاركة\n"
    "\tWeb\tويب\n"
    "\tDownloads\tالتنزيلات\n";
constexpr std::string_view kJapanese =
    "@id\tlanguage.name\t日本語\n"
    "column\tFile Name\tファイル名\n"
    "column\tQ\tキ\n"
    "column\tSize\tサイズ\n"
    "column\tStatus\t状態\n"
    "column\tTime left\t残り時間\n"
    "column\tTransfer rate\t転送速度\n"
    "column\tLast Try Date\t最終試行日\n"
    "column\tDescription\t説明\n"
    "column\tAdded\t追加日\n"
    "column\tSource\tソース\n"
    "column\tPeers\tピア\n"
    "column\tShare ratio\t共有比\n"
    "\tWeb\tウェブ\n"
    "\tDownloads\tダウンロード\n";

// Installed when the tests start (fixture::SampleLanguages).
const fixture::SampleLanguages kSamples({{"ar", kArabic, true}, {"ja", kJapanese, true}});

bool wait_for(const std::function<bool()>& done) { return fixture::wait_until(done, kDeadline); }

// File names in each script, in list order, and what typing finds.
struct Script {
  std::string language;
  std::vector<std::string> names;  // list order
  std::string typed;                // typed: selects `found`
  std::string found;
  std::string complete;             // a finished download's status, as the program ships it
};

const std::vector<Script> kScripts = {
    {"en", {"delta.iso", "alpha.zip", "charlie.pdf", "bravo.mp3"}, "ch", "charlie.pdf", "Complete"},
    {"ar", {"د.iso", "أ.zip", "ج.pdf", "ب.mp3"}, "ج", "ج.pdf", "مكتمل"},
    {"ja", {"データ.iso", "アルファ.zip", "チャーリー.pdf", "ブラボー.mp3"}, "チャ", "チャーリー.pdf", "完了"},
};

class ListLanguages : public zdtest::XWindowTest<> {
 protected:
  ListLanguages() : XWindowTest("list-languages", false) {}
  void SetUp() override {
    // The main frame's desktop settings would reach dconf over a session bus that GIO starts with
    // the X server and that ends with it after the test: GIO then ends the process with SIGTERM.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    XWindowTest::SetUp();
  }

  // The main window of an App with `copies` times the script's downloads, in its language and
  // theme, run until `body` returns.
  // With `torrents`, every download is a torrent's; `sizes`, when given, are the downloads' sizes.
  void run(const Script& script, bool dark, std::size_t copies, const fixture::ScriptedFrame::Script& body,
           bool torrents = false, const std::vector<std::uint64_t>& sizes = {}) {
    const fixture::WindowLook look{script.language, dark};
    const auto ran = fixture::run_window(
        [&](const window::CreationContext& context) {
          auto app = std::make_unique<app::App>();
          app->settings.language = script.language;
          app->settings.always_dark = dark;
          app->queues = {store::Queue{.name = "Main download queue", .items = {2}},
                         store::Queue{.name = "Synchronization queue", .sync = true}};
          app->queue_running.assign(2, false);
          std::uint64_t id = 1;
          for (std::size_t copy = 0; copy < copies; ++copy) {
            for (std::size_t i = 0; i < script.names.size(); ++i) {
              app::ListEntry entry;
              entry.item.id = id++;
              entry.item.file_name = copy == 0 ? script.names[i] : fmt::format("{} {}", copy, script.names[i]);
              entry.item.size = i < sizes.size() ? sizes[i] : 1'000'000 * (i + 1);
              entry.item.downloaded = i % 2 == 0 ? 250'000 * (i + 1) : *entry.item.size;
              entry.item.status = i % 2 == 0 ? store::DownloadStatus::stopped : store::DownloadStatus::complete;
              if (i == 2) entry.item.status = store::DownloadStatus::error;
              entry.item.description = i == 2 ? "" : "mirror";
              entry.item.added = fmt::format("Dec {} 10:00:00 2026", 10 + i);
              entry.item.last_try = entry.item.added;
              if (torrents) entry.item.torrent = store::TorrentSpec{.hash = std::string(40, 'a')};
              app->items.push_back(std::move(entry));
            }
          }
          return std::make_unique<fixture::ScriptedFrame>(
              std::make_unique<mainwin::MainFrame>(std::move(app), context.ui, nullptr), body);
        },
        look, {.position = {0, 0}, .inner_size = window::Size{1000, 460}});
    ASSERT_TRUE(ran) << ran.error();
  }

  static std::vector<UiNode> rows(UiDriver& driver, const UiWindow& w) {
    std::vector<UiNode> out;
    for (const UiNode& n : driver.nodes(w))
      if (n.role == NodeRole::list_option && n.author_id.starts_with("download-")) out.push_back(n);
    std::ranges::sort(out, {}, [](const UiNode& n) { return n.position.value_or(0); });
    return out;
  }
  static std::vector<std::string> names(UiDriver& driver, const UiWindow& w) {
    std::vector<std::string> out;
    for (const UiNode& n : rows(driver, w)) out.push_back(n.name);
    return out;
  }
  static std::vector<std::string> selected(UiDriver& driver, const UiWindow& w) {
    std::vector<std::string> out;
    for (const UiNode& n : rows(driver, w))
      if (n.selected.value_or(false)) out.push_back(n.name);
    return out;
  }
  static std::optional<UiNode> by_id(UiDriver& driver, const UiWindow& w, const std::string& id) {
    for (const UiNode& n : driver.nodes(w))
      if (n.author_id == id) return n;
    return std::nullopt;
  }
};

// In each language: a press of the name header sorts by name (the order the script's own rules
// give), Home and Shift+End select the rows, Ctrl+A all of them, typed letters find a row; in
// Arabic the header runs from the right.
class ListScripts : public ListLanguages, public testing::WithParamInterface<Script> {};

TEST_P(ListScripts, SortKeysAndTypeToFind) {
  const Script& script = GetParam();
  run(script, false, 1, [&](fixture::ScriptedFrame&) {
    UiDriver driver;
    const auto w = driver.wait_for_window(kMainWindowTitle);
    ASSERT_TRUE(w);
    ASSERT_TRUE(wait_for([&] { return names(driver, *w) == script.names; }));
    // The columns' places: the first of the order (Source) at the start edge.
    const auto source = by_id(driver, *w, "column-9"), name = by_id(driver, *w, "column-0");
    ASSERT_TRUE(source && name);
    const bool rtl = script.language == "ar";
    EXPECT_EQ(source->name, std::string(i18n::catalogue().translate_in_context(i18n::current_language(), "column", "Source")));
    EXPECT_EQ(rtl, source->rect.x > name->rect.x);
    // The queue column's one-letter head shows whole in its narrow column, in every script.
    const auto queue = by_id(driver, *w, "column-1");
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->text, std::string(i18n::catalogue().translate_in_context(i18n::current_language(), "column", "Q")));
    const auto list = driver.wait_for_node(*w, NodeRole::table, std::string(i18n::tr("Downloads")));
    ASSERT_TRUE(list);
    const auto row0 = rows(driver, *w).front();
    if (rtl) EXPECT_NEAR(row0.rect.x + row0.rect.width, list->rect.x + list->rect.width, 1.5);
    else EXPECT_NEAR(row0.rect.x, list->rect.x, 1.5);
    // A text the samples have no row for reads as the program ships it: the second download's
    // status.
    const auto status = wait_for([&] {
      const std::vector<UiNode> all = driver.nodes(*w);
      const UiNode second = rows(driver, *w)[1];
      return std::ranges::any_of(all, [&](const UiNode& n) {
        return n.parent == second.id && n.author_id == "cell-3" && n.text == script.complete;
      });
    });
    EXPECT_TRUE(status) << "no status cell '" << script.complete << "'";

    // Sorting by name: ascending, then descending.
    ASSERT_TRUE(driver.press(*w, *name));
    std::vector<std::string> up = script.names;
    std::ranges::sort(up);
    EXPECT_TRUE(wait_for([&] { return names(driver, *w) == up; })) << ::testing::PrintToString(names(driver, *w));
    ASSERT_TRUE(driver.press(*w, *by_id(driver, *w, "column-0")));
    std::vector<std::string> down(up.rbegin(), up.rend());
    EXPECT_TRUE(wait_for([&] { return names(driver, *w) == down; }));

    // Keys.
    ASSERT_TRUE(driver.press(*w, rows(driver, *w)[1]));
    EXPECT_TRUE(wait_for([&] { return selected(driver, *w) == std::vector<std::string>{down[1]}; }));
    ASSERT_TRUE(driver.send_key(*w, "Shift+End"));
    EXPECT_TRUE(wait_for([&] { return selected(driver, *w) == std::vector<std::string>(down.begin() + 1, down.end()); }));
    ASSERT_TRUE(driver.send_key(*w, "Home"));
    EXPECT_TRUE(wait_for([&] { return selected(driver, *w) == std::vector<std::string>{down[0]}; }));
    ASSERT_TRUE(driver.send_key(*w, "Ctrl+A"));
    EXPECT_TRUE(wait_for([&] { return selected(driver, *w) == down; }));

    // Type-to-find in the script's letters.
    ASSERT_TRUE(driver.type_text(*w, script.typed));
    EXPECT_TRUE(wait_for([&] { return selected(driver, *w) == std::vector<std::string>{script.found}; }))
        << ::testing::PrintToString(selected(driver, *w));
  });
}

INSTANTIATE_TEST_SUITE_P(Scripts, ListScripts, testing::ValuesIn(kScripts),
                         [](const testing::TestParamInfo<Script>& info) { return std::string(info.param.language); });

// The Source column of a list whose columns were never changed shows a torrent's badge whole in
// the languages whose word for it is longest, with the catalogues the program ships.
class ListSourceBadge : public ListLanguages, public testing::WithParamInterface<std::string> {};

TEST_P(ListSourceBadge, ATorrentsBadgeShowsWhole) {
  const std::string language = GetParam();
  i18n::use_test_catalogue(&i18n::program_catalogue());
  const std::string torrent = fixture::shipped_translation(language, "Torrent");
  ASSERT_NE(torrent, "Torrent");
  const Script script{language, {"a.iso", "b.zip"}, "", "", ""};
  run(script, false, 1, [&](fixture::ScriptedFrame&) {
    UiDriver driver;
    const auto w = driver.wait_for_window(kMainWindowTitle);
    ASSERT_TRUE(w);
    std::optional<UiNode> badge;
    EXPECT_TRUE(wait_for([&] {
      for (const UiNode& n : driver.nodes(*w))
        if (n.author_id == "cell-9" && n.name == torrent) badge = n;
      return badge.has_value();
    })) << "no torrent's Source cell";
    if (badge) EXPECT_EQ(badge->text, torrent) << "the badge shows its word whole";
  }, true);
}

INSTANTIATE_TEST_SUITE_P(Longest, ListSourceBadge, testing::Values("ru", "ja"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// The Size column of a list whose columns were never changed shows the widest sizes whole in
// every language the program ships: four digits of a unit (1,008.38 KB was cut to "1008.38 ..."),
// with the language's group separator.
class ListSizeColumn : public ListLanguages, public testing::WithParamInterface<std::string> {};

TEST_P(ListSizeColumn, TheWidestSizesShowWhole) {
  const std::string language = GetParam();
  i18n::use_test_catalogue(&i18n::program_catalogue());
  // 1,023.99 and 1,008.38 KB, 1,023.99 MB and GB, as the list writes them.
  const std::vector<std::uint64_t> sizes{1'048'566, 1'032'581, 1'073'731'338, 1'099'500'886'508};
  const Script script{language, {"a.iso", "b.zip", "c.pdf", "d.mp3"}, "", "", ""};
  run(script, false, 1, [&](fixture::ScriptedFrame&) {
    UiDriver driver;
    const auto w = driver.wait_for_window(kMainWindowTitle);
    ASSERT_TRUE(w);
    std::vector<UiNode> cells;
    EXPECT_TRUE(wait_for([&] {
      cells.clear();
      for (const UiNode& n : driver.nodes(*w))
        if (n.author_id == "cell-2" && !n.name.empty()) cells.push_back(n);
      return cells.size() == sizes.size();
    })) << cells.size() << " Size cells";
    for (const UiNode& cell : cells) EXPECT_EQ(cell.text, cell.name) << "the size shows whole";
  }, false, sizes);
}

INSTANTIATE_TEST_SUITE_P(Shipped, ListSizeColumn,
                         testing::Values("en", "ar", "de", "es", "fr", "he", "hi", "it", "ja", "ko", "pl", "pt-br", "ru",
                                         "tr", "uk", "zh-hans", "zh-hant"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::ranges::replace(name, '-', '_');
                           return name;
                         });

// A list longer than the window, in each language, light and dark, with a sort and a selection.
class ListLooks : public ListLanguages, public testing::WithParamInterface<fixture::WindowLook> {};

TEST_P(ListLooks, ScreenshotsOfAFullList) {
  const Script& script = *std::ranges::find(kScripts, GetParam().language, &Script::language);
  const bool dark = GetParam().dark;
  run(script, dark, 8, [&](fixture::ScriptedFrame&) {
    UiDriver driver;
    const auto w = driver.wait_for_window(kMainWindowTitle);
    ASSERT_TRUE(w);
    ASSERT_TRUE(wait_for([&] { return rows(driver, *w).size() == 32; }));
    {
      // Every row has its cells, the last (far below the view) as the first; the headers are
      // the list's column headers.
      const std::vector<UiNode> all = driver.nodes(*w);
      const auto list = std::ranges::find_if(all, [](const UiNode& n) { return n.author_id == "download-list"; });
      ASSERT_NE(list, all.end());
      const auto cells_of = [&](const UiNode& row) {
        std::vector<std::string> out;
        for (const UiNode& n : all)
          if (n.parent == row.id && n.role == NodeRole::cell) out.push_back(n.author_id);
        return out;
      };
      const std::vector<UiNode> listed = rows(driver, *w);
      EXPECT_GE(cells_of(listed.front()).size(), 5U);
      EXPECT_EQ(cells_of(listed.back()), cells_of(listed.front())) << "a row out of view";
      std::size_t headers = 0;
      for (const UiNode& n : all) {
        if (!n.author_id.starts_with("column-")) continue;
        ++headers;
        EXPECT_EQ(n.role, NodeRole::column_header) << n.name;
        EXPECT_EQ(n.parent, list->id) << n.name;
      }
      EXPECT_EQ(headers, cells_of(listed.front()).size());
      // Columns never changed by the user are as wide as the language's texts: every cell in view
      // of the first rows shows its text whole (sizes, states, dates, the badge).
      for (std::size_t r = 0; r < 4; ++r) {
        for (const UiNode& n : all) {
          if (n.parent != listed[r].id || n.role != NodeRole::cell || n.rect.width <= 0) continue;
          EXPECT_EQ(n.text, n.name) << n.author_id << " of row " << r << " is cut";
        }
      }
    }
    const auto size = by_id(driver, *w, "column-2");
    ASSERT_TRUE(size);
    ASSERT_TRUE(driver.press(*w, *size));
    ASSERT_TRUE(wait_for([&] {
      const auto s = by_id(driver, *w, "column-2");
      return s && s->value == "ascending";
    }));
    ASSERT_TRUE(driver.press(*w, rows(driver, *w)[2]));
    ASSERT_TRUE(wait_for([&] { return selected(driver, *w).size() == 1; }));
    ASSERT_TRUE(driver.send_key(*w, "Shift+Down"));
    ASSERT_TRUE(wait_for([&] { return selected(driver, *w).size() == 2; })) << ::testing::PrintToString(selected(driver, *w));
    EXPECT_TRUE(driver.send_key(*w, "Escape"));
    EXPECT_TRUE(fixture::Screenshots(ZD_LIST_ARTEFACTS).take(driver, *w, GetParam().file_name("list-full")));
  });
}

INSTANTIATE_TEST_SUITE_P(Looks, ListLooks, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})), fixture::look_name);

}  // namespace
