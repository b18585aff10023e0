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
#include "texts/ui_language.h"
#include "i18n/catalogue.h"
#include "testing/ui_driver.h"
#include "ui/renderer/start_loop.h"
#include "ui/tests/x_window_test.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "windows/main/main_frame.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fixture::UiDriver;
using fixture::UiNode;
using fixture::UiWindow;
using widgets::NodeRole;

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

const bool kCatalogueInstalled = [] {
  std::vector<intl::CatalogueSource> sources{{"ar", {}, kArabic}, {"ja", {}, kJapanese}};
  return i18n::install_catalogue(intl::Catalogue::build(std::move(sources), {"ar", "ja"}).catalogue);
}();

void use_language(const std::string& code) {
  ASSERT_TRUE(kCatalogueInstalled);
  i18n::set_language(code == "en" ? intl::kEnglish : i18n::catalogue().find_language(code).index);
}

bool wait_for(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The main window around an App of the test's own; a script runs on a thread from the third frame
// and reaches the App through on_ui.
class MainHost : public window::AppFrame {
 public:
  using Script = std::function<void(MainHost&)>;
  MainHost(const window::CreationContext& context, std::unique_ptr<app::App> app, Script script)
      : script_(std::move(script)) {
    app_ = app.get();
    frame_ = std::make_unique<mainwin::MainFrame>(std::move(app), context.ui, nullptr);
  }
  ~MainHost() override {
    if (thread_.joinable()) thread_.join();
  }
  void before_frame() override { frame_->before_frame(); }
  bool close_requested() override { return true; }
  void logic_step() override {}
  bool tick() override { return true; }
  void ui_update() override {
    window::repaint_after(20ms);
    tasks_.run_pending();
    frame_->ui_update();
    ++frames_;
    if (frames_ == 3) thread_ = std::thread([this] {
      script_(*this);
      done_ = true;
      window::wake_ui();
    });
    if (done_) window::request_close();
  }
  template <class F>
  auto on_ui(F fn) -> decltype(fn()) {
    return tasks_.call(fn);
  }

 private:
  Script script_;
  app::App* app_ = nullptr;
  std::unique_ptr<mainwin::MainFrame> frame_;
  std::mutex mutex_;
  fixture::UiTasks tasks_;
  std::thread thread_;
  std::atomic<bool> done_{false};
  int frames_ = 0;
};

// File names in each script, in list order, and what typing finds.
struct Script {
  const char* language;
  std::vector<std::string> names;  // list order
  std::string typed;                // typed: selects `found`
  std::string found;
};

const std::vector<Script> kScripts = {
    {"en", {"delta.iso", "alpha.zip", "charlie.pdf", "bravo.mp3"}, "ch", "charlie.pdf"},
    {"ar", {"د.iso", "أ.zip", "ج.pdf", "ب.mp3"}, "ج", "ج.pdf"},
    {"ja", {"データ.iso", "アルファ.zip", "チャーリー.pdf", "ブラボー.mp3"}, "チャ", "チャーリー.pdf"},
};

class ListLanguages : public zdtest::XWindowTest<> {
 protected:
  ListLanguages() : XWindowTest("list-languages", false) {}
  void TearDown() override {
    use_language("en");
    (void)theme::exchange_dark_mode(false);
    XWindowTest::TearDown();
  }

  void run(const Script& script, bool dark, std::size_t copies, const MainHost::Script& body) {
    use_language(script.language);
    (void)theme::exchange_dark_mode(dark);
    window::MainWindowInputs in;
    in.version = "0.5.2";
    window::WindowOptions options = window::main_window_options(in);
    options.position = window::Point{0, 0};
    options.inner_size = window::Size{1000, 460};
    const auto ran = renderer::run_with_fallback(
        {{renderer::kOpenGl, renderer::kAnyAdapter}, false, false, renderer::RendererReason::testing_override}, options,
        window::ShellSwitches{},
        [&](const window::CreationContext& context, const std::string&, renderer::RendererCode)
            -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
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
              entry.item.size = 1'000'000 * (i + 1);
              entry.item.downloaded = i % 2 == 0 ? 250'000 * (i + 1) : *entry.item.size;
              entry.item.status = i % 2 == 0 ? store::DownloadStatus::stopped : store::DownloadStatus::complete;
              if (i == 2) entry.item.status = store::DownloadStatus::error;
              entry.item.description = i == 2 ? "" : "mirror";
              entry.item.added = fmt::format("Dec {} 10:00:00 2026", 10 + i);
              entry.item.last_try = entry.item.added;
              app->items.push_back(std::move(entry));
            }
          }
          return std::make_unique<MainHost>(context, std::move(app), body);
        });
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
TEST_F(ListLanguages, SortKeysAndTypeToFindInEachScript) {
  for (const Script& script : kScripts) {
    SCOPED_TRACE(script.language);
    run(script, false, 1, [&](MainHost&) {
      UiDriver driver;
      const auto w = driver.wait_for_window(kMainWindowTitle);
      ASSERT_TRUE(w);
      ASSERT_TRUE(wait_for([&] { return names(driver, *w) == script.names; }));
      // The columns' places: the first of the order (Source) at the start edge.
      const auto source = by_id(driver, *w, "column-9"), name = by_id(driver, *w, "column-0");
      ASSERT_TRUE(source && name);
      const bool rtl = std::string(script.language) == "ar";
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
}

// A list longer than the window, in each language, light and dark, with a sort and a selection.
TEST_F(ListLanguages, ScreenshotsOfAFullList) {
  const fs::path artefacts = fs::path(ZD_LIST_ARTEFACTS);
  fs::create_directories(artefacts);
  for (const Script& script : kScripts) {
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(fmt::format("{} {}", script.language, dark ? "dark" : "classic"));
      run(script, dark, 8, [&](MainHost&) {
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
        // The nodes are recorded before their frame reaches the screen: a key's frames put it there.
        EXPECT_TRUE(driver.send_key(*w, "Escape"));
        EXPECT_TRUE(driver.screenshot(*w, artefacts / fmt::format("list-full-{}-{}.png", script.language,
                                                                  dark ? "dark" : "classic")));
      });
    }
  }
}

}  // namespace
