// The windows around a download's life in English, Arabic and Japanese, light and dark, on a
// private X server: the App's slots open them through the dialog pass's run functions, the test
// driver presses, types and reads their nodes (right-to-left languages put the default button on
// the other side), the answers reach the App's slots, and screenshots go to the artefacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "texts/language_digits.h"
#include "texts/number_texts.h"
#include "testing/painted_order.h"
#include "testing/window_test.h"
#include "app/adding/file_info_ops.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/debrid/debrid_state.h"
#include "app/queues/queue_pick.h"
#include "texts/country_names.h"
#include "texts/ui_language.h"
#include "core/log.h"
#include "platform/file_opener.h"
#include "testing/ui_driver.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "testing/scripted_window_test.h"
#include "ui/widgets/dialog_state.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "windows/dialogs/complete_window.h"
#include "windows/dialogs/delete_window.h"
#include "windows/dialogs/find_window.h"
#include "windows/dialogs/properties_window.h"
#include "windows/dialogs/queue_pick_window.h"
#include "windows/dialogs/speed_settings_window.h"
#include "windows/dialogs/turn_off_window.h"

namespace {

using namespace fixture::ui_names;

// Sample translations (no translation ships with the program yet).
constexpr std::string_view kDownloadArabic =
    "@id\tlanguage.name\tالعربية\n"
    "\tYes\tنعم\n"
    "\tNo\tلا\n"
    "\tOK\tموافق\n"
    "\tCancel\tإلغاء\n"
    "\tClose\tإغلاق\n"
    "\tOpen\tفتح\n"
    "\tOpen folder\tفتح المجلد\n"
    "\tFind\tبحث\n"
    "\tFind:\tالبحث عن:\n"
    "\tFind file\tالبحث عن ملف\n"
    "\tMatch case\tمطابقة حالة الأحرف\n"
    "\tMatch whole string only\tمطابقة النص كاملًا فقط\n"
    "\tFile name or part of the name\tاسم الملف أو جزء منه\n"
    "\tDescription or part of the description\tالوصف أو جزء منه\n"
    "\tSite name/Download link/Parent web page/Referer\tاسم الموقع/رابط التنزيل/الصفحة الأم/المُحيل\n"
    "\tConfirm deletion of downloads\tتأكيد حذف التنزيلات\n"
    "\tAre you sure you want to delete \"{name}\" from Zaro Download list of downloads?\t"
    "هل تريد بالتأكيد حذف \"{name}\" من قائمة تنزيلات زارو؟\n"
    "\tAlso delete the file from disk\tاحذف الملف من القرص أيضًا\n"
    "\tDon't show this dialog again\tلا تعرض مربع الحوار هذا مرة أخرى\n"
    "\tSpeed Limiter settings\tإعدادات محدد السرعة\n"
    "\tMaximum download speed for one file {kb} KBytes/sec\tأقصى سرعة تنزيل لملف واحد {kb} كيلوبايت/ث\n"
    "\tKBytes/sec\tكيلوبايت/ث\n"
    "\tLimit all downloads together to\tتحديد كل التنزيلات معًا بـ\n"
    "\tOnly while I'm using the computer\tفقط أثناء استخدامي للحاسوب\n"
    "\tAlways turn on Speed Limiter on Zaro Download startup\tشغّل محدد السرعة دائمًا عند بدء زارو\n"
    "\tZaro Download\tزارو للتنزيل\n"
    "\tThe download queue is done.\tانتهت قائمة انتظار التنزيل.\n"
    "@plural\tThe computer will shut down in {n} second.|The computer will shut down in {n} seconds.\t"
    "سيُطفأ الحاسوب خلال {n} ثانية.|سيُطفأ الحاسوب خلال ثانية واحدة.|سيُطفأ الحاسوب خلال ثانيتين.|"
    "سيُطفأ الحاسوب خلال {n} ثوانٍ.|سيُطفأ الحاسوب خلال {n} ثانية.|سيُطفأ الحاسوب خلال {n} ثانية.\n"
    "\tTurn off now\tأطفئ الآن\n"
    "\tDownload complete\tاكتمل التنزيل\n"
    "\tDownloaded {size} ({bytes} Bytes)\tتم تنزيل {size} ({bytes} بايت)\n"
    "\tAddress\tالعنوان\n"
    "\tDownload later\tتنزيل لاحقًا\n"
    "\tAdd to queue:\tإضافة إلى قائمة الانتظار:\n"
    "\tStart the queue now\tابدأ قائمة الانتظار الآن\n"
    "\tThe file saved as\tحُفظ الملف باسم\n"
    "\tOpen with...\tفتح باستخدام...\n"
    "\tMove\tنقل\n"
    "\tServer:\tالخادم:\n";
// Each line holds a marker field, empty for ordinary texts, then the English text and its
// translation, parted by tabs. Placeholders such as {name} and {kb} keep their spelling but may
// move: the delete question puts {name} first here. The plural line has a single form, where the
// Arabic one gives six parted by '|', so the countdown reads alike for 1 and 2 seconds.
constexpr std::string_view kDownloadJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tYes\tはい\n"
    "\tNo\tいいえ\n"
    "\tOK\tOK\n"
    "\tCancel\tキャンセル\n"
    "\tClose\t閉じる\n"
    "\tOpen\t開く\n"
    "\tOpen folder\tフォルダーを開く\n"
    "\tFind\t検索\n"
    "\tFind:\t検索する文字列:\n"
    "\tFind file\tファイルの検索\n"
    "\tMatch case\t大文字と小文字を区別する\n"
    "\tMatch whole string only\t完全に一致するものだけ\n"
    "\tFile name or part of the name\tファイル名またはその一部\n"
    "\tDescription or part of the description\t説明またはその一部\n"
    "\tSite name/Download link/Parent web page/Referer\tサイト名/ダウンロードリンク/親ページ/リファラー\n"
    "\tConfirm deletion of downloads\tダウンロードの削除の確認\n"
    "\tAre you sure you want to delete \"{name}\" from Zaro Download list of downloads?\t"
    "「{name}」を Zaro Download のダウンロード一覧から削除してもよろしいですか?\n"
    "\tAlso delete the file from disk\tディスクからもファイルを削除する\n"
    "\tDon't show this dialog again\t今後このダイアログを表示しない\n"
    "\tSpeed Limiter settings\t速度制限の設定\n"
    "\tMaximum download speed for one file {kb} KBytes/sec\t1 ファイルの最大ダウンロード速度 {kb} KB/秒\n"
    "\tKBytes/sec\tKB/秒\n"
    "\tLimit all downloads together to\tすべてのダウンロードの合計を制限\n"
    "\tOnly while I'm using the computer\tコンピューターを使っている間だけ\n"
    "\tAlways turn on Speed Limiter on Zaro Download startup\tZaro Download の起動時に常に速度制限をオンにする\n"
    "\tZaro Download\tZaro Download\n"
    "\tThe download queue is done.\tダウンロードキューが完了しました。\n"
    "@plural\tThe computer will shut down in {n} second.|The computer will shut down in {n} seconds.\t"
    "{n} 秒後にコンピューターをシャットダウンします。\n"
    "\tTurn off now\t今すぐ電源を切る\n"
    "\tDownload complete\tダウンロード完了\n"
    "\tDownloaded {size} ({bytes} Bytes)\t{size} をダウンロードしました ({bytes} バイト)\n"
    "\tAddress\tアドレス\n"
    "\tDownload later\t後でダウンロード\n"
    "\tAdd to queue:\t追加先のキュー:\n"
    "\tStart the queue now\t今すぐキューを開始する\n"
    "\tThe file saved as\t保存したファイル\n"
    "\tOpen with...\tプログラムから開く...\n"
    "\tMove\t移動\n"
    "\tServer:\tサーバー:\n";

// Installed when the tests start (fixture::SampleLanguages).
const fixture::SampleLanguages kDownloadSamples({{"ar", kDownloadArabic}, {"ja", kDownloadJapanese}});
using fixture::use_language;

using fixture::wait_until;

// The main window over an App whose slots the script fills; each frame runs the windows as the
// main window's dialog pass does.
class DownloadWindowLanguages : public fixture::ScriptedWindowTest<app::App> {
 protected:
  DownloadWindowLanguages() : ScriptedWindowTest("dialogs-download-languages") {}
  void run(const Script& script) {
    // The window functions are called in every frame, whether or not a slot is filled, so a script
    // opens a window just by filling its slot. A window a script waits for must have its run
    // function in this list, or the wait ends without it.
    run_scripted(
        [](app::App& app) {
          dialogs::run_delete_window(app);
          dialogs::run_turn_off_window(app);
          dialogs::run_find_window(app);
          dialogs::run_speed_settings_window(app);
          dialogs::run_complete_windows(app);
          dialogs::run_queue_pick_window(app);
          dialogs::run_properties_windows(app);
        },
        script, std::nullopt, window::Point{100, 80});
  }
  static bool shot(UiDriver& driver, const UiWindow& w, const std::string& name) {
    // Made at the first call and then shared by all later shots, so the pictures of every round go
    // through one object.
    static fixture::Screenshots shots(ZD_DIALOG_ARTEFACTS);
    return shots.take(driver, w, name);
  }
  // Windows are told apart by title alone, and some titles are opened more than once in a round.
  // The script therefore waits for the old window to go before it fills the slot again; otherwise
  // the next wait could find the window that is still closing.
  static bool gone(UiDriver& driver, std::string_view title) { return fixture::window_gone(driver, title); }
  // The node's middle across the window.
  static float middle(const UiNode& n) { return n.rect.x + n.rect.width / 2; }
};

// Each window: opened from its slot, driven by presses, typing and keys, its answer read back from
// the App, with the buttons in the language's reading order and a screenshot in both looks.
TEST_F(DownloadWindowLanguages, EachWindowAnswersAndMirrorsInEveryLanguageAndLook) {
  // The exchange hands back the look that was set before, which the last line of the test puts
  // back. An ASSERT that fails inside the script returns from the script's lambda only, so that
  // last line is still reached.
  const bool dark_before = theme::exchange_dark_mode(false);
  // The desktop is asked nothing: the opener records what the windows hand it.
  std::mutex asked_mutex;
  // Filled by the opener and read by the script; each access holds asked_mutex, since the two need
  // not run on the same thread.
  std::vector<std::filesystem::path> asked_open_with;
  // Only open_with records its file; the other two just answer success. The lambda refers to
  // locals of this test, so the opener has to be taken out again before they go.
  platform::set_opener_for_tests(platform::Opener{
      .open = [](const std::filesystem::path&) -> std::expected<void, std::string> { return {}; },
      .open_with = [&](const std::filesystem::path& file) -> std::expected<void, std::string> {
        std::lock_guard lock(asked_mutex);
        asked_open_with.push_back(file);
        return {};
      },
      .show_item = [](const std::filesystem::path&) -> std::expected<void, std::string> { return {}; }});
  // The script reads and changes the App's state only inside host.on_ui, while the driver works on
  // the windows from outside. A value set through the driver is therefore waited for in the nodes
  // before the App is asked about it.
  run([&](Host& host) {
    UiDriver driver;
    // Three languages in two looks make six rounds over one App. What one round leaves in the
    // settings, queues and lists is still there in the next, so each step sets the state it
    // depends on and closes its window at the end.
    for (const char* language : {"en", "ar", "ja"}) {
      for (const bool dark : {false, true}) {
        // For example "ar-dark": it names the screenshots and the temporary folders, which keeps
        // the rounds from overwriting each other's files, and it marks the round in a failure's
        // trace.
        const std::string tag = fmt::format("{}-{}", language, dark ? "dark" : "light");
        SCOPED_TRACE(tag);
        host.on_ui([&] {
          theme::select_theme("classic");
          fixture::switch_look(language, dark);
        });
        // Compared as a string_view because == on two const char pointers would compare addresses,
        // not letters.
        const bool rtl = std::string_view(language) == "ar";
        // In reading order the first button stands left of the second, mirrored right to left.
        const auto in_reading_order = [&](const UiNode& first, const UiNode& second) {
          // The middles are compared, so buttons of different widths do no harm. A first button at
          // x 300 and a second at x 200, both 80 wide, have middles 340 and 240: right for Arabic,
          // wrong for English and Japanese.
          return rtl ? middle(first) > middle(second) : middle(first) < middle(second);
        };

        // The delete question: the box ticked by a press, Yes removes nothing here (no such download)
        // and clears the slot.
        host.on_ui([&] {
          host.app.slots->delete_confirm = app::DeleteConfirm{.ids = {41}, .first_name = "holiday-photos.zip"};
        });
        // Looked up after the language switch, so it is the title in this round's language. Later
        // steps reuse title and w for their own windows.
        std::string title = host.tr("Confirm deletion of downloads");
        auto w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        const auto yes = driver.wait_for_node(*w, NodeRole::button, host.tr("Yes"));
        const auto no = driver.find_node(*w, NodeRole::button, host.tr("No"));
        ASSERT_TRUE(yes && no);
        EXPECT_TRUE(yes->is_default);
        EXPECT_TRUE(in_reading_order(*yes, *no));
        const auto files = driver.find_node(*w, NodeRole::check_box, host.tr("Also delete the file from disk"));
        ASSERT_TRUE(files);
        ASSERT_TRUE(driver.press(*w, *files));
        // The node in files was read before the press and keeps its old state, so the tick is
        // looked for in fresh reads until it shows.
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, host.tr("Also delete the file from disk"),
                                         [](const UiNode& n) { return n.checked == true; }));
        // The tick goes straight into the waiting question, before any answer is given. The first
        // half of the condition guards the access to delete_files in case the slot has been
        // emptied.
        EXPECT_TRUE(host.on_ui([&] { return host.app.slots->delete_confirm && host.app.slots->delete_confirm->delete_files; }));
        ASSERT_TRUE(shot(driver, *w, fmt::format("lang-delete-{}.png", tag)));
        // Escape answers the question: the window goes and the slot is empty again, so no question
        // is left open during the next steps.
        ASSERT_TRUE(driver.send_key(*w, "Escape"));
        ASSERT_TRUE(gone(driver, title));
        EXPECT_FALSE(host.on_ui([&] { return host.app.slots->delete_confirm.has_value(); }));

        // Find: the box has the focus, typing fills it, Enter finds; Cancel stands after Find.
        host.on_ui([&] { host.app.slots->find_window = app::FindWindow{}; });
        title = host.tr("Find file");
        w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        // The box carries its caption without the colon: "Find:" becomes "Find". The cut is made
        // at the last colon of the translated text; with no colon, rfind gives npos and substr
        // keeps the whole text.
        const std::string box_name = host.tr("Find:").substr(0, host.tr("Find:").rfind(':'));
        // type_text is given the window and not a node, so the keys go to whatever has the focus.
        // Typing before the box has it could lose the first letters.
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, box_name, [](const UiNode& n) { return n.focused; }));
        ASSERT_TRUE(driver.type_text(*w, "写真 report"));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, box_name,
                                         [](const UiNode& n) { return n.value == "写真 report"; }));
        // The button is waited for in its enabled state, after the typed text has been seen in the
        // box, as Return further down relies on a search that can run.
        const auto find = driver.wait_for_node(*w, NodeRole::button, host.tr("Find"), [](const UiNode& n) { return n.enabled; });
        const auto cancel = driver.find_node(*w, NodeRole::button, host.tr("Cancel"));
        ASSERT_TRUE(find && cancel);
        EXPECT_TRUE(in_reading_order(*find, *cancel));
        ASSERT_TRUE(driver.press(*w, *driver.find_node(*w, NodeRole::check_box, host.tr("Match case"))));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, host.tr("Match case"),
                                         [](const UiNode& n) { return n.checked == true; }));
        ASSERT_TRUE(shot(driver, *w, fmt::format("lang-find-{}.png", tag)));
        // The check box was the last thing pressed, yet Return has to run the search and not flip
        // the tick back: match_case is expected to be still true in last_find.
        ASSERT_TRUE(driver.send_key(*w, "Return"));
        ASSERT_TRUE(gone(driver, title));
        EXPECT_TRUE(host.on_ui([&] {
          return !host.app.slots->find_window && host.app.slots->last_find && host.app.slots->last_find->text == "写真 report" &&
                 host.app.slots->last_find->match_case;
        }));

        // The Speed Limiter settings: OK stores the typed limit.
        host.on_ui([&] {
          // The limit goes back to 10 in every round, because OK in the round before left 320
          // there and the check at the end would then prove nothing. The two boxes get different
          // numbers, 10 and 500, so that they can be told apart by value.
          host.app.slots->speed_settings = app::SpeedSettings{.per_file_text = "10", .global_text = "500"};
          host.app.settings.speed_limit_kb = 10;
        });
        title = host.tr("Speed Limiter settings");
        w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        std::optional<UiNode> per_file;
        wait_until([&] {
          // The per-file box is found by its role and its value, written in the language's own
          // digits, and the node is copied out of the list. The result of the wait is not looked
          // at here; an empty per_file fails the ASSERT below.
          for (const UiNode& n : driver.nodes(*w))
            if (n.role == NodeRole::spin_box && n.value == i18n::in_language_digits("10")) per_file = n;
          return per_file.has_value();
        });
        const auto ok = driver.find_node(*w, NodeRole::button, host.tr("OK"));
        const auto speed_cancel = driver.find_node(*w, NodeRole::button, host.tr("Cancel"));
        ASSERT_TRUE(per_file && ok && speed_cancel);
        EXPECT_TRUE(in_reading_order(*ok, *speed_cancel));
        // The new value is given in plain digits in every language, also where the box shows its
        // number in others. It reaches the settings only with OK, where 320 is expected as a
        // number.
        ASSERT_TRUE(driver.act(*w, *per_file, widgets::NodeAction::set_value, "320"));
        ASSERT_TRUE(shot(driver, *w, fmt::format("lang-speed-{}.png", tag)));
        ASSERT_TRUE(driver.press(*w, *ok));
        ASSERT_TRUE(gone(driver, title));
        EXPECT_EQ(host.on_ui([&] { return host.app.settings.speed_limit_kb; }), 320u);

        // The countdown: Cancel is the default, after "Turn off now"; Enter cancels.
        host.on_ui([&] {
          // Half a minute leaves the countdown running while the buttons are read and the picture
          // is taken; the readings further down do not depend on the real time left.
          host.app.power_deadline = app::PowerCountdown{.deadline = std::chrono::steady_clock::now() + 30s};
        });
        title = host.tr("Zaro Download");
        w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        const auto now = driver.wait_for_node(*w, NodeRole::button, host.tr("Turn off now"));
        const auto stop = driver.find_node(*w, NodeRole::button, host.tr("Cancel"));
        ASSERT_TRUE(now && stop);
        EXPECT_TRUE(stop->is_default);
        EXPECT_TRUE(in_reading_order(*now, *stop));
        ASSERT_TRUE(shot(driver, *w, fmt::format("lang-turn-off-{}.png", tag)));
        // The line in the form the language gives the seconds left, read with the clock held there:
        // the last second read "in 1 seconds".
        const auto deadline = host.on_ui([&] { return host.app.power_deadline->deadline; });
        // One reading: the seconds left, the language it belongs to and the whole line expected. A
        // reading is skipped in the rounds of other languages, and Japanese, with its single form,
        // has none.
        struct Left {
          int seconds;
          const char* language;
          const char* line;
        };
        // The two Arabic lines are the third and the second form of the sample's plural line, for
        // 2 and for 1. Both spell the number as a word, so a window that merely put a digit into a
        // general form would fail here.
        for (const Left& left : {Left{1, "en", "The computer will shut down in 1 second."},
                                 Left{2, "en", "The computer will shut down in 2 seconds."},
                                 Left{2, "ar", "سيُطفأ الحاسوب خلال ثانيتين."},
                                 Left{1, "ar", "سيُطفأ الحاسوب خلال ثانية واحدة."}}) {
          if (std::string_view(left.language) != language) continue;
          // The clock is held at the deadline less the wanted seconds: with 2 left it stands at
          // deadline - 2 s for as long as the wait takes. The lambda stays in the App after this
          // turn of the loop, so it captures by copy, which also copies what the reference left
          // names.
          host.on_ui([&] { host.app.clocks.steady = [=] { return deadline - std::chrono::seconds(left.seconds); }; });
          EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::text, left.line)) << left.seconds << " s left";
        }
        // The real clock comes back before the window is closed. Otherwise the App's time would
        // stand still through all later windows and rounds.
        host.on_ui([&] { host.app.clocks.steady = [] { return std::chrono::steady_clock::now(); }; });
        ASSERT_TRUE(driver.send_key(*w, "Return"));
        ASSERT_TRUE(gone(driver, title));
        EXPECT_FALSE(host.on_ui([&] { return host.app.power_deadline.has_value(); }));

        // The completion window: Close drops it; the tick turns show_complete off.
        host.on_ui([&] {
          // Set anew in each round, since the tick pressed below turns it off and the App lives
          // on.
          host.app.settings.show_complete = true;
          host.app.slots->complete_dialogs.push_back(
              app::CompleteDialog{.id = 7, .file_name = "休暇の写真.zip", .size = 73'400'320, .folder = "/srv/files"});
        });
        title = host.tr("Download complete");
        w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        const auto open = driver.wait_for_node(*w, NodeRole::button, host.tr("Open"));
        const auto close = driver.find_node(*w, NodeRole::button, host.tr("Close"));
        ASSERT_TRUE(open && close);
        EXPECT_TRUE(in_reading_order(*open, *close));
        // The window joins folder and file name with a slash and shows the whole path as one text,
        // also with a name in another script.
        EXPECT_TRUE(driver.find_node(*w, NodeRole::text, "/srv/files/休暇の写真.zip"));
        ASSERT_TRUE(driver.press(*w, *driver.find_node(*w, NodeRole::check_box, host.tr("Don't show this dialog again"))));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, host.tr("Don't show this dialog again"),
                                         [](const UiNode& n) { return n.checked == true; }));
        ASSERT_TRUE(shot(driver, *w, fmt::format("lang-complete-{}.png", tag)));
        // Open with the file gone: the window stays and the main window gets the notice.
        host.on_ui([&] { host.app.slots->queued_notices.clear(); });
        // The opener of this test answers success for every file, so a notice cannot come from it:
        // the missing file has to be noticed before the opener is asked.
        ASSERT_TRUE(driver.press(*w, *open));
        EXPECT_TRUE(wait_until([&] { return host.on_ui([&] { return host.app.slots->queued_notices.size() == 1; }); }));
        EXPECT_TRUE(driver.find_node(*w, NodeRole::button, host.tr("Close")));
        ASSERT_TRUE(driver.press(*w, *close));
        ASSERT_TRUE(gone(driver, title));
        // The tick is kept in the settings although the window was left with Close.
        EXPECT_TRUE(host.on_ui([&] { return host.app.slots->complete_dialogs.empty() && !host.app.settings.show_complete; }));

        // A second completion window: its file dragged out of the drag-out area (a press that
        // moves on with the button held), and
        // "Open with..." handing the file to the desktop's chooser of programs, which closes it.
        const std::filesystem::path saved =
            std::filesystem::temp_directory_path() / fmt::format("zd-complete-{}-{}", ::getpid(), tag);
        // The folder's name holds the process id and the round's tag, so test runs side by side
        // and the rounds of one run each have their own.
        std::filesystem::create_directories(saved);
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete on disk before the window opens. Its 8 characters match the size of 8 given to
        // the dialog.
        std::ofstream(saved / "report.pdf") << "%PDF-1.7";
        host.on_ui([&] {
          // show_complete is off by now, yet the window is expected: an entry put into the list is
          // shown whatever the setting says.
          host.app.slots->complete_dialogs.push_back(
              app::CompleteDialog{.id = 8, .file_name = "report.pdf", .size = 8, .folder = saved});
        });
        w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        const auto open_with = driver.wait_for_node(*w, NodeRole::button, host.tr("Open with..."));
        ASSERT_TRUE(open_with);
        const auto drag_area = driver.find_node(*w, NodeRole::other, host.tr("Drag the file into a folder or an app"));
        ASSERT_TRUE(drag_area);
        EXPECT_TRUE(in_reading_order(*driver.find_node(*w, NodeRole::button, host.tr("Open")), *open_with));
        ASSERT_TRUE(shot(driver, *w, fmt::format("lang-complete-open-with-{}.png", tag)));
        {
          // The sink may be called from another thread than the script's, so lines is touched only
          // under this mutex.
          std::mutex lines_mutex;
          std::vector<std::string> lines;
          // The sink refers to the two locals above and must be removed before the block ends.
          // Between here and remove_sink the checks are EXPECT, not ASSERT: an early return would
          // leave the logger calling into variables that no longer exist.
          const logging::SinkId sink = logging::add_line_sink([&](std::string_view line) {
            std::lock_guard lock(lines_mutex);
            if (line.find("drag of 1 file(s) out") != std::string_view::npos) lines.emplace_back(line);
          });
          // The drag is made with the real pointer, because press, movement and release have to
          // arrive as separate events. xdotool takes the window's id as text and, with --window,
          // coordinates inside that window: an area at x 20 that is 200 wide is pressed at 120.
          const std::string x11 = std::to_string(w->x11_window);
          const int cx = static_cast<int>(drag_area->rect.x + drag_area->rect.width / 2);
          const int cy = static_cast<int>(drag_area->rect.y + drag_area->rect.height / 2);
          run_tool({"/usr/bin/xdotool", "mousemove", "--window", x11, "--sync", std::to_string(cx), std::to_string(cy)});
          run_tool({"/usr/bin/xdotool", "mousedown", "1"});
          // The press is seen in a frame of its own before the pointer moves on.
          const auto frames = [&] { return driver.frames_of(w->title); };
          // Frames are counted instead of time, so a slow machine just takes longer: with 50
          // frames at the press, the pointer moves on once the count is 53.
          const std::uint64_t pressed_at = frames();
          EXPECT_TRUE(wait_until([&] { return frames() >= pressed_at + 3; }));
          // Two moves follow each other with the button held, ending 10 to the right and 3 below
          // the pressed point, so the movement does not hang on a single event.
          run_tool({"/usr/bin/xdotool", "mousemove", "--window", x11, std::to_string(cx + 9), std::to_string(cy + 2)});
          run_tool({"/usr/bin/xdotool", "mousemove", "--window", x11, std::to_string(cx + 10), std::to_string(cy + 3)});
          // Counted from the same start as above, from 50 to 56 in that example, so the window has
          // drawn again with the button down before it is released.
          EXPECT_TRUE(wait_until([&] { return frames() >= pressed_at + 6; }));
          run_tool({"/usr/bin/xdotool", "mouseup", "1"});
          // The drag may wait up to 2 s for its grab and 10 s for the drop's answer, each longer on a
          // loaded machine: its end is waited for longer than the other steps.
          const auto drag_until = std::chrono::steady_clock::now() + 60s;
          bool ended = false;
          // The result is kept in ended inside the condition, so that after the loop it tells
          // whether the line came or the time ran out. The lock is held only while lines is looked
          // at, never during the sleep, so the sink can add its line in between.
          while (!(ended = [&] {
                   std::lock_guard lock(lines_mutex);
                   return !lines.empty();
                 }()) &&
                 std::chrono::steady_clock::now() < drag_until)
            std::this_thread::sleep_for(5ms);
          EXPECT_TRUE(ended) << "the drag of the saved file ended";
          logging::remove_sink(sink);
          std::lock_guard lock(lines_mutex);
          // Released over a window that takes drops (the dialog's own) it is dropped, elsewhere cancelled.
          if (!lines.empty()) EXPECT_EQ(lines.front().find("failed"), std::string::npos) << lines.front();
        }
        // The drag must have left the window open, as this press needs it; it is "Open with..."
        // that closes it.
        ASSERT_TRUE(driver.press(*w, *open_with));
        ASSERT_TRUE(gone(driver, title));
        EXPECT_TRUE(wait_until([&] {
          std::lock_guard lock(asked_mutex);
          // The whole list is compared, so a second call or another path would fail too. The wait
          // allows for an opener that is asked only after the window has gone.
          return asked_open_with == std::vector<std::filesystem::path>{saved / "report.pdf"};
        }));
        std::filesystem::remove_all(saved);
        {
          std::lock_guard lock(asked_mutex);
          // Emptied for the next round, whose comparison again expects exactly one file.
          asked_open_with.clear();
        }

        // "Download later": the second queue chosen in the list, the queue started; OK puts the
        // downloads into it once each.
        host.on_ui([&] {
          // Download 5 is in "Night" already and 6 is in no queue, which lets the result show that
          // 5 is not put in twice. queue_running has one entry for each queue, in the same order.
          host.app.queues = {store::Queue{.name = "Main download queue"}, store::Queue{.name = "Night", .items = {5}}};
          host.app.queue_running = {false, false};
          host.app.settings.queue_panel_later = true;
          const std::uint64_t ids[] = {5, 6};
          app::download_later(host.app, ids, false);
        });
        title = host.tr("Download later");
        w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        const std::string combo_name = host.tr("Add to queue:").substr(0, host.tr("Add to queue:").rfind(':'));
        const auto combo = driver.wait_for_node(*w, NodeRole::combo_box, combo_name);
        // The text after << is built only when the check fails; it lists the role and name of each
        // node, to show what the window held instead of the list.
        ASSERT_TRUE(combo) << combo_name << ": " << [&] {
          std::string t;
          for (const UiNode& n : driver.nodes(*w)) t += fmt::format("[{} {}] ", widgets::role_name(n.role), n.name);
          return t;
        }();
        // The first queue is chosen to begin with, so taking "Night" is a real change.
        EXPECT_EQ(combo->value, "Main download queue");
        ASSERT_TRUE(driver.act(*w, *combo, widgets::NodeAction::set_value, "Night"));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::combo_box, combo_name, [](const UiNode& n) { return n.value == "Night"; }));
        ASSERT_TRUE(driver.press(*w, *driver.find_node(*w, NodeRole::check_box, host.tr("Start the queue now"))));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, host.tr("Start the queue now"),
                                         [](const UiNode& n) { return n.checked == true; }));
        const auto pick_ok = driver.find_node(*w, NodeRole::button, host.tr("OK"));
        const auto pick_cancel = driver.find_node(*w, NodeRole::button, host.tr("Cancel"));
        ASSERT_TRUE(pick_ok && pick_cancel);
        EXPECT_TRUE(in_reading_order(*pick_ok, *pick_cancel));
        ASSERT_TRUE(shot(driver, *w, fmt::format("lang-queue-pick-{}.png", tag)));
        ASSERT_TRUE(driver.send_key(*w, "Return"));
        ASSERT_TRUE(gone(driver, title));
        EXPECT_TRUE(host.on_ui([&] {
          // Night held {5} and was given {5, 6}: it ends as {5, 6}, with 5 kept once and 6 added
          // behind it.
          return !host.app.slots->queue_pick && host.app.queues[1].items == std::vector<std::uint64_t>{5, 6} &&
                 host.app.queues[0].items.empty();
        }));
        // Cancel leaves no download waiting in no queue: they join the first queue, as without
        // the picker.
        host.on_ui([&] {
          // The queues are still as the step above left them, so Cancel should give {7} in the
          // first and leave {5, 6} in the second, even though "Night" was the choice last time.
          const std::uint64_t ids[] = {7};
          app::download_later(host.app, ids, false);
        });
        w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::button, host.tr("Cancel"))));
        ASSERT_TRUE(gone(driver, title));
        EXPECT_TRUE(host.on_ui([&] {
          return !host.app.slots->queue_pick && host.app.queues[0].items == std::vector<std::uint64_t>{7} &&
                 host.app.queues[1].items == std::vector<std::uint64_t>{5, 6};
        }));

        // File Properties of a stopped download: a typed address that is no http(s) or ftp(s)
        // address keeps the window with its message; a good one and a description go to the download.
        host.on_ui([&] {
          // The window is opened by id and finds its download in the App's list, so the entry and
          // the slot must carry the same number. The whole list is replaced, which clears away the
          // entries of earlier steps.
          app::ListEntry entry;
          entry.item.id = 9;
          entry.item.file_name = "تقرير سنوي.pdf";
          entry.item.dest = "/srv/files/تقرير سنوي.pdf";
          entry.item.url = *url::Url::parse("http://127.0.0.1:9/report.pdf");
          entry.item.status = store::DownloadStatus::stopped;
          entry.item.size = 5'242'880;
          host.app.items = {entry};
          host.app.slots->properties_windows = {app::PropertiesWindow{.id = 9}};
          // A signed-in account whose service takes the address's host.
          host.app.debrid = std::make_shared<app_debrid::DebridState>();
          // The 1 is the account's number, which set_hosts names again below. The host given there
          // is the one in the entry's address, and this is what brings up the "Through AllDebrid"
          // box looked for further down.
          host.app.debrid->registry->set_accounts({{debrid::TokenCredential{"key"}, 1, debrid::ServiceKind::all_debrid}},
                                                  std::make_shared<debrid::ServiceHub>());
          host.app.debrid->registry->set_hosts(1, {"127.0.0.1"});
        });
        title = host.tr("File Properties");
        w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        // The boxes are named by their captions, without the colon.
        const auto caption = [&](std::string_view english) {
          // The colon is cut from the translated text, not from the English one, as in the Find
          // window: "Address:" gives "Address".
          const std::string t = host.tr(english);
          return t.substr(0, t.rfind(':'));
        };
        const auto address = driver.wait_for_node(*w, NodeRole::edit, caption("Address:"));
        ASSERT_TRUE(address) << [&] {
          std::string t;
          for (const UiNode& n : driver.nodes(*w)) t += fmt::format("[{} {}] ", widgets::role_name(n.role), n.name);
          return t;
        }();
        EXPECT_EQ(address->value, "http://127.0.0.1:9/report.pdf");
        EXPECT_TRUE(driver.find_node(*w, NodeRole::text, host.on_ui([] { return dialogs::file_type_text("تقرير سنوي.pdf"); })));
        // The file's name and the path it is saved to read left to right, the name's extension at
        // its end, as the download list shows a name (read from the painted texts' shaped glyphs).
        const auto heading = driver.find_node(*w, NodeRole::text, "تقرير سنوي.pdf");
        const auto save_to = driver.find_node(*w, NodeRole::text, "/srv/files/تقرير سنوي.pdf");
        ASSERT_TRUE(heading && save_to);
        // In a right-to-left line the usual bidirectional order would put the Arabic name on the
        // right and ".pdf" on its left. The check asks for the opposite in every language: the
        // name's first letters stand left of the extension.
        EXPECT_TRUE(fixture::painted_left_of(heading->text, rtl, "تق", "pdf"));
        EXPECT_TRUE(fixture::painted_left_of(save_to->text, rtl, "srv", "تق"));
        EXPECT_TRUE(fixture::painted_left_of(save_to->text, rtl, "تق", "pdf"));
        ASSERT_TRUE(driver.act(*w, *address, widgets::NodeAction::set_value, "mailto:someone"));
        const auto props_ok = driver.find_node(*w, NodeRole::button, host.tr("OK"));
        const auto props_open = driver.find_node(*w, NodeRole::button, host.tr("Open"));
        ASSERT_TRUE(props_ok && props_open);
        EXPECT_FALSE(props_open->enabled) << "not complete";
        EXPECT_TRUE(in_reading_order(*props_open, *props_ok));
        ASSERT_TRUE(driver.press(*w, *props_ok));
        // This text is looked for in English in all rounds, as the samples hold no translation of
        // it. Finding it also shows that OK did not close the window.
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, "The address must be an http(s) or ftp(s) address"));
        // The spaces around the address are there on purpose: the download is expected to get it
        // without them.
        ASSERT_TRUE(driver.act(*w, *address, widgets::NodeAction::set_value, " http://127.0.0.1:9/new-report.pdf "));
        const auto description = driver.find_node(*w, NodeRole::edit, caption("Description:"));
        ASSERT_TRUE(description);
        ASSERT_TRUE(driver.act(*w, *description, widgets::NodeAction::set_value, "四半期 — Q3"));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, caption("Description:"),
                                         [](const UiNode& n) { return n.value == "四半期 — Q3"; }));
        const auto through = driver.find_node(*w, NodeRole::check_box, "Through AllDebrid");
        ASSERT_TRUE(through);
        // The box starts ticked for an entry whose direct flag was not set. It is the reverse of
        // that flag: taking the tick away has to leave direct true after OK.
        EXPECT_EQ(through->checked, true);
        ASSERT_TRUE(driver.press(*w, *through));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, "Through AllDebrid",
                                         [](const UiNode& n) { return n.checked == false; }));
        ASSERT_TRUE(shot(driver, *w, fmt::format("lang-properties-{}.png", tag)));
        ASSERT_TRUE(driver.send_key(*w, "Return"));
        ASSERT_TRUE(gone(driver, title));
        EXPECT_TRUE(host.on_ui([&] {
          // The list still holds the single entry put in above, so front() is the edited download.
          const app::ListEntry& e = host.app.items.front();
          return host.app.slots->properties_windows.empty() && e.item.url.href() == "http://127.0.0.1:9/new-report.pdf" &&
                 e.item.description == "四半期 — Q3" && e.item.direct;
        }));

        // File Properties of a torrent: no one server, and "Files..." to choose its files.
        host.on_ui([&] {
          app::ListEntry shared;
          shared.item.id = 12;
          shared.item.file_name = "distribution.iso";
          shared.item.dest = "/srv/files/distribution.iso";
          shared.item.url = *url::Url::parse("http://127.0.0.1:9/distribution.torrent");
          shared.item.status = store::DownloadStatus::stopped;
          // The entry is stopped like the one before; what sets it apart is the torrent field,
          // given here with a hash of 40 hexadecimal digits.
          shared.item.torrent = store::TorrentSpec{.hash = "0123456789abcdef0123456789abcdef01234567"};
          host.app.items = {shared};
          host.app.slots->properties_windows = {app::PropertiesWindow{.id = 12}};
        });
        w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, host.tr("Files...")));
        EXPECT_TRUE(driver.find_node(*w, NodeRole::text, host.tr("not one server (peers, or a helper's)")));
        ASSERT_TRUE(driver.send_key(*w, "Escape"));
        ASSERT_TRUE(gone(driver, title));

        // File Properties of a finished download: where it came from, no "Files...", Move into the
        // folder the picker answers with; OK moves the file there.
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / fmt::format("zd-properties-{}-{}", ::getpid(), tag);
        // Leftovers go first: a report.pdf already lying in "moved" would let the check after OK
        // pass without anything having been moved.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "moved");
        std::ofstream(folder / "report.pdf") << "%PDF-1.7";
        ::setenv("VORQ_TEST_MOVE_TO", (folder / "moved").c_str(), 1);
        // The properties of a finished download of 8 bytes from `server`.
        const auto show_finished = [&](std::uint64_t id, const std::string& name, const std::filesystem::path& dest,
                                       const store::ServerInfo& server) {
          host.on_ui([&] {
            // The entry replaces the whole list and the slot is filled in the same call on the UI
            // side, so no frame sees one without the other. The name also ends the address, so it
            // has to be one that a URL can hold.
            app::ListEntry done;
            done.item.id = id;
            done.item.file_name = name;
            done.item.dest = dest;
            done.item.url = *url::Url::parse("http://127.0.0.1:9/" + name);
            done.item.status = store::DownloadStatus::complete;
            done.item.size = done.item.downloaded = 8;
            done.item.server = server;
            host.app.items = {done};
            host.app.slots->properties_windows = {app::PropertiesWindow{.id = id}};
          });
        };
        show_finished(11, "report.pdf", folder / "report.pdf", {.ip = "127.0.0.1", .rtt_ms = 42});
        w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        // The loopback address is shown as a phrase and not as a country.
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, host.tr("this computer")));
        // The round trip in the language's own digits ("٤٢" in Arabic), in the line the sample leaves English.
        EXPECT_TRUE(driver.find_node(*w, NodeRole::text,
                                     "about " + host.on_ui([] { return i18n::format_integer(42); }) + " ms (near)"));
        if (std::string_view(language) == "en")  // the size as every window groups it: two spaces before the unit
          EXPECT_TRUE(driver.find_node(*w, NodeRole::text, host.on_ui([] { return app::grouped_size_text(8); }) + " (8 Bytes)"));
        EXPECT_FALSE(driver.find_node(*w, NodeRole::button, host.tr("Files...")));
        EXPECT_TRUE(driver.find_node(*w, NodeRole::text, (folder / "report.pdf").string()));
        const auto move = driver.find_node(*w, NodeRole::button, host.tr("Move"));
        const auto done_open = driver.find_node(*w, NodeRole::button, host.tr("Open"));
        ASSERT_TRUE(move && done_open);
        // Both work because the download is complete and its file is on disk; Open was disabled
        // for the stopped one.
        EXPECT_TRUE(move->enabled && done_open->enabled);
        ASSERT_TRUE(driver.press(*w, *move));
        // Move changes only the path shown: the window takes the chosen folder and keeps the
        // file's name.
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, (folder / "moved" / "report.pdf").string()));
        EXPECT_TRUE(std::filesystem::exists(folder / "report.pdf")) << "nothing moves before OK";
        ASSERT_TRUE(shot(driver, *w, fmt::format("lang-properties-done-{}.png", tag)));
        ASSERT_TRUE(driver.press(*w, *driver.find_node(*w, NodeRole::button, host.tr("OK"))));
        ASSERT_TRUE(gone(driver, title));
        // The new file is waited for, as the move may still be under way when the window has gone.
        // The old one must then be missing, which tells a move from a copy.
        EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(folder / "moved" / "report.pdf"); }));
        EXPECT_FALSE(std::filesystem::exists(folder / "report.pdf"));
        ::unsetenv("VORQ_TEST_MOVE_TO");
        std::filesystem::remove_all(folder);

        // A server with a public address: its country by name, with the flag before it (the
        // country data and flags the system ships).
        show_finished(13, "atlas.pdf", "/srv/files/atlas.pdf", {.ip = "81.2.69.160", .rtt_ms = 180});
        w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        // The name is asked for on the UI side, in the language of the round. Without country data
        // it becomes "?", which then shows up in the failure's text.
        const std::string kingdom = host.on_ui([] { return whereis::country_name("GB").value_or("?"); });
        const auto country = driver.wait_for_node(*w, NodeRole::text, kingdom);
        // The picture and the text carry the same name and differ only in their role.
        const auto flag = driver.find_node(*w, NodeRole::image, kingdom);
        ASSERT_TRUE(country && flag) << kingdom;
        // 16 / 11 is about 1.45, so ratios from about 1.25 to 1.65 pass: a flag scaled to 32 x 22
        // does, a square one does not.
        EXPECT_NEAR(flag->rect.width / flag->rect.height, 16.0 / 11.0, 0.2) << "the 16 x 11 picture";
        EXPECT_TRUE(rtl ? flag->rect.x > country->rect.x : flag->rect.x < country->rect.x) << "the flag comes first";
        ASSERT_TRUE(shot(driver, *w, fmt::format("lang-properties-country-{}.png", tag)));
        ASSERT_TRUE(driver.send_key(*w, "Escape"));
        ASSERT_TRUE(gone(driver, title));
      }
    }
  });
  // Taken out after the script has ended and before the mutex and the list it refers to go out of
  // scope.
  platform::set_opener_for_tests(std::nullopt);
  theme::exchange_dark_mode(dark_before);
}

}  // namespace
