// The progress window in a small main window on a private X server, over an App whose download
// carries a progress copy with eight connections: the tabs, the limiter's boxes, the completion
// choices, the details toggle and the buttons driven through the test driver, the App's record
// read back; the same window in Arabic and Japanese (sample translations), mirrored for Arabic, and
// screenshots of its pages, light and dark, and of a torrent download's tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "testing/painted_order.h"
#include "testing/scripted_window_test.h"
#include "testing/window_test.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/torrent/torrent_intake.h"
#include "app/torrent/torrents_state.h"
#include "errors/error_texts.h"
#include "errors/ui_wording.h"
#include "i18n/placeholders.h"
#include "texts/ui_language.h"
#include "engine/download.h"
#include "testing/pattern.h"
#include "testing/temp_folder.h"
#include "testing/ui_driver.h"
#include "torrent/torrent_create.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/tests/x_window_test.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "windows/progress/progress_windows_pass.h"
#include "windows/progress/status_texts.h"

namespace {

using namespace fixture::ui_names;

// Sample translations, over the shipped ones.
constexpr std::string_view kArabic =
    "@id\tlanguage.name\tالعربية\n"
    "\tDownload status\tحالة التنزيل\n"
    "\tSpeed Limiter\tمحدد السرعة\n"
    "\tOptions on completion\tخيارات عند الاكتمال\n"
    "\tStatus\tالحالة\n"
    "\tFile size\tحجم الملف\n"
    "\tDownloaded\tتم تنزيله\n"
    "\tTransfer rate\tمعدل النقل\n"
    "\tTime left\tالوقت المتبقي\n"
    "\tResume capability\tإمكانية الاستئناف\n"
    "\tServer\tالخادم\n"
    "\tReceiving data...\tجارٍ استلام البيانات...\n"
    "\tConnecting...\tجارٍ الاتصال...\n"
    "\tYes\tنعم\n"
    "\tPause\tإيقاف مؤقت\n"
    "\tResume\tاستئناف\n"
    "\tCancel\tإلغاء\n"
    "\t<< Hide details\t<< إخفاء التفاصيل\n"
    "\tStart positions and download progress by connections\tمواضع البدء وتقدم التنزيل حسب الاتصالات\n"
    "\tN.\tرقم\n"
    "\tInfo\tمعلومات\n"
    "\tUse Speed Limiter\tاستخدام محدد السرعة\n"
    "\tMaximum download speed:\tأقصى سرعة للتنزيل:\n"
    "\tKBytes/sec\tك.بايت/ث\n"
    "\tRemember Speed Limiter settings for this file\tتذكر إعدادات محدد السرعة لهذا الملف\n"
    "\ton download stop/resume\tعند إيقاف التنزيل أو استئنافه\n"
    "\tHide tab\tإخفاء اللسان\n"
    "\tSave To:\tحفظ في:\n"
    "\tShow download complete dialog\tإظهار مربع اكتمال التنزيل\n"
    "\tThese settings are unavailable when \"Show download complete dialog\" is turned on\t"
    "هذه الإعدادات غير متاحة عند تشغيل \"إظهار مربع اكتمال التنزيل\"\n"
    "\tHang up modem when done\tقطع اتصال المودم عند الانتهاء\n"
    "\tExit Zaro Download when done\tالخروج من زارو عند الانتهاء\n"
    "\tTurn off computer when done\tإيقاف تشغيل الحاسوب عند الانتهاء\n"
    "\tForce processes to terminate\tفرض إنهاء العمليات\n"
    "\tShut down\tإيقاف التشغيل\n"
    "\tSleep\tسكون\n"
    "\tHibernate\tإسبات\n"
    "\tFiles\tالملفات\n"
    "\tPeers\tالأقران\n"
    "\tTrackers\tالمتتبعات\n"
    "\tPieces\tالقطع\n"
    "\tGeneral\tعام\n"
    "\tShown while the torrent is downloading.\tيظهر أثناء تنزيل التورنت.\n";
// After the "@id" line, each entry is an empty field, the English text and its translation, parted
// by tabs and ended by a newline. The English is the lookup key, so it must match the program's
// text to the letter. The long entry about unavailable settings is split after its second tab;
// adjacent literals join, so no newline may stand between its halves.
constexpr std::string_view kJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tDownload status\tダウンロード状況\n"
    "\tSpeed Limiter\t速度制限\n"
    "\tOptions on completion\t完了時の動作\n"
    "\tStatus\t状態\n"
    "\tFile size\tファイルサイズ\n"
    "\tDownloaded\tダウンロード済み\n"
    "\tTransfer rate\t転送速度\n"
    "\tTime left\t残り時間\n"
    "\tResume capability\tレジューム\n"
    "\tServer\tサーバー\n"
    "\tReceiving data...\tデータを受信中...\n"
    "\tConnecting...\t接続中...\n"
    "\tYes\tはい\n"
    "\tPause\t一時停止\n"
    "\tResume\t再開\n"
    "\tCancel\tキャンセル\n"
    "\t<< Hide details\t<< 詳細を隠す\n"
    "\tStart positions and download progress by connections\t接続ごとの開始位置と進捗\n"
    "\tN.\t番号\n"
    "\tInfo\t情報\n"
    "\tUse Speed Limiter\t速度制限を使う\n"
    "\tMaximum download speed:\t最大ダウンロード速度:\n"
    "\tKBytes/sec\tKB/秒\n"
    "\tRemember Speed Limiter settings for this file\tこのファイルの速度制限の設定を覚える\n"
    "\ton download stop/resume\t停止と再開のときも\n"
    "\tHide tab\tタブを隠す\n"
    "\tSave To:\t保存先:\n"
    "\tShow download complete dialog\t完了ダイアログを表示する\n"
    "\tThese settings are unavailable when \"Show download complete dialog\" is turned on\t"
    "「完了ダイアログを表示する」がオンのときは使えません\n"
    "\tHang up modem when done\t完了したらモデムを切断する\n"
    "\tExit Zaro Download when done\t完了したら Zaro Download を終了する\n"
    "\tTurn off computer when done\t完了したらコンピューターの電源を切る\n"
    "\tForce processes to terminate\tプロセスを強制終了する\n"
    "\tShut down\tシャットダウン\n"
    "\tSleep\tスリープ\n"
    "\tHibernate\t休止状態\n"
    "\tFiles\tファイル\n"
    "\tPeers\tピア\n"
    "\tTrackers\tトラッカー\n"
    "\tPieces\tピース\n"
    "\tGeneral\t全般\n"
    "\tShown while the torrent is downloading.\tトレントのダウンロード中に表示されます。\n";

// Installed when the tests start (fixture::SampleLanguages).
const fixture::SampleLanguages kSamples({{"ar", kArabic, true}, {"ja", kJapanese, true}});
using fixture::use_language;
using fixture::wait_until;

// A download a third done on eight connections, as the engine's copy has it.
app::ListEntry web_download() {
  app::ListEntry e;
  e.item.id = 1;
  e.item.url = *url::Url::parse("http://127.0.0.1:8080/files/big-archive.zip");
  e.item.file_name = "big-archive.zip";
  e.item.dest = "/home/user/Downloads/big-archive.zip";
  e.item.size = 80'000'000;
  e.item.status = store::DownloadStatus::downloading;
  e.item.resumable = true;
  // The tests read this record back as two texts: the address becomes "this computer" and the 3
  // becomes "about 3 ms (near)". Changing either value changes what they must look for.
  e.item.server = store::ServerInfo{.ip = "127.0.0.1", .rtt_ms = 3};
  auto p = std::make_shared<download::DownloadProgress>();
  // Eight parts of 10,000,000 bytes fill the 80,000,000 of the size exactly, so the segments leave
  // no gap and do not overlap.
  const std::uint64_t part = 10'000'000;
  for (std::uint32_t i = 0; i < 8; ++i) {
    // The three figures are the segment's start, how far it has come and its end. Connection 0
    // gives 0, 5,000,000 and 10,000,000; connection 7 gives 70,000,000, 71,111,111 and 80,000,000.
    // The divisor grows with the number, so each connection stands at a different point.
    p->segments.push_back({i * part, i * part + part / (i + 2), (i + 1) * part});
    download::ConnectionInfo c;
    c.number = i;
    c.received = part / (i + 2);
    // Only the last connection is still connecting. The window test relies on this: it expects no
    // "Connecting..." text, because this row lies below the visible ones.
    if (i == 7) c.state.value = download::ConnectionState::Connecting{};
    else c.state.value = download::ConnectionState::Receiving{};
    p->connections.push_back(c);
    // The total is summed from the same quotients as the segments, so the record and its
    // connections agree: 5,000,000 + 3,333,333 + ... + 1,111,111 = 18,289,681 bytes.
    e.item.downloaded += part / (i + 2);
  }
  e.progress = std::move(p);
  return e;
}

// A stopped torrent with neither a job nor a progress copy, so a window over it has just the
// record to show. Its id differs from the web download's, which lets both stand in one list. Other
// tests take it as a base and change the fields they need.
app::ListEntry torrent_download() {
  app::ListEntry e;
  e.item.id = 2;
  e.item.url = *url::Url::magnet("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567");
  e.item.file_name = "season.torrent";
  e.item.dest = "/home/user/Downloads/season";
  e.item.size = 4'000'000;
  e.item.downloaded = 1'000'000;
  e.item.status = store::DownloadStatus::stopped;
  e.item.torrent = store::TorrentSpec{.hash = "0123456789abcdef0123456789abcdef01234567", .folder = "/home/user/Downloads"};
  return e;
}

// Each test passes a script that drives the window through a UiDriver and reads or changes the
// App's list and window slots inside host.on_ui. Checks that depend on a later frame have to wait,
// since a press and its effect are not simultaneous.
class ProgressWindowHost : public fixture::ScriptedWindowTest<app::App> {
 protected:
  ProgressWindowHost() : ScriptedWindowTest("progress-window-host") {}
  void run(const Script& script) {
    // The callback runs nothing but the progress windows' pass. A test therefore opens a window by
    // putting an entry in slots->progress_windows, and closes it by removing that entry.
    run_scripted([](app::App& app) { progress::run_progress_windows(app); }, script, std::nullopt, {100, 80});
  }
  static bool shot(UiDriver& driver, const UiWindow& w, const std::string& name) {
    // One static object serves every test in this program and is built at the first screenshot.
    static fixture::Screenshots shots(ZD_PROGRESS_ARTEFACTS);
    return shots.take(driver, w, name);
  }
  // The window of download `id` once it drew.
  static std::optional<UiWindow> window_of(UiDriver& driver, Host& host, std::uint64_t id) {
    // The title is worked out from the record on each call, and the result of find_entry is used
    // unchecked, so the download must already be in the list.
    const std::string title = host.on_ui([&] { return progress::window_title(app::find_entry(host.app, id)->item); });
    return driver.wait_for_window(title);
  }
  static bool gone(UiDriver& driver, const UiWindow& w) {
    // Windows are compared by key and not by title, so another window that happens to bear the
    // same title does not count as this one.
    return wait_until([&] { return std::ranges::none_of(driver.windows(), [&](const UiWindow& o) { return o.key == w.key; }); });
  }
  static std::optional<UiNode> any_of_role(UiDriver& driver, const UiWindow& w, NodeRole role) {
    std::optional<UiNode> found;
    // Polls until a listing holds at least one node of the role. If that listing holds several,
    // the last one wins, because each match overwrites the one before. The result is empty when
    // the wait runs out, and it is a snapshot: call again to see a later value.
    wait_until([&] {
      for (const UiNode& n : driver.nodes(w))
        if (n.role == role) found = n;
      return found.has_value();
    });
    return found;
  }
};

TEST_F(ProgressWindowHost, TabsLimiterCompletionDetailsAndButtons) {
  run([&](Host& host) {
    UiDriver d;
    host.on_ui([&] {
      host.app.items.push_back(web_download());
      // With show_complete set, the choices on the completion tab start out disabled. A later step
      // unticks the box to open them.
      host.app.slots->progress_windows.push_back(app::ProgressWindow{.id = 1, .show_complete = true});
    });
    const auto w = window_of(d, host, 1);
    ASSERT_TRUE(w);
    ASSERT_TRUE(d.wait_for_node(*w, NodeRole::text, "Receiving data..."));
    // The server row tells where the bytes come from and how far away it is.
    EXPECT_TRUE(d.wait_for_node(*w, NodeRole::text, "this computer"));
    EXPECT_TRUE(d.wait_for_node(*w, NodeRole::text, "about 3 ms (near)"));
    ASSERT_TRUE(any_of_role(d, *w, NodeRole::scroll_bar));
    // The rows of the connection list: texts of "Receiving data..." beside the status's.
    const auto receiving = [&] {
      // The expected 7 is the status text plus six visible connection rows. Seven connections are
      // receiving, but the list has room for six rows, so the seventh is not among the nodes.
      const auto nodes = d.nodes(*w);
      return std::ranges::count_if(nodes, [](const UiNode& n) { return n.name == "Receiving data..."; });
    };
    EXPECT_TRUE(wait_until([&] { return receiving() == 7; })) << receiving();
    EXPECT_FALSE(d.find_node(*w, NodeRole::text, "Connecting...")) << "the eighth connection is out of the six rows";

    // A step is an action and the condition that must follow from it. The condition does its own
    // waiting where the effect takes a frame or more to show.
    struct Step {
      const char* what;
      std::function<void()> act;
      std::function<bool()> holds;
    };
    // An ASSERT in here leaves just this lambda. A missing button is recorded as a failure, and
    // the step's condition is still checked afterwards.
    const auto press = [&](NodeRole role, const char* name) {
      const auto n = d.wait_for_node(*w, role, name);
      ASSERT_TRUE(n) << name;
      ASSERT_TRUE(d.press(*w, *n));
    };
    // The predicate is part of the wait, so a node that exists but is not yet ticked or enabled is
    // looked at again instead of failing at once.
    const auto node_is = [&](NodeRole role, const char* name, const std::function<bool(const UiNode&)>& holds) {
      return d.wait_for_node(*w, role, name, holds).has_value();
    };
    const auto checked = [](const UiNode& n) { return n.checked.value_or(false); };
    const auto enabled = [](const UiNode& n) { return n.enabled; };
    const auto own_limit = [&] { return host.on_ui([&] { return app::find_entry(host.app, 1)->item.own_limit; }); };
    // Returns a copy, so a check reads one consistent state. In it after_done is an optional: the
    // shut-down step expects a held value of 0, which is not the same as holding nothing, and the
    // Sleep step expects 1 << 24, which is 16,777,216.
    const auto state = [&] { return host.on_ui([&] { return host.app.slots->progress_windows.at(0); }); };
    // The steps share one window and build on each other, so their order matters: the limit has to
    // be in use before it can be typed, and typed before it is remembered. The box counts in KB
    // and the record in bytes, so "25" is kept as 25 * 1024 = 25,600. "3x0" loses its letter,
    // reads as 30 and is kept as 30,720.
    const std::vector<Step> steps{
        {"the limiter's tab", [&] { press(NodeRole::tab, "Speed Limiter"); },
         [&] { return node_is(NodeRole::check_box, "Use Speed Limiter", [](const UiNode& n) { return !*n.checked; }); }},
        {"the box is off until the limiter is used",
         [&] {}, [&] { return !any_of_role(d, *w, NodeRole::edit)->enabled; }},
        {"use the limiter", [&] { press(NodeRole::check_box, "Use Speed Limiter"); },
         [&] { return node_is(NodeRole::check_box, "Use Speed Limiter", checked); }},
        {"25 KB/s set by the driver, not remembered",
         [&] { ASSERT_TRUE(d.set_value(*w, *any_of_role(d, *w, NodeRole::edit), "25")); },
         [&] { return wait_until([&] { return !own_limit() && state().speed_text == "25"; }); }},
        {"remembered: the download keeps 25 KB/s", [&] { press(NodeRole::check_box, "Remember Speed Limiter settings for this file on download stop/resume"); },
         [&] { return wait_until([&] { return own_limit() == std::optional<std::uint64_t>(25 * 1024); }); }},
        {"letters are dropped from the box",
         [&] { ASSERT_TRUE(d.set_value(*w, *any_of_role(d, *w, NodeRole::edit), "3x0")); },
         [&] { return wait_until([&] { return own_limit() == std::optional<std::uint64_t>(30 * 1024); }); }},
        {"hide the tab", [&] { press(NodeRole::button, "Hide tab"); },
         [&] {
           // The tab must first leave the window; only then is the state read. The limiter's tab
           // is recorded by its index, 1, counted from the status tab at 0.
           return wait_until([&] { return !d.find_node(*w, NodeRole::tab, "Speed Limiter"); }) &&
                  state().hidden_tabs == std::vector<std::uint8_t>{1};
         }},
        {"the completion tab", [&] { press(NodeRole::tab, "Options on completion"); },
         [&] { return node_is(NodeRole::check_box, "Exit Zaro Download when done", [](const UiNode& n) { return !n.enabled; }); }},
        {"without the complete dialog the choices open",
         [&] { press(NodeRole::check_box, "Show download complete dialog"); },
         [&] { return node_is(NodeRole::check_box, "Turn off computer when done", enabled); }},
        {"turn off arms a shut-down", [&] { press(NodeRole::check_box, "Turn off computer when done"); },
         [&] { return wait_until([&] { return state().after_done == std::optional<std::uint32_t>(0U << 24); }); }},
        {"Sleep from the list", [&] { ASSERT_TRUE(d.set_value(*w, *any_of_role(d, *w, NodeRole::combo_box), "Sleep")); },
         [&] { return wait_until([&] { return state().after_done == std::optional<std::uint32_t>(1U << 24); }); }},
        {"hide the details", [&] { press(NodeRole::button, "<< Hide details"); },
         [&] {
           // No "Receiving data..." may remain at all. The rows go with the details, and the
           // status text is absent because the completion tab is the selected one; on the status
           // tab the count would stay at 1.
           return node_is(NodeRole::button, "Show details >>", enabled) && !state().details_shown &&
                  wait_until([&] { return receiving() == 0; });
         }},
        {"pause", [&] { press(NodeRole::button, "Pause"); },
         [&] { return wait_until([&] { return host.on_ui([&] { return host.app.user_stopped.contains(1); }); }); }},
    };
    // The trace names the step in a failure message. EXPECT lets the later steps run after a
    // failed one, although they may then fail in its wake.
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      s.act();
      EXPECT_TRUE(s.holds());
    }
    ASSERT_TRUE(shot(d, *w, "progress-host-completion-en.png"));

    // A paused download offers Resume; Cancel closes the window and drops its state.
    host.on_ui([&] { app::find_entry(host.app, 1)->item.status = store::DownloadStatus::stopped; });
    const auto w2 = window_of(d, host, 1);
    ASSERT_TRUE(d.wait_for_node(*w2, NodeRole::button, "Resume", enabled));
    press(NodeRole::button, "Cancel");
    EXPECT_TRUE(gone(d, *w2));
    EXPECT_TRUE(host.on_ui([&] { return host.app.slots->progress_windows.empty(); }));
  });
}

// What the window shows of a download's record alone: a waiting one with a kept limit of 512
// bytes a second, and one that failed without an error text.
TEST_F(ProgressWindowHost, WaitingAndFailedDownloadsFromTheirRecords) {
  run([&](Host& host) {
    UiDriver d;
    host.on_ui([&] {
      // The torrent sample serves as a plain web download once its torrent part is reset. It has
      // no progress copy, so all that the window shows must come from the record.
      app::ListEntry waiting = torrent_download();
      waiting.item.id = 3;
      waiting.item.torrent.reset();
      waiting.item.file_name = "later.iso";
      waiting.item.url = *url::Url::parse("http://127.0.0.1:8080/later.iso");
      waiting.item.status = store::DownloadStatus::queued;
      waiting.item.own_limit = 512;
      host.app.items.push_back(std::move(waiting));
      // Only the id is given. The ticked limiter, its box and remember_limit, which are checked
      // below, must therefore be taken over from the download's own_limit.
      host.app.slots->progress_windows.push_back(app::ProgressWindow{.id = 3});
    });
    const auto w = window_of(d, host, 3);
    ASSERT_TRUE(w);
    ASSERT_TRUE(d.wait_for_node(*w, NodeRole::text, "Waiting"));
    EXPECT_TRUE(d.wait_for_node(*w, NodeRole::button, "Pause", [](const UiNode& n) { return !n.enabled; }));
    ASSERT_TRUE(d.press(*w, *d.wait_for_node(*w, NodeRole::tab, "Speed Limiter")));
    EXPECT_TRUE(d.wait_for_node(*w, NodeRole::check_box, "Use Speed Limiter", [](const UiNode& n) { return *n.checked; }));
    const auto box = any_of_role(d, *w, NodeRole::edit);
    ASSERT_TRUE(box);
    // 512 bytes a second is half a KB. The box shows 1 and not 0, so a small limit still reads as
    // a limit.
    EXPECT_EQ(box->value, "1");
    EXPECT_TRUE(host.on_ui([&] { return host.app.slots->progress_windows.at(0).remember_limit; }));

    host.on_ui([&] {
      auto& item = app::find_entry(host.app, 3)->item;
      item.status = store::DownloadStatus::error;
      // The limiter's tab is still open from the checks above, and the error text stands on the
      // status tab, so tab 0 is selected along with the new status.
      host.app.slots->progress_windows.at(0).selected_tab = 0;
    });
    EXPECT_TRUE(d.wait_for_node(*w, NodeRole::text, "Error: unknown"));
    EXPECT_TRUE(d.wait_for_node(*w, NodeRole::button, "Resume", [](const UiNode& n) { return n.enabled; }));
    // The engine's reason as the list keeps it, in the window's language: the room every drive
    // keeps free is named.
    constexpr std::string_view kNoRoom =
        "not enough disk space: {needed} needed, {free} free (the last {reserve} of a drive are kept free)";
    errors::use_ui_language();  // as the program's start does
    for (const char* language : {"en", "ar", "ja"}) {
      SCOPED_TRACE(language);
      // The error is stored as finished text in the language of the moment, so it is made anew for
      // each language. Switching the language, making the text and reading its translation happen
      // in one on_ui call, which keeps all three results in the same language.
      const auto [error, lead, shown] = host.on_ui([&] {
        use_language(language);
        auto& item = app::find_entry(host.app, 3)->item;
        // The two figures are 17 * 1,048,576 = 17,825,792 bytes and 0 bytes.
        item.error = errors::user_error_text(download::DownloadError::NoSpace{17 * 1'048'576, 0});
        const std::string_view sentence = i18n::tr(kNoRoom);
        // The lead is the sentence up to its first placeholder, in English "not enough disk space:
        // ". It is compared in place of the whole sentence because the figures are filled in by
        // the code under test. A translation that opened with a placeholder would give an empty
        // lead, which any text starts with.
        return std::tuple{*item.error, std::string(sentence.substr(0, sentence.find('{'))),
                          intl::fill_placeholders(i18n::tr("Error: {error}"), {{"error", *item.error}})};
      });
      EXPECT_TRUE(error.starts_with(lead)) << error << " / " << lead;
      // In English the reserve's figure must have been filled in. In the other languages the
      // English words must be gone, which also catches an untranslated sentence that would match
      // its own lead.
      if (std::string_view(language) == "en") {
        EXPECT_NE(error.find("(the last 128"), std::string::npos) << error;
      } else {
        EXPECT_EQ(error.find("disk space"), std::string::npos) << error << " / " << lead;
      }
      EXPECT_TRUE(d.wait_for_node(*w, NodeRole::text, shown));
      ASSERT_TRUE(shot(d, *w, fmt::format("progress-host-no-room-{}.png", language)));
    }
    // The Cancel button is looked up by its English name next, so the language has to be back
    // before that.
    host.on_ui([&] { use_language("en"); });
    // Cancel without a running job only closes the window.
    ASSERT_TRUE(d.press(*w, *d.wait_for_node(*w, NodeRole::button, "Cancel")));
    EXPECT_TRUE(gone(d, *w));
    EXPECT_TRUE(host.on_ui([&] { return app::find_entry(host.app, 3) != nullptr && host.app.user_stopped.empty(); }));
  });
}

TEST_F(ProgressWindowHost, ThreeLanguagesLightAndDarkWithTheTorrentTabs) {
  // The call sets light mode and hands back the mode that was in force, which is kept for the end
  // of the test.
  const bool dark_before = theme::exchange_dark_mode(false);
  run([&](Host& host) {
    UiDriver d;
    host.on_ui([&] {
      host.app.items.push_back(web_download());
      host.app.items.push_back(torrent_download());
    });
    // Three languages in two looks make six rounds. Each round takes four screenshots, 24 in all,
    // and the suffix of language and look keeps their names apart.
    for (const char* language : {"en", "ar", "ja"}) {
      for (const bool dark : {false, true}) {
        SCOPED_TRACE(fmt::format("{} {}", language, dark ? "dark" : "light"));
        host.on_ui([&] {
          fixture::switch_look(language, dark);
          // The whole list is replaced by a fresh entry, so no tab or setting chosen in the round
          // before carries over.
          host.app.slots->progress_windows = {app::ProgressWindow{.id = 1}};
        });
        const auto w = window_of(d, host, 1);
        ASSERT_TRUE(w);
        const std::string receiving = host.tr("Receiving data...");
        ASSERT_TRUE(d.wait_for_node(*w, NodeRole::text, receiving));
        // Proves that the sample translation is in force. Without it, host.tr would return the
        // English text, the window would show the same, and the waits would pass on an
        // untranslated window.
        if (std::string_view(language) != "en") EXPECT_NE(receiving, "Receiving data...");
        // Mirrored for Arabic: Cancel stands left of Pause, the values right of the rows' start.
        const auto pause = d.wait_for_node(*w, NodeRole::button, host.tr("Pause"));
        const auto cancel = d.wait_for_node(*w, NodeRole::button, host.tr("Cancel"));
        ASSERT_TRUE(pause && cancel);
        // Both sides are truth values, so this tests two things: Cancel is left of Pause in
        // Arabic, and it is not in English or Japanese.
        EXPECT_EQ(cancel->rect.x < pause->rect.x, std::string_view(language) == "ar");
        // One window, one digit system: the server's round trip and the connections' numbers too.
        if (std::string_view(language) == "ar") {
          EXPECT_TRUE(d.wait_for_node(*w, NodeRole::text, "\u0661"));  // connection 1
          const auto nodes = d.nodes(*w);
          EXPECT_FALSE(std::ranges::any_of(nodes, [](const UiNode& n) { return n.name == "1" || n.name == "2"; }));
          // The 3 of the round trip is sought as the Arabic-Indic digit U+0663. The parenthesis
          // tells this text from others that may hold the same digit, such as a connection's
          // number.
          const auto trip = std::ranges::find_if(nodes, [&](const UiNode& n) { return n.name.contains("(") && n.name.contains("\u0663"); });
          EXPECT_NE(trip, nodes.end()) << "about \u0663 ms";
        }
        const std::string suffix = fmt::format("{}-{}", language, dark ? "dark" : "light");
        ASSERT_TRUE(shot(d, *w, fmt::format("progress-host-status-{}.png", suffix)));
        ASSERT_TRUE(d.press(*w, *d.wait_for_node(*w, NodeRole::tab, host.tr("Speed Limiter"))));
        // Waiting for a box that belongs to the tab makes sure its page is drawn before the
        // screenshot is taken.
        ASSERT_TRUE(d.wait_for_node(*w, NodeRole::check_box, host.tr("Use Speed Limiter")));
        if (std::string_view(language) == "ar") {
          // The limit box's number too.
          EXPECT_TRUE(wait_until([&] {
            const auto box = any_of_role(d, *w, NodeRole::edit);
            return box && box->value == "\u0661\u0660";
          })) << "10 KB/s in Arabic-Indic digits";
        }
        ASSERT_TRUE(shot(d, *w, fmt::format("progress-host-limiter-{}.png", suffix)));
        ASSERT_TRUE(d.press(*w, *d.wait_for_node(*w, NodeRole::tab, host.tr("Options on completion"))));
        ASSERT_TRUE(d.wait_for_node(*w, NodeRole::check_box, host.tr("Hang up modem when done")));
        ASSERT_TRUE(shot(d, *w, fmt::format("progress-host-completion-{}.png", suffix)));

        host.on_ui([&] { host.app.slots->progress_windows.clear(); });
        // The old window must be gone before the next one is sought. Windows are found by title,
        // and the next look of the same language opens one for the same download, so a leftover
        // could be taken for the new one.
        ASSERT_TRUE(gone(d, *w));
        host.on_ui([&] { host.app.slots->progress_windows = {app::ProgressWindow{.id = 2}}; });
        const auto t = window_of(d, host, 2);
        ASSERT_TRUE(t);
        ASSERT_TRUE(d.wait_for_node(*t, NodeRole::tab, host.tr("Pieces")));
        ASSERT_TRUE(shot(d, *t, fmt::format("progress-host-torrent-{}.png", suffix)));
        host.on_ui([&] { host.app.slots->progress_windows.clear(); });
        ASSERT_TRUE(gone(d, *t));
      }
    }
    host.on_ui([&] { use_language("en"); });
  });
  // An ASSERT that fails in the script leaves the script's lambda and not this function, so the
  // earlier mode is restored in that case too.
  theme::exchange_dark_mode(dark_before);
}

// A torrent's Files tab puts each file's tick at the start of its row, before its name: left of it
// in English, right of it in Arabic. In Arabic the tick stood at the far left, after the name and
// its figures. A file's name reads left to right there, its extension at its end.
TEST_F(ProgressWindowHost, TheTorrentFilesTicksStandBeforeTheirNamesInEitherDirection) {
  // The folder is declared outside the script, so it outlives the session, which keeps its home
  // and the torrent's files in it.
  const fixture::TempFolder data("progress-torrent");
  std::filesystem::create_directories(data.path() / "pair");
  fixture::write_pattern_file(data.path() / "pair" / "first.bin", 40000);
  fixture::write_pattern_file(data.path() / "pair" / "second.bin", 50000);
  const std::string arabic = "تقرير سنوي.pdf";
  fixture::write_pattern_file(data.path() / "pair" / arabic, 30000);
  const auto created = torrent::create_torrent(data.path() / "pair");
  ASSERT_TRUE(created);
  run([&](Host& host) {
    UiDriver d;
    // Held paused by the running session: the tab lists its files from there.
    host.on_ui([&] {
      torrents::ensure_torrents(host.app);
      // The configuration is set before the session starts. With DHT and local discovery off and
      // the address bound to loopback, the session does not look for peers beyond this computer.
      host.app.torrents->set_config(torrent::SessionConfig{.home = data.path() / "session", .dht = false,
                                                          .local_discovery = false, .bind_address = "127.0.0.1"});
    });
    auto session = host.app.torrents->start_session({created->info_hash});
    ASSERT_TRUE(session) << session.error();
    ASSERT_TRUE((*session)->add(created->bytes, {.folder = data.path() / "pair", .start_paused = true}));
    host.on_ui([&] {
      auto entry = torrent_download();
      // The created torrent's hash ties this list entry to the torrent the session holds. The
      // entry's magnet address keeps the sample hash, so the window has to go by the torrent field
      // to find the files.
      entry.item.torrent->hash = created->info_hash;
      host.app.items.push_back(std::move(entry));
    });
    for (const char* language : {"en", "ar"}) {
      SCOPED_TRACE(language);
      host.on_ui([&] {
        fixture::switch_look(language, false);
        host.app.slots->progress_windows = {app::ProgressWindow{.id = 2}};
      });
      const auto w = window_of(d, host, 2);
      ASSERT_TRUE(w);
      // The tick and the name beside it carry the same text, so the role is what tells them apart.
      // Both positions are read in the same window and compared by their left edges.
      const auto tick = d.wait_for_node(*w, NodeRole::check_box, "first.bin");
      const auto name = d.wait_for_node(*w, NodeRole::text, "first.bin");
      ASSERT_TRUE(tick && name);
      const bool rtl = std::string_view(language) == "ar";
      if (rtl) {
        EXPECT_GT(tick->rect.x, name->rect.x) << "the tick stands left of the name";
      } else {
        EXPECT_LT(tick->rect.x, name->rect.x);
      }
      // A file name reads as the download list shows it: its words, then its extension, from left
      // to right in either direction (read from the painted text's shaped glyphs).
      const auto arabic_name = d.wait_for_node(*w, NodeRole::text, arabic);
      ASSERT_TRUE(arabic_name);
      // The first two letters of the name must be painted left of its extension, and the
      // expectation is the same for both window directions. The direction is passed along because
      // the glyphs are read from text shaped for it.
      EXPECT_TRUE(fixture::painted_left_of(arabic_name->text, rtl, "تق", "pdf"))
          << "the name's words, then its extension, left to right";
      host.on_ui([&] { host.app.slots->progress_windows.clear(); });
      ASSERT_TRUE(gone(d, *w));
    }
    host.on_ui([&] { use_language("en"); });
    // The session is stopped when the last window over it has closed, and while the folder it
    // works in still exists.
    host.app.torrents->stop_session(true);
  });
}

}  // namespace
