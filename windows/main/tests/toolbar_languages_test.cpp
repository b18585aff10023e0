// The main window drawn in this process with Arabic and Japanese captions (no translation ships
// with the program yet, so the test brings its own): the toolbar mirrored in Arabic, its first
// button at the right edge and each drop-down part on its button's left; the Japanese captions
// measured in their own script; presses of the buttons and of their drop-down parts through the
// test driver read back from the App and from the menu's nodes; screenshots of the window in
// English, Arabic and Japanese, classic and dark, kept as artefacts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/ui_tasks.h"
#include "app/app.h"
#include "app/queues/queue_marks.h"
#include "texts/ui_language.h"
#include "i18n/catalogue.h"
#include "testing/ui_driver.h"
#include "ui/renderer/start_loop.h"
#include "ui/text/caption.h"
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
constexpr const char* kLevelTitle = "zarodownload menu 0";

constexpr std::string_view kArabic =
    "@id\tlanguage.name\tالعربية\n"
    "toolbar\tAdd URL\tإضافة رابط\n"
    "toolbar\tAdd Torrent\tإضافة تورنت\n"
    "toolbar\tResume\tاستئناف\n"
    "toolbar\tStop\tإيقاف\n"
    "toolbar\tStop All\tإيقاف الكل\n"
    "toolbar\tDelete\tحذف\n"
    "toolbar\tDelete Completed\tحذف المكتملة\n"
    "toolbar\tScheduler\tالجدولة\n"
    "toolbar\tStart Queue\tبدء قائمة الانتظار\n"
    "toolbar\tStop Queue\tإيقاف قائمة الانتظار\n"
    "menu\tOpen &torrent file...\tفتح ملف &تورنت...\n"
    "\tStart {queue}\tبدء {queue}\n"
    "\tMain download queue\tقائمة التنزيل الرئيسية\n";
constexpr std::string_view kJapanese =
    "@id\tlanguage.name\t日本語\n"
    "toolbar\tAdd URL\tURLを追加\n"
    "toolbar\tAdd Torrent\tトレントを追加\n"
    "toolbar\tResume\t再開\n"
    "toolbar\tStop\t停止\n"
    "toolbar\tStop All\tすべて停止\n"
    "toolbar\tDelete\t削除\n"
    "toolbar\tDelete Completed\t完了したものを削除\n"
    "toolbar\tScheduler\tスケジューラー\n"
    "toolbar\tStart Queue\tキューを開始\n"
    "toolbar\tStop Queue\tキューを停止\n"
    "menu\tOpen &torrent file...\tトレントファイルを開く(&T)...\n"
    "\tStart {queue}\t{queue}を開始\n"
    "\tMain download queue\tメインダウンロードキュー\n";

// Installed when the tests start (fixture::SampleLanguages).
const fixture::SampleLanguages kSamples({{"ar", kArabic, true}, {"ja", kJapanese, true}});

std::string tr_toolbar(std::string_view english) {
  return std::string(i18n::catalogue().translate_in_context(i18n::current_language(), "toolbar", english));
}

bool wait_for(const std::function<bool()>& done) { return fixture::wait_until(done, kDeadline); }

class ToolbarLanguages : public zdtest::XWindowTest<> {
 protected:
  ToolbarLanguages() : XWindowTest("toolbar-languages", false) {}
  void SetUp() override {
    // The main frame's desktop settings would reach dconf over a session bus that GIO starts with
    // the X server and that ends with it after the test: GIO then ends the process with SIGTERM.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    XWindowTest::SetUp();
  }

  // The main window 930 points wide in `language`, with a stopped and a finished download and the
  // two queues; app_ is its App while it runs.
  void run(const std::string& language, bool dark, const fixture::ScriptedFrame::Script& script) {
    const auto ran = fixture::run_window(
        [&](const window::CreationContext& context) {
          auto app = std::make_unique<app::App>();
          app->settings.language = language;
          app->settings.always_dark = dark;
          app->settings.confirm_delete = false;
          app->queues = {store::Queue{.name = "Main download queue"},
                         store::Queue{.name = "Synchronization queue", .sync = true}};
          app->queue_running.assign(2, false);
          app::ListEntry entry;
          entry.item.id = 1;
          entry.item.file_name = "report.pdf";
          entry.item.size = 5'242'880;
          entry.item.status = store::DownloadStatus::stopped;
          app->items.push_back(entry);
          entry.item.id = 2;
          entry.item.file_name = "done.zip";
          entry.item.status = store::DownloadStatus::complete;
          app->items.push_back(std::move(entry));
          app_ = app.get();
          return std::make_unique<fixture::ScriptedFrame>(
              std::make_unique<mainwin::MainFrame>(std::move(app), context.ui, nullptr), script);
        },
        fixture::WindowLook{language, dark}, {.position = {0, 0}, .inner_size = window::Size{930, 520}});
    ASSERT_TRUE(ran) << ran.error();
  }
  app::App* app_ = nullptr;

  // The eleven button nodes of the window, once the last one is drawn.
  static std::vector<UiNode> bodies(UiDriver& driver, const UiWindow& w) {
    std::vector<UiNode> out;
    wait_for([&] {
      out.clear();
      for (const UiNode& n : driver.nodes(w)) {
        for (int i = 0; i < 11; ++i) {
          if (n.author_id == fmt::format("tb{}", i)) out.push_back(n);
        }
      }
      return out.size() == 11;
    });
    return out;
  }
  static std::optional<UiNode> by_id(UiDriver& driver, const UiWindow& w, const std::string& id,
                                     const std::function<bool(const UiNode&)>& holds = {}) {
    std::optional<UiNode> found;
    wait_for([&] {
      for (const UiNode& n : driver.nodes(w)) {
        if (n.author_id == id && (!holds || holds(n))) {
          found = n;
          return true;
        }
      }
      return false;
    });
    return found;
  }
};

// In each language: the captions are the translated ones; in Arabic the band runs from the right
// edge and each drop-down part lies left of its button. A press of a button's node performs its
// command on the App (Delete Completed, then Delete of the selected download); a press of a
// drop-down part opens the menu with the translated rows.
class ToolbarScripts : public ToolbarLanguages, public testing::WithParamInterface<std::string> {};

TEST_P(ToolbarScripts, PressesAndMirroring) {
  const std::string& language = GetParam();
  run(language, false, [&](fixture::ScriptedFrame& host) {
    UiDriver driver;
    const auto w = driver.wait_for_window(kMainWindowTitle);
    ASSERT_TRUE(w);
    const std::vector<UiNode> b = bodies(driver, *w);
    ASSERT_EQ(b.size(), 11u);
    const bool rtl = language == "ar";
    EXPECT_EQ(b[0].name, tr_toolbar("Add URL"));
    EXPECT_EQ(b[9].name, tr_toolbar("Start Queue"));
    if (language != "en") {
      EXPECT_NE(b[0].name, "Add URL");
    }
    // A caption the samples have no row for reads as the program ships it.
    const std::string options = language == "ar" ? "الخيارات" : language == "ja" ? "オプション" : "Options";
    EXPECT_EQ(b[7].name, options);
    const float right = 930;
    EXPECT_EQ(rtl ? b[0].rect.x + b[0].rect.width : b[0].rect.x, rtl ? right : 0.0f) << "the leading edge";
    for (int i = 1; i < 11; ++i) {
      EXPECT_EQ(rtl ? b[i].rect.x < b[i - 1].rect.x : b[i].rect.x > b[i - 1].rect.x, true) << i;
    }
    const auto part = by_id(driver, *w, "tb1-menu");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->rect.x, rtl ? b[1].rect.x - 15 : b[1].rect.x + b[1].rect.width);

    // Delete Completed removes the finished download; Delete, with the stopped one selected,
    // removes that one; each button is disabled afterwards.
    struct Step {
      const char* node;
      const char* row;
      std::optional<std::uint64_t> select;
    };
    for (const Step& s : {Step{"tb6", "done.zip", std::nullopt}, Step{"tb5", "report.pdf", 1}}) {
      SCOPED_TRACE(s.node);
      if (s.select) host.on_ui([&] { app_->selection = {*s.select}; });
      const auto button = by_id(driver, *w, s.node, [](const UiNode& n) { return n.enabled; });
      ASSERT_TRUE(button);
      ASSERT_TRUE(driver.press(*w, *button));
      EXPECT_TRUE(wait_for([&] { return !driver.find_node(*w, NodeRole::list_option, s.row); })) << s.row;
      EXPECT_TRUE(by_id(driver, *w, s.node, [](const UiNode& n) { return !n.enabled; }));
    }

    // A menu row is found by the words it holds: a queue's name is set apart by direction marks.
    struct Menu {
      const char* node;
      std::string first_row;
      std::string also;
    };
    const std::string open_torrent =
        std::string(i18n::catalogue().translate_in_context(i18n::current_language(), "menu", "Open &torrent file..."));
    const std::string queue_name = language == "ar"   ? "قائمة التنزيل الرئيسية"
                                   : language == "ja" ? "メインダウンロードキュー"
                                                      : "Main download queue";
    const std::string start_word = language == "ar" ? "بدء" : language == "ja" ? "を開始" : "Start";
    for (const Menu& m : {Menu{"tb1-menu", text::accessible_label(open_torrent), ""},
                          Menu{"tb9-menu", queue_name, start_word}}) {
      SCOPED_TRACE(m.node);
      const auto dd = by_id(driver, *w, m.node);
      ASSERT_TRUE(dd);
      EXPECT_TRUE(dd->has_popup);
      ASSERT_TRUE(driver.press(*w, *dd));
      const auto menu = driver.wait_for_window(kLevelTitle);
      ASSERT_TRUE(menu);
      EXPECT_TRUE(wait_for([&] {
        for (const UiNode& n : driver.nodes(*menu)) {
          const bool holds = n.name.find(m.first_row) != std::string::npos && n.name.find(m.also) != std::string::npos;
          if (n.role == NodeRole::menu_item && holds) return true;
        }
        return false;
      })) << m.first_row;
      if (rtl) {
        EXPECT_LE(menu->x + menu->width, w->x + b[1].rect.x + b[1].rect.width + 1) << "opens leftwards";
      }
      EXPECT_TRUE(driver.send_key(*w, "Escape"));
      EXPECT_TRUE(wait_for([&] { return !driver.wait_for_window(kLevelTitle, 100ms); }));
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Scripts, ToolbarScripts, testing::Values("en", "ar", "ja"));

class ToolbarLooks : public ToolbarLanguages, public testing::WithParamInterface<fixture::WindowLook> {};

TEST_P(ToolbarLooks, Screenshots) {
  run(GetParam().language, GetParam().dark, [&](fixture::ScriptedFrame&) {
    UiDriver driver;
    const auto w = driver.wait_for_window(kMainWindowTitle);
    ASSERT_TRUE(w);
    ASSERT_EQ(bodies(driver, *w).size(), 11u);
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, "report.pdf"));
    EXPECT_TRUE(driver.send_key(*w, "Escape"));
    EXPECT_TRUE(fixture::Screenshots(ZD_TOOLBAR_ARTEFACTS).take(driver, *w, GetParam().file_name("main-window")));
  });
}

INSTANTIATE_TEST_SUITE_P(Looks, ToolbarLooks, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})), fixture::look_name);

}  // namespace
