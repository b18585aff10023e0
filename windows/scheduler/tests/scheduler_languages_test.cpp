// The Scheduler window in English, Arabic and Japanese, light and dark, on a private X server: the
// "Once at" field reads in the regional date order, its calendar starts the week on the regional
// first day and lays its columns out from the right in Arabic, a picked day reaches the queue when
// the window closes, and screenshots of the Schedule tab with the calendar open and of the Files
// tab go to the artefacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "testing/painted_order.h"
#include "testing/scripted_window_test.h"
#include "testing/window_test.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/scheduler/scheduler_state.h"
#include "texts/regional.h"
#include "texts/schedule_texts.h"
#include "scheduler/wake_state.h"
#include "core/white_space.h"
#include "texts/ui_language.h"
#include "testing/child_process.h"
#include "testing/hand.h"
#include "testing/ui_driver.h"
#include "ui/dialog/dialog_frame.h"
#include "ui/text/text_painter.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/tests/x_window_test.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "ui/widgets/access_nodes.h"
#include "windows/pickers/tests/fake_portal.h"
#include "windows/scheduler/scheduler_window.h"

namespace {

using namespace fixture::ui_names;
using namespace std::chrono_literals;

// Sample translations (no translation ships with the program yet).
constexpr std::string_view kArabic =
    "@id\tlanguage.name\tالعربية\n"
    "\tScheduler\tالمجدول\n"
    "\tQueues\tقوائم الانتظار\n"
    "\tSchedule\tالجدول\n"
    "\tFiles in the queue\tالملفات في القائمة\n"
    "\tDownload limits\tحدود التنزيل\n"
    "\tMain download queue\tقائمة التنزيل الرئيسية\n"
    "\tSynchronization queue\tقائمة المزامنة\n"
    "\tStart download at\tابدأ التنزيل في\n"
    "\tOnce at\tمرة واحدة في\n"
    "\tDaily\tيوميًا\n"
    "\t&Close\tإ&غلاق\n"
    "\t&New queue\tقائمة انتظار &جديدة للتنزيلات\n"
    "\t&Help\tم&ساعدة\n"
    "\tThursday\tالخميس\n"
    "\tDecember\tديسمبر\n"
    "\tSu\tأح\n\tMo\tإث\n\tTu\tثل\n\tWe\tأر\n\tTh\tخم\n\tFr\tجم\n\tSa\tسب\n"
    "\t{month} {year}\t{month} {year}\n"
    "\tToday: {date}\tاليوم: {date}\n"
    "\tFile Name\tاسم الملف\n"
    "\tSize\tالحجم\n"
    "\tStatus\tالحالة\n"
    "\tTime left\tالوقت المتبقي\n"
    "\tWake the computer to run this queue\tأيقظ الحاسوب لتشغيل هذه القائمة\n"
    "\tThe computer will be woken on {date} at {time}\tسيوقَظ الحاسوب يوم {date} الساعة {time}\n"
    "\tOnly an administrator can allow this\tلا يسمح بهذا إلا المسؤول\n"
    "\tHow to allow it\tكيف يُسمح به\n"
    "\tOpen the following file when done:\tافتح الملف التالي عند الانتهاء:\n";
constexpr std::string_view kJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tScheduler\tスケジューラー\n"
    "\tQueues\tキュー\n"
    "\tSchedule\tスケジュール\n"
    "\tFiles in the queue\tキュー内のファイル\n"
    "\tDownload limits\tダウンロード制限\n"
    "\tMain download queue\tメイン キュー\n"
    "\tSynchronization queue\t同期キュー\n"
    "\tStart download at\tダウンロード開始時刻\n"
    "\tOnce at\t一回のみ\n"
    "\tDaily\t毎日\n"
    "\t&Close\t閉じる(&C)\n"
    "\tThursday\t木曜日\n"
    "\tDecember\t12月\n"
    "\tSu\t日\n\tMo\t月\n\tTu\t火\n\tWe\t水\n\tTh\t木\n\tFr\t金\n\tSa\t土\n"
    "\t{month} {year}\t{year}年 {month}\n"
    "\tToday: {date}\t今日: {date}\n"
    "\tFile Name\tファイル名\n"
    "\tSize\tサイズ\n"
    "\tStatus\t状態\n"
    "\tTime left\t残り時間\n"
    "\tWake the computer to run this queue\tこのキューの実行時にコンピューターを起動する\n"
    "\tThe computer will be woken on {date} at {time}\t{date} {time} にコンピューターを起動します\n"
    "\tOnly an administrator can allow this\t管理者だけが許可できます\n"
    "\tHow to allow it\t許可する方法\n"
    "\tOpen the following file when done:\t完了時に次のファイルを開く:\n"
    "\tDownload no more than {mb} MBytes\\nevery {hours} hours\t{hours} 時間ごとに最大 {mb} MB まで\\nダウンロードする\n";

// Installed when the tests start (fixture::SampleLanguages).
const fixture::SampleLanguages kSamples({{"ar", kArabic}, {"ja", kJapanese}});
using fixture::use_language;

using fixture::wait_until;

// The main window: each frame runs the Scheduler window as the main window's dialog pass does.
class SchedulerLanguages : public fixture::ScriptedWindowTest<app::App> {
 protected:
  SchedulerLanguages() : ScriptedWindowTest("scheduler-languages") {}
  void TearDown() override {
    regional::apply({});
    ScriptedWindowTest::TearDown();
  }
  void run(const Script& script) {
    run_scripted([](app::App& app) { scheduler::run_scheduler_window(app); }, script, std::nullopt, {100, 80});
  }
  // The Scheduler on `evening`, the queue after the two built-in ones, on 19 December 2026 (UI thread).
  static void open_on_evening(Host& host, store::Queue evening) {
    host.app.queues = {store::Queue{.name = "Main download queue"}, store::Queue{.name = "Synchronization queue", .sync = true},
                       std::move(evening)};
    host.app.queue_running.assign(3, false);
    auto state = std::make_shared<app::SchedulerState>(app::open_state(host.app, {2026, 12, 19}));
    state->selected_row = 2;
    host.app.slots->scheduler = state;
  }
  static bool shot(UiDriver& driver, const UiWindow& w, const std::string& name) {
    static fixture::Screenshots shots(ZD_SCHEDULER_ARTEFACTS);
    return shots.take(driver, w, name);
  }
  static std::optional<UiNode> by_author(UiDriver& driver, const UiWindow& w, const std::string& author) {
    std::optional<UiNode> found;
    wait_until([&] {
      for (const UiNode& n : driver.nodes(w))
        if (n.author_id == author) found = n;
      return found.has_value();
    });
    return found;
  }
};

// The button row fits its translated captions (a long one widens its button without pushing into
// the next), and Help opens the Scheduler's help page.
TEST_F(SchedulerLanguages, TheButtonsFitTheirCaptionsAndHelpOpensItsPage) {
  const std::filesystem::path bin = std::filesystem::path(dir_) / "bin";
  std::filesystem::create_directories(bin);
  const std::filesystem::path opened = std::filesystem::path(dir_) / "opened";
  fixture::write_text_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() + ".part'\n" +
                                                 "mv '" + opened.string() + ".part' '" + opened.string() + "'\n");
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  run([&](Host& host) {
    UiDriver driver;
    for (const char* language : {"en", "ar"}) {
      SCOPED_TRACE(language);
      host.on_ui([&] {
        use_language(language);
        host.app.queues = {store::Queue{.name = "Main download queue"}, store::Queue{.name = "Synchronization queue", .sync = true}};
        host.app.queue_running.assign(2, false);
        host.app.slots->scheduler = std::make_shared<app::SchedulerState>(app::open_state(host.app, {2026, 12, 19}));
      });
      const auto w = driver.wait_for_window(host.tr("Scheduler"));
      ASSERT_TRUE(w);
      std::vector<UiNode> buttons;
      ASSERT_TRUE(wait_until([&] {
        buttons.clear();
        for (const UiNode& n : driver.nodes(*w))
          if (n.role == NodeRole::button && n.rect.y > w->height - 60) buttons.push_back(n);
        return buttons.size() == 7;
      })) << buttons.size() << " buttons in the row";
      std::ranges::sort(buttons, {}, [](const UiNode& n) { return n.rect.x; });
      for (std::size_t i = 0; i + 1 < buttons.size(); ++i)
        EXPECT_LE(buttons[i].rect.x + buttons[i].rect.width, buttons[i + 1].rect.x) << buttons[i].name;
      if (std::string_view(language) == "ar") {
        const auto wide = std::ranges::find_if(buttons, [](const UiNode& n) { return n.name.starts_with("قائمة انتظار"); });
        ASSERT_NE(wide, buttons.end());
        EXPECT_GT(wide->rect.width, 74.0F) << "the long caption widened its button";
      }
      ASSERT_TRUE(shot(driver, *w, fmt::format("scheduler-buttons-{}.png", language)));
      if (std::string_view(language) == "en") {
        ASSERT_TRUE(driver.press(*w, *driver.find_node(*w, NodeRole::button, "Help")));
        ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(opened); }));
        EXPECT_TRUE(fixture::read_text_file(opened).ends_with("/queues-and-scheduler.html#the-scheduler-window"))
            << fixture::read_text_file(opened);
      }
      host.on_ui([&] { host.app.slots->scheduler.reset(); });
      ASSERT_TRUE(wait_until([&] {
        return std::ranges::none_of(driver.windows(), [&](const UiWindow& o) { return o.title == w->title; });
      }));
    }
  });
  ::setenv("PATH", path.c_str(), 1);
}

// Long lists scroll: the queue tree with 40 queues and the files of a queue with 60 downloads have
// their scroll bars, Page Down and the wheel reach rows out of view, typed letters find a row. The
// wheel scrolls past the selected row and a held click picks a queue below the first screen; cut
// names end in "..." before the bar and, like the cut cells of the files, show their whole text
// while the pointer rests on them.
TEST_F(SchedulerLanguages, LongQueueAndFileListsScroll) {
  const std::string long_name = "Downloads of the whole week from every mirror";
  std::string mid_name = "Weekday evenings";  // cut only by the room the bar takes
  run([&](Host& host) {
    UiDriver driver;
    host.on_ui([&] {
      use_language("en");
      // Between the room beside the bar (127 points from the text's start) and the room without
      // one (144 points).
      text::TextPainter tp(dialog::dialog_font(1));
      while (tp.width(mid_name) < 133) mid_name += 'i';
      host.app.queues = {store::Queue{.name = "Main download queue"}, store::Queue{.name = "Synchronization queue", .sync = true}};
      std::vector<std::uint64_t> ids;
      for (std::uint64_t id = 1; id <= 60; ++id) {
        host.app.items.push_back(app::ListEntry{.item = store::Item{
                                     .id = id,
                                     .file_name = fmt::format("file-{:02}.bin", id),
                                     .status = id == 1 ? store::DownloadStatus::complete : store::DownloadStatus::stopped}});
        ids.push_back(id);
      }
      host.app.queues.push_back(store::Queue{.name = long_name});
      host.app.queues.push_back(store::Queue{.name = mid_name});
      for (int q = 3; q <= 40; ++q) host.app.queues.push_back(store::Queue{.name = fmt::format("Night {:02}", q)});
      host.app.queues[2].items = ids;
      host.app.queue_running.assign(host.app.queues.size(), false);
      host.app.slots->scheduler = std::make_shared<app::SchedulerState>(app::open_state(host.app, {2026, 12, 19}));
    });
    ASSERT_LT(text::TextPainter(dialog::dialog_font(1)).width(mid_name), 141.0F) << mid_name;
    const auto w = driver.wait_for_window(host.tr("Scheduler"));
    ASSERT_TRUE(w);
    const auto row = [&](const std::string& author) { return by_author(driver, *w, author); };
    const auto selected = [&](const std::string& author) {
      return wait_until([&] {
        const auto n = row(author);
        return n && n->selected == true;
      });
    };
    const auto visible = [&](const std::string& author) {
      const auto n = row(author);
      return n && n->rect.height > 0;
    };
    // The whole text of a cut label, shown while the pointer rests on it.
    const auto tooltip = [&](const std::string& text) {
      return wait_until([&] {
        return std::ranges::any_of(driver.nodes(*w), [&](const UiNode& n) { return n.role == NodeRole::text && n.name == text; });
      });
    };
    ASSERT_TRUE(wait_until([&] {
      return std::ranges::count_if(driver.nodes(*w), [](const UiNode& n) { return n.role == NodeRole::scroll_bar; }) >= 1;
    })) << "the tree's scroll bar";
    ASSERT_FALSE(visible("sched-tree-42")) << "the last row starts out of view";
    fixture::Hand hand;
    // Cut names, the one cut only by the bar too, show their whole text.
    for (const auto& [author, name] : {std::pair{"sched-tree-2", long_name}, std::pair{"sched-tree-3", mid_name}}) {
      const auto cut = row(author);
      ASSERT_TRUE(cut);
      hand.move_to(w->x + int(cut->rect.x + 60), w->y + int(cut->rect.y + cut->rect.height / 2));
      EXPECT_TRUE(tooltip(name)) << name;
    }
    // Page Down from the first row reaches the last, "Download limits".
    ASSERT_TRUE(driver.press(*w, *row("sched-tree-0")));
    ASSERT_TRUE(selected("sched-tree-0"));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(driver.send_key(*w, "PageDown"));
    EXPECT_TRUE(selected("sched-tree-42"));
    EXPECT_TRUE(visible("sched-tree-42"));
    // Typed letters find a queue.
    ASSERT_TRUE(driver.type_text(*w, "sy"));
    EXPECT_TRUE(selected("sched-tree-1"));
    // The wheel over the tree scrolls it by hand, past the selected row to the end of the list.
    const auto tree_row = row("sched-tree-1");
    ASSERT_TRUE(tree_row);
    hand.move_to(w->x + int(tree_row->rect.x + tree_row->rect.width / 2), w->y + int(tree_row->rect.y + 4));
    for (int i = 0; i < 16; ++i) hand.wheel(-1);
    EXPECT_TRUE(wait_until([&] { return visible("sched-tree-42") && !visible("sched-tree-1"); }))
        << "the wheel stopped at the selected row";
    // A held click on a queue that was below the first screen picks it.
    const auto far = row("sched-tree-40");
    ASSERT_TRUE(far && far->rect.height > 0);
    hand.click_node(*w, *far, 150ms);
    EXPECT_TRUE(selected("sched-tree-40"));
    EXPECT_TRUE(visible("sched-tree-42")) << "a click on a row in view does not scroll";
    // The files of a queue with 60 downloads scroll too.
    ASSERT_TRUE(driver.press(*w, *row("sched-tree-2")));
    ASSERT_TRUE(selected("sched-tree-2"));
    EXPECT_TRUE(wait_until([&] { return visible("sched-tree-2"); })) << "the new selection is brought into view";
    ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::tab, "Files in the queue")));
    ASSERT_TRUE(row("sched-files-0"));
    EXPECT_FALSE(visible("sched-files-59"));
    // The finished file's cut "Complete" shows whole under the pointer (its column starts 264
    // points into the row).
    const auto done = row("sched-files-0");
    ASSERT_TRUE(done);
    hand.move_to(w->x + int(done->rect.x + 270), w->y + int(done->rect.y + done->rect.height / 2));
    EXPECT_TRUE(tooltip("Complete"));
    const auto file_row = row("sched-files-0");
    ASSERT_TRUE(file_row);
    hand.move_to(w->x + int(file_row->rect.x + file_row->rect.width / 2), w->y + int(file_row->rect.y + 4));
    for (int i = 0; i < 20; ++i) hand.wheel(-1);
    EXPECT_TRUE(wait_until([&] { return visible("sched-files-59") && !visible("sched-files-0"); }))
        << "the wheel brings the last file into view";
    ASSERT_TRUE(shot(driver, *w, "scheduler-long-lists.png"));
    host.on_ui([&] { host.app.slots->scheduler.reset(); });
  });
}

TEST_F(SchedulerLanguages, OnceAtFieldAndCalendarFollowTheRegionInEveryLanguageAndLook) {
  const bool dark_before = theme::exchange_dark_mode(false);
  struct Region {
    const char* language;
    settings::DateOrder order;
    std::uint8_t week_start;
    const char* first_cell;  // the grid's first day for December 2026 (the 1st is a Tuesday)
  };
  const Region regions[] = {{"en", settings::DateOrder::mdy, 0, "cal-day-2026-11-29"},
                            {"ar", settings::DateOrder::dmy, 6, "cal-day-2026-11-28"},
                            // Year first, as Japanese writes a date, whatever the regional order.
                            {"ja", settings::DateOrder::dmy, 0, "cal-day-2026-11-29"}};
  run([&](Host& host) {
    UiDriver driver;
    for (const Region& region : regions) {
      for (const bool dark : {false, true}) {
        const std::string tag = fmt::format("{}-{}", region.language, dark ? "dark" : "light");
        SCOPED_TRACE(tag);
        host.on_ui([&] {
          use_language(region.language);
          regional::apply({.custom = true, .order = region.order, .clock24 = region.order != settings::DateOrder::mdy, .week_start = region.week_start});
          theme::exchange_dark_mode(dark);
          theme::select_theme("classic");
          fixture::restyle_windows();
          host.app.items.clear();
          for (std::uint64_t id : {1, 2}) {
            host.app.items.push_back(app::ListEntry{
                .item = store::Item{.id = id, .file_name = id == 1 ? "本.pdf" : "تقرير.zip", .size = 2'000'000 * id}});
          }
          store::Queue evening{.name = "Evening", .items = {1, 2}};
          evening.schedule.start_at = store::ClockTime{21, 0, 0};
          evening.schedule.once = store::Day{2026, 12, 24};
          open_on_evening(host, std::move(evening));
        });
        const auto w = driver.wait_for_window(host.tr("Scheduler"));
        ASSERT_TRUE(w);
        const std::string weekday = host.tr("Thursday"), month = host.tr("December");
        // The day and the year in the language's digits: Arabic-Indic ones in Arabic.
        const bool arabic = std::string_view(region.language) == "ar";
        const auto digits = [&](std::string_view latin) {
          static constexpr std::string_view kArabic[] = {"٠", "١", "٢", "٣", "٤", "٥", "٦", "٧", "٨", "٩"};
          std::string out;
          for (const char c : latin) out += arabic ? std::string(kArabic[c - '0']) : std::string(1, c);
          return out;
        };
        const std::string day = digits("24"), year = digits("2026");
        const bool japanese = std::string_view(region.language) == "ja";
        // The language's full date: Arabic writes its own comma after the weekday.
        const std::string comma = arabic ? "،" : ",";
        const std::string want =
            japanese                                   ? std::string("2026年 12月 24日 木曜日")
            : region.order == settings::DateOrder::mdy ? fmt::format("{}, {} {}, {}", weekday, month, day, year)
            : region.order == settings::DateOrder::dmy ? fmt::format("{}{} {} {} {}", weekday, comma, day, month, year)
                                                       : fmt::format("{} {} {}, {}", year, month, day, weekday);
        const auto field = driver.wait_for_node(*w, NodeRole::combo_box, host.tr("Once at"),
                                                [&](const UiNode& n) { return n.value == want && n.enabled; });
        ASSERT_TRUE(field) << want;
        ASSERT_TRUE(driver.press(*w, *field));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::combo_box, host.tr("Once at"),
                                         [](const UiNode& n) { return n.expanded == true; }));
        const auto first = by_author(driver, *w, region.first_cell);
        const auto second = by_author(driver, *w, region.week_start == 6 ? "cal-day-2026-11-29" : "cal-day-2026-11-30");
        const auto chosen = by_author(driver, *w, "cal-day-2026-12-24");
        ASSERT_TRUE(first && second && chosen);
        EXPECT_TRUE(chosen->selected == true);
        const bool rtl = std::string_view(region.language) == "ar";
        EXPECT_EQ(first->rect.x > second->rect.x, rtl) << "the week runs from the reading side";
        const auto today = by_author(driver, *w, "cal-today");
        ASSERT_TRUE(today);
        EXPECT_NE(today->name.find(year), std::string::npos) << today->name;
        ASSERT_TRUE(shot(driver, *w, fmt::format("scheduler-calendar-{}.png", tag)));
        const auto pick = by_author(driver, *w, "cal-day-2026-12-31");
        ASSERT_TRUE(pick);
        ASSERT_TRUE(driver.press(*w, *pick));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::combo_box, host.tr("Once at"), [&](const UiNode& n) {
          return n.expanded == false && n.value.find(digits("31")) != std::string::npos;
        }));
        if (std::string_view(region.language) == "en") {
          // By hand: the drop button opens the calendar, a click elsewhere on the field leaves it
          // open, and a click outside both closes it.
          fixture::Hand hand;
          const auto expanded = [&](bool open) {
            return driver.wait_for_node(*w, NodeRole::combo_box, host.tr("Once at"),
                                        [&](const UiNode& n) { return n.expanded == open; });
          };
          const auto at = [&](const UiNode& n, float from_left) {
            return std::pair<int, int>{w->x + int(n.rect.x + from_left), w->y + int(n.rect.y + n.rect.height / 2)};
          };
          const auto on_field = driver.wait_for_node(*w, NodeRole::combo_box, host.tr("Once at"));
          ASSERT_TRUE(on_field);
          const auto [drop_x, drop_y] = at(*on_field, on_field->rect.width - 8);
          hand.click(drop_x, drop_y);
          ASSERT_TRUE(expanded(true));
          const auto [mid_x, mid_y] = at(*on_field, on_field->rect.width / 2);
          hand.click(mid_x, mid_y);
          ASSERT_TRUE(expanded(true)) << "a click on the field is the drop button's to judge";
          const auto once = driver.wait_for_node(*w, NodeRole::radio_button, host.tr("Once at"));
          ASSERT_TRUE(once);
          const auto [out_x, out_y] = at(*once, 6);
          hand.click(out_x, out_y);
          EXPECT_TRUE(expanded(false)) << "a click outside closes the calendar";
        }
        // The Files tab, then Close applies the picked date.
        ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::tab, host.tr("Files in the queue")));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, "本.pdf"));
        // A file name reads as the download list shows it: its words, then its extension, from
        // left to right in either direction (read from the painted text's shaped glyphs).
        const auto arabic_name = driver.wait_for_node(*w, NodeRole::list_option, "تقرير.zip");
        ASSERT_TRUE(arabic_name);
        EXPECT_TRUE(fixture::painted_left_of(arabic_name->text, rtl, "تق", "zip"))
            << "the name's words, then its extension, left to right";
        ASSERT_TRUE(shot(driver, *w, fmt::format("scheduler-files-{}.png", tag)));
        const auto close = driver.wait_for_node(*w, NodeRole::button, host.on_ui([] { return winui::accessible_label(i18n::catalogue(), i18n::current_language(), "&Close"); }));
        ASSERT_TRUE(close);
        ASSERT_TRUE(driver.press(*w, *close));
        ASSERT_TRUE(wait_until([&] { return host.on_ui([&] { return host.app.slots->scheduler == nullptr; }); }));
        EXPECT_TRUE(host.on_ui([&] { return host.app.queues[2].schedule.once == store::Day{2026, 12, 31}; }));
      }
    }
  });
  theme::exchange_dark_mode(dark_before);
}

// What a screen reader reads of the schedule and the files at once: each time picker and spin box
// is named by its caption, and its up-down buttons are Increase and Decrease, never the box's name.
TEST_F(SchedulerLanguages, TimePickersAndSpinBoxesKeepTheirNamesFromTheirButtons) {
  std::vector<UiNode> nodes;
  run([&](Host& host) {
    UiDriver driver;
    host.on_ui([&] {
      host.app.queues = {store::Queue{.name = "Main download queue"}, store::Queue{.name = "Evening"}};
      host.app.queue_running.assign(2, false);
      auto state = std::make_shared<app::SchedulerState>(app::open_state(host.app, {2026, 12, 19}));
      state->selected_row = 1;
      host.app.slots->scheduler = state;
    });
    const auto w = driver.wait_for_window("Scheduler");
    ASSERT_TRUE(w);
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::spin_box, "Stop download at"));
    nodes = driver.nodes(*w);
    const auto files_tab = driver.wait_for_node(*w, NodeRole::tab, "Files in the queue");
    ASSERT_TRUE(files_tab && driver.press(*w, *files_tab));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::spin_box, "Files at the same time"));
    for (UiNode& n : driver.nodes(*w)) nodes.push_back(std::move(n));
    const auto close = driver.wait_for_node(*w, NodeRole::button, "Close");
    ASSERT_TRUE(close && driver.press(*w, *close));
    ASSERT_TRUE(wait_until([&] { return host.on_ui([&] { return host.app.slots->scheduler == nullptr; }); }));
  });
  const auto named = [&](NodeRole role, std::string_view name) {
    return std::ranges::count_if(nodes, [&](const UiNode& n) { return n.role == role && n.name == name; });
  };
  for (const char* box : {"Start download at", "Stop download at", "Files at the same time"}) {
    SCOPED_TRACE(box);
    EXPECT_EQ(named(NodeRole::spin_box, box), 1);
    EXPECT_EQ(named(NodeRole::button, box), 0) << "a button of the box took its name";
  }
  const auto increase = named(NodeRole::button, "Increase"), decrease = named(NodeRole::button, "Decrease");
  EXPECT_GE(increase, 3);
  EXPECT_EQ(increase, decrease);
}

// In Arabic the time pickers and number boxes show Arabic-Indic digits, as the rest of the window
// does, and read back what a hand types in either system or in a mix: the caret stays between the
// same digits, Up steps, and the queue and the settings get the same numbers in ASCII.
TEST_F(SchedulerLanguages, TypedDigitsOfEitherSystemLandAsTheSameNumbers) {
  run([&](Host& host) {
    UiDriver driver;
    host.on_ui([&] {
      use_language("ar");
      regional::apply({.custom = true, .order = settings::DateOrder::dmy, .clock24 = true, .week_start = 6});
      theme::exchange_dark_mode(false);
      theme::select_theme("classic");
      fixture::restyle_windows();
      store::Queue evening{.name = "Evening"};
      evening.schedule.start_at = store::ClockTime{21, 0, 0};
      evening.files_at_once = 4;
      open_on_evening(host, std::move(evening));
    });
    const auto w = driver.wait_for_window(host.tr("Scheduler"));
    ASSERT_TRUE(w);
    fixture::Hand hand;
    const auto value_is = [&](const std::string& name, const std::string& want) {
      return driver.wait_for_node(*w, NodeRole::spin_box, name, [&](const UiNode& n) { return n.value == want; });
    };
    const auto focus = [&](const std::string& name) {
      const auto box = driver.wait_for_node(*w, NodeRole::spin_box, name, [](const UiNode& n) { return n.enabled; });
      if (!box) return false;
      hand.click_node(*w, *box);
      return driver.wait_for_node(*w, NodeRole::spin_box, name, [](const UiNode& n) { return n.focused; }).has_value();
    };
    // The start time: the hours field reached with Left, then Arabic-Indic digits fill hours and minutes.
    const std::string start = host.tr("Start download at");
    ASSERT_TRUE(value_is(start, "٢١:٠٠:٠٠")) << "the picker shows the language's digits";
    ASSERT_TRUE(focus(start));
    for (int i = 0; i < 3; ++i) hand.key("Left");
    hand.type("٢٣٤5");
    EXPECT_TRUE(value_is(start, "٢٣:٤٥:٠٠"));

    // Files at the same time: a mix typed over the whole text, then Up.
    ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::tab, host.tr("Files in the queue")));
    const std::string files = host.tr("Files at the same time");
    ASSERT_TRUE(value_is(files, "٤"));
    ASSERT_TRUE(focus(files));
    hand.key("Ctrl+A");
    hand.type("1٢");
    EXPECT_TRUE(value_is(files, "١٢"));
    hand.key("Up");
    EXPECT_TRUE(value_is(files, "١٣")) << "Up steps the number shown in Arabic-Indic digits";

    // The limits: a Latin digit typed between two Arabic-Indic ones lands where the caret is.
    const auto limits = driver.wait_for_node(*w, NodeRole::list_option, host.tr("Download limits"));
    ASSERT_TRUE(limits && driver.press(*w, *limits));
    ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::check_box, host.tr("Download limits")));
    // The box is named by the words before it.
    const std::string sentence = host.tr("Download no more than {mb} MBytes\nevery {hours} hours");
    const std::string mb_name(white_space::trim(sentence.substr(0, sentence.find("{mb}"))));
    ASSERT_TRUE(focus(mb_name));
    hand.key("Ctrl+A");
    hand.type("١٢");
    ASSERT_TRUE(value_is(mb_name, "١٢"));
    hand.key("Left");
    hand.type("3٤");
    EXPECT_TRUE(value_is(mb_name, "١٣٤٢"));
    EXPECT_TRUE(shot(driver, *w, "scheduler-typed-digits-ar.png"));
    hand.key("Escape");
    ASSERT_TRUE(wait_until([&] { return host.on_ui([&] { return host.app.slots->scheduler == nullptr; }); }));
    host.on_ui([&] {
      ASSERT_EQ(host.app.queues.size(), 3u);
      EXPECT_EQ(host.app.queues[2].schedule.start_at, (store::ClockTime{23, 45, 0}));
      EXPECT_EQ(host.app.queues[2].files_at_once, 13u);
      EXPECT_TRUE(host.app.settings.limits_on);
      EXPECT_EQ(host.app.settings.limits_mb, 1342u);
    });
  });
}

// The download limits in Japanese, whose sentence puts the hours first, both numbers on its first
// line: the hours' box stands first and Tab reaches it first from the check box, each box has a
// name of its own, no placeholder is painted, and what a hand types reaches the settings it names
// when Escape closes the window.
TEST_F(SchedulerLanguages, TheLimitsBoxesStandWhereTheSentencePutsThem) {
  run([&](Host& host) {
    UiDriver driver;
    host.on_ui([&] {
      use_language("ja");
      theme::exchange_dark_mode(false);
      theme::select_theme("classic");
      fixture::restyle_windows();
      host.app.settings.limits_on = false;
      host.app.settings.limits_mb = 200;
      host.app.settings.limits_hours = 5;
      open_on_evening(host, store::Queue{.name = "Evening"});
    });
    const auto w = driver.wait_for_window(host.tr("Scheduler"));
    ASSERT_TRUE(w);
    fixture::Hand hand;
    const auto row = driver.wait_for_node(*w, NodeRole::list_option, host.tr("Download limits"));
    ASSERT_TRUE(row);
    hand.click_node(*w, *row);
    const auto check = driver.wait_for_node(*w, NodeRole::check_box, host.tr("Download limits"));
    ASSERT_TRUE(check);
    hand.click_node(*w, *check);
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, host.tr("Download limits"),
                                     [](const UiNode& n) { return n.checked.value_or(false); }));
    std::vector<UiNode> boxes;
    ASSERT_TRUE(wait_until([&] {
      boxes.clear();
      for (const UiNode& n : driver.nodes(*w))
        if (n.role == NodeRole::spin_box && n.enabled) boxes.push_back(n);
      return boxes.size() == 2;
    })) << boxes.size();
    std::ranges::sort(boxes, [](const UiNode& a, const UiNode& b) { return a.rect.x < b.rect.x; });
    EXPECT_EQ(boxes[0].value, "5") << "the hours' box stands first";
    EXPECT_EQ(boxes[1].value, "200");
    EXPECT_NEAR(boxes[0].rect.y, boxes[1].rect.y, 1.0f) << "both on the sentence's first line";
    EXPECT_NE(boxes[0].name, boxes[1].name);
    for (const UiNode& n : driver.nodes(*w)) {
      EXPECT_EQ(n.name.find("{"), std::string::npos) << "painted as it stands: " << n.name;
    }
    const auto focused = [&](const UiNode& box) {
      return driver.wait_for_node(*w, NodeRole::spin_box, box.name, [](const UiNode& n) { return n.focused; }).has_value();
    };
    hand.key("Tab");
    ASSERT_TRUE(focused(boxes[0])) << "Tab from the check box reaches the hours first";
    hand.key("Ctrl+A");
    hand.type("12");
    hand.key("Tab");
    ASSERT_TRUE(focused(boxes[1]));
    hand.key("Ctrl+A");
    hand.type("300");
    hand.key("Shift+Tab");
    ASSERT_TRUE(focused(boxes[0])) << "Shift+Tab goes back to the hours";
    ASSERT_TRUE(shot(driver, *w, "scheduler-limits-ja-typed.png"));
    hand.key("Escape");
    ASSERT_TRUE(wait_until([&] { return host.on_ui([&] { return host.app.slots->scheduler == nullptr; }); }));
    host.on_ui([&] {
      EXPECT_TRUE(host.app.settings.limits_on);
      EXPECT_EQ(host.app.settings.limits_hours, 12u);
      EXPECT_EQ(host.app.settings.limits_mb, 300u);
    });
  });
}

// Escape on a time picker a hand typed into only takes the focus away from it, and the window
// stays; the date field reached with Tab takes the arrow keys on its first segment until Escape;
// with no field focused Escape closes the window and the typed times and date reach the queue.
TEST_F(SchedulerLanguages, EscapeLeavesATimePickerAndTheNextClosesTheWindow) {
  run([&](Host& host) {
    UiDriver driver;
    host.on_ui([&] {
      store::Queue evening{.name = "Evening"};
      evening.schedule.start_at = store::ClockTime{21, 0, 0};
      evening.schedule.stop_at = store::ClockTime{23, 0, 0};
      open_on_evening(host, std::move(evening));
    });
    const auto w = driver.wait_for_window("Scheduler");
    ASSERT_TRUE(w);
    fixture::Hand hand;
    const auto picker_is = [&](const std::string& name, const std::function<bool(const UiNode&)>& holds) {
      return driver.wait_for_node(*w, NodeRole::spin_box, name, holds).has_value();
    };
    for (const auto& [name, typed, shown] : {std::tuple{"Start download at", "0715", "07:15:00"},
                                             std::tuple{"Stop download at", "0830", "08:30:00"}}) {
      SCOPED_TRACE(name);
      const auto box = driver.wait_for_node(*w, NodeRole::spin_box, name, [](const UiNode& n) { return n.enabled; });
      ASSERT_TRUE(box);
      hand.click_node(*w, *box);
      ASSERT_TRUE(picker_is(name, [](const UiNode& n) { return n.focused; }));
      for (int i = 0; i < 3; ++i) hand.key("Left");
      hand.type(typed);
      ASSERT_TRUE(picker_is(name, [&](const UiNode& n) { return n.value == shown; }));
      hand.key("Escape");
      ASSERT_TRUE(picker_is(name, [](const UiNode& n) { return !n.focused; })) << "Escape leaves the picker";
      EXPECT_TRUE(host.on_ui([&] { return host.app.slots->scheduler != nullptr; })) << "and keeps the window";
    }
    // Tab from "Once at" reaches the date field on its first segment: Up moves the date a day.
    const auto once = driver.wait_for_node(*w, NodeRole::radio_button, "Once at");
    ASSERT_TRUE(once);
    hand.click_node(*w, *once);
    const auto field = driver.wait_for_node(*w, NodeRole::combo_box, "Once at", [](const UiNode& n) { return n.enabled; });
    ASSERT_TRUE(field);
    hand.key("Tab");
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::combo_box, "Once at", [](const UiNode& n) { return n.focused; }));
    hand.key("Up");
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::combo_box, "Once at", [&](const UiNode& n) { return n.value != field->value; }))
        << "the tabbed-to field takes the arrow keys";
    hand.key("Escape");
    EXPECT_TRUE(host.on_ui([&] { return host.app.slots->scheduler != nullptr; })) << "Escape only left the field";
    hand.key("Escape");
    ASSERT_TRUE(wait_until([&] { return host.on_ui([&] { return host.app.slots->scheduler == nullptr; }); }))
        << "the next Escape closes the window";
    host.on_ui([&] {
      ASSERT_EQ(host.app.queues.size(), 3u);
      EXPECT_EQ(host.app.queues[2].schedule.start_at, (store::ClockTime{7, 15, 0}));
      EXPECT_EQ(host.app.queues[2].schedule.stop_at, (store::ClockTime{8, 30, 0}));
      EXPECT_EQ(host.app.queues[2].schedule.once, (store::Day{2026, 12, 20}));
    });
  });
}

// The limits page keeps only digits and reads an empty box as its default; Delete is refused for
// the default queues and asks first for another; closing applies it all.
TEST_F(SchedulerLanguages, LimitsAndDeletionReachTheAppWhenTheWindowCloses) {
  run([&](Host& host) {
    UiDriver driver;
    host.on_ui([&] {
      theme::exchange_dark_mode(false);
      theme::select_theme("classic");
      fixture::restyle_windows();
      host.app.queues = {store::Queue{.name = "Main download queue"}, store::Queue{.name = "Synchronization queue", .sync = true},
                         store::Queue{.name = "Evening"}};
      host.app.queue_running.assign(3, false);
      host.app.slots->scheduler = std::make_shared<app::SchedulerState>(app::open_state(host.app, {2026, 12, 19}));
    });
    const auto w = driver.wait_for_window("Scheduler");
    ASSERT_TRUE(w);
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Delete", [](const UiNode& n) { return !n.enabled; }));
    const auto limits = driver.wait_for_node(*w, NodeRole::list_option, "Download limits");
    ASSERT_TRUE(limits);
    ASSERT_TRUE(driver.press(*w, *limits));
    ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::check_box, "Download limits"));
    const auto mb = driver.wait_for_node(*w, NodeRole::spin_box, "Download no more than", [](const UiNode& n) { return n.enabled; });
    ASSERT_TRUE(mb);
    ASSERT_TRUE(driver.set_value(*w, *mb, "12a3456789"));
    const auto hours = driver.wait_for_node(*w, NodeRole::spin_box, "every");
    ASSERT_TRUE(hours);
    ASSERT_TRUE(driver.set_value(*w, *hours, ""));
    const auto six = driver.wait_for_node(*w, NodeRole::spin_box, "Download no more than", [](const UiNode& n) { return n.value == "123456"; });
    ASSERT_TRUE(six);
    // The box of six digits is wider than the one of three, and the words after it stand clear.
    const auto three = driver.wait_for_node(*w, NodeRole::spin_box, "every");
    ASSERT_TRUE(three);
    EXPECT_GT(six->rect.width, three->rect.width) << "six digits shown whole";
    const auto nodes = driver.nodes(*w);
    const auto unit = std::ranges::find_if(nodes, [](const UiNode& n) {
      return n.role == NodeRole::text && n.name.find("MBytes") != std::string::npos;
    });
    ASSERT_NE(unit, nodes.end());
    EXPECT_GE(unit->rect.x, six->rect.x + six->rect.width);
    ASSERT_TRUE(shot(driver, *w, "scheduler-limits-en-light.png"));
    ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::list_option, "Evening"));
    const auto remove = driver.wait_for_node(*w, NodeRole::button, "Delete", [](const UiNode& n) { return n.enabled; });
    ASSERT_TRUE(remove);
    ASSERT_TRUE(driver.press(*w, *remove));
    const auto question = driver.wait_for_window("Delete queue");
    ASSERT_TRUE(question);
    ASSERT_TRUE(fixture::press_node(driver, *question, NodeRole::button, "Yes"));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, "Synchronization queue",
                                     [](const UiNode& n) { return n.selected == true; }));
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(wait_until([&] { return host.on_ui([&] { return host.app.slots->scheduler == nullptr; }); }));
    host.on_ui([&] {
      EXPECT_EQ(host.app.queues.size(), 2u);
      EXPECT_TRUE(host.app.settings.limits_on);
      EXPECT_EQ(host.app.settings.limits_mb, 123456u) << "digits only, six of them";
      EXPECT_EQ(host.app.settings.limits_hours, 5u) << "an empty box is 5 hours";
    });
  });
}

// The wake box and its note for each answer of the wake support, with a stand-in for the support
// and a fixed wall clock: the note names the wake moment (a minute before the start), the timer's
// last failure, or why the box cannot be used, and a box that cannot be used is shown unticked
// while the queue keeps its wake flag. Then "..." asks the file chooser portal (the test's own):
// a chosen file replaces the typed path, a cancelled one changes nothing, and Close stores it.
TEST_F(SchedulerLanguages, WakeNoteFollowsTheSupportAndThePickedFileReachesTheQueue) {
  picker_test::SessionBus bus(true);
  if (!bus.ok()) GTEST_SKIP() << "no session bus for the portal";
  const std::filesystem::path folder = fixture::make_temp_folder("sched-open-file");
  const std::filesystem::path chosen = folder / "after queue.sh";
  fixture::write_text_file(chosen, "#!/bin/sh\n");
  const bool dark_before = theme::exchange_dark_mode(false);
  using platform::WakeSupport;
  auto support = std::make_shared<std::atomic<WakeSupport>>(WakeSupport::allowed);
  run([&](Host& host) {
    UiDriver driver;
    const auto open = [&](const char* language, bool dark) {
      host.on_ui([&] {
        use_language(language);
        regional::apply({.custom = true, .order = settings::DateOrder::mdy, .clock24 = true, .week_start = 0});
        theme::exchange_dark_mode(dark);
        theme::select_theme("classic");
        fixture::restyle_windows();
        host.app.wake_state = std::make_unique<wake::WakeState>();
        host.app.wake_state->support = [support] { return support->load(); };
        const auto noon = wake::local_to_utc(wake::LocalTime(std::chrono::local_days(std::chrono::year(2026) / 12 / 19)) + 12h);
        host.app.clocks.wall = [at = *noon] { return std::chrono::system_clock::time_point(at); };
        store::Queue evening{.name = "Evening"};
        evening.schedule.start_at = store::ClockTime{21, 0, 0};
        evening.schedule.once = store::Day{2026, 12, 24};
        evening.schedule.wake = true;
        open_on_evening(host, std::move(evening));
      });
      return driver.wait_for_window(host.tr("Scheduler"));
    };
    const auto link_shown = [&](const UiWindow& w) {
      for (const UiNode& n : driver.nodes(w))
        if (n.author_id == "sched-wake-link") return n.name;
      return std::string();
    };
    const auto w = open("en", false);
    ASSERT_TRUE(w);
    const std::string woken = host.on_ui([] { return wake::wake_note_text({{2026, 12, 24}, 20, 59, 0}); });
    struct Case {
      WakeSupport support;
      std::optional<std::string> last_error;
      bool box_enabled, box_checked;
      std::string note, link;
    };
    const Case cases[] = {
        {WakeSupport::allowed, std::nullopt, true, true, woken, ""},
        {WakeSupport::allowed, "timerfd_settime failed (22)", true, true, "timerfd_settime failed (22)", ""},
        {WakeSupport::needs_admin, std::nullopt, false, false, "Only an administrator can allow this", "How to allow it"},
        {WakeSupport::timers_off, std::nullopt, true, true, "Windows' power options don't allow wake timers", "Change"},
        {WakeSupport::no_alarm, std::nullopt, false, false, "This computer has no wake alarm that programs can set", ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.note);
      support->store(c.support);
      host.on_ui([&] { host.app.wake_state->last_error = c.last_error; });
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, c.note));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, "Wake the computer to run this queue", [&](const UiNode& n) {
        return n.enabled == c.box_enabled && n.checked == c.box_checked;
      }));
      EXPECT_EQ(link_shown(*w), c.link);
      if (c.support == WakeSupport::needs_admin) ASSERT_TRUE(shot(driver, *w, "scheduler-wake-admin-en-light.png"));
    }
    // No wake alarm: applying keeps the stored flag.
    host.on_ui([&] {
      host.app.slots->scheduler->forms[2].retry_on = true;
      host.app.slots->scheduler->forms[2].retries_text = "7";
      return 0;
    });
    const auto apply = driver.wait_for_node(*w, NodeRole::button, "Apply", [](const UiNode& n) { return n.enabled; });
    ASSERT_TRUE(apply && driver.press(*w, *apply));
    ASSERT_TRUE(wait_until([&] { return host.on_ui([&] { return host.app.queues[2].schedule.retries == 7u; }); }));
    EXPECT_TRUE(host.on_ui([&] { return host.app.queues[2].schedule.wake; }));

    // Allowed: unticking "Start download at" disables the box, keeps its tick and drops the note;
    // unticking the box itself drops the note too.
    support->store(WakeSupport::allowed);
    host.on_ui([&] { host.app.wake_state->last_error.reset(); });
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, woken));
    ASSERT_TRUE(shot(driver, *w, "scheduler-wake-note-en-light.png"));
    const auto start_at = driver.wait_for_node(*w, NodeRole::check_box, "Start download at");
    ASSERT_TRUE(start_at && driver.press(*w, *start_at));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, "Wake the computer to run this queue",
                                     [](const UiNode& n) { return !n.enabled && n.checked == true; }));
    EXPECT_FALSE(driver.find_node(*w, NodeRole::text, woken));
    ASSERT_TRUE(driver.press(*w, *start_at));
    const auto box = driver.wait_for_node(*w, NodeRole::check_box, "Wake the computer to run this queue",
                                          [](const UiNode& n) { return n.enabled; });
    ASSERT_TRUE(box && driver.press(*w, *box));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, "Wake the computer to run this queue",
                                     [](const UiNode& n) { return n.checked == false; }));
    EXPECT_FALSE(driver.find_node(*w, NodeRole::text, woken));

    // The file to open when done: "..." waits for its tick, then asks the portal.
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Open the following file when done", [](const UiNode& n) { return !n.enabled; }));
    const auto open_tick = driver.wait_for_node(*w, NodeRole::check_box, "Open the following file when done:");
    ASSERT_TRUE(open_tick && driver.press(*w, *open_tick));
    const auto path_box = driver.wait_for_node(*w, NodeRole::edit, "Open the following file when done:", [](const UiNode& n) { return n.enabled; });
    ASSERT_TRUE(path_box && driver.set_value(*w, *path_box, "/typed/by/hand"));
    const auto browse = driver.wait_for_node(*w, NodeRole::button, "Open the following file when done", [](const UiNode& n) { return n.enabled; });
    ASSERT_TRUE(browse);
    // The chosen file first (its answer is taken when the box shows it), then a cancelled picker.
    for (const bool cancel : {false, true}) {
      ASSERT_TRUE(driver.press(*w, *browse));
      ASSERT_TRUE(bus.wait_open(1)) << bus.calls();
      ASSERT_TRUE(bus.answer(cancel ? "" : "file://" + (folder / "after%20queue.sh").string()));
      ASSERT_TRUE(bus.wait_open(0));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, "Open the following file when done:",
                                       [&](const UiNode& n) { return n.value == chosen.string(); }));
    }
    ASSERT_TRUE(shot(driver, *w, "scheduler-open-file-en-light.png"));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, "Open the following file when done:",
                                     [&](const UiNode& n) { return n.value == chosen.string(); }));
    EXPECT_NE(bus.calls().find("Open the following file when done"), std::string::npos) << bus.calls();
    const auto close = driver.wait_for_node(*w, NodeRole::button, "Close");
    ASSERT_TRUE(close && driver.press(*w, *close));
    ASSERT_TRUE(wait_until([&] { return host.on_ui([&] { return host.app.slots->scheduler == nullptr; }); }));
    host.on_ui([&] {
      EXPECT_EQ(host.app.queues[2].schedule.open_when_done, std::optional<std::string>(chosen.string()));
      EXPECT_FALSE(host.app.queues[2].schedule.wake);
    });

    // The note and its link in Arabic (dark) and Japanese.
    for (const auto& [language, dark] : {std::pair{"ar", true}, std::pair{"ja", false}}) {
      const std::string tag = fmt::format("{}-{}", language, dark ? "dark" : "light");
      SCOPED_TRACE(tag);
      support->store(WakeSupport::allowed);
      const auto lw = open(language, dark);
      ASSERT_TRUE(lw);
      const std::string note = host.on_ui([] { return wake::wake_note_text({{2026, 12, 24}, 20, 59, 0}); });
      ASSERT_TRUE(driver.wait_for_node(*lw, NodeRole::text, note));
      ASSERT_TRUE(shot(driver, *lw, fmt::format("scheduler-wake-note-{}.png", tag)));
      support->store(WakeSupport::needs_admin);
      ASSERT_TRUE(driver.wait_for_node(*lw, NodeRole::text, host.tr("Only an administrator can allow this")));
      ASSERT_TRUE(wait_until([&] { return link_shown(*lw) == host.tr("How to allow it"); }));
      ASSERT_TRUE(shot(driver, *lw, fmt::format("scheduler-wake-admin-{}.png", tag)));
      ASSERT_TRUE(driver.send_key(*lw, "Escape"));
      ASSERT_TRUE(wait_until([&] { return host.on_ui([&] { return host.app.slots->scheduler == nullptr; }); }));
    }
    host.on_ui([&] {
      host.app.wake_state.reset();
      return 0;
    });
  });
  theme::exchange_dark_mode(dark_before);
  std::filesystem::remove_all(folder);
}

}  // namespace
