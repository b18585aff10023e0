// The Options window on a private X server, opened from the App's slot by the main window's pass:
// opened on a page by its key, that page's tab selected; the connections count, the many
// connections check and the download limits changed through the test driver; OK merging them
// into the App's settings (keeping a key the App changed meanwhile), Escape dropping them; Ctrl+Tab
// and a click on a tab changing the page; three pages' headings with their pictures. In English,
// Arabic and Japanese, light and dark; screenshots go to the artefacts folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <functional>
#include <fmt/format.h>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/ui_tasks.h"
#include "app/actions/action_window.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/options/options_open.h"
#include "texts/language_digits.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "ui/paint/image_loader.h"
#include "ui/renderer/start_loop.h"
#include "ui/text/caption.h"
#include "ui/text/ui_translation.h"
#include "ui/text/style_shapers.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/classic_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/tests/x_window_test.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "nmhost/registration.h"
#include "windows/options/options_window.h"
#include "windows/language/language_rows.h"
#include "ui/controls/edit_geometry.h"
#include "windows/language/language_window.h"
#include "windows/options/tests/page_samples.h"
#include "windows/optpages/pairing_window.h"
#include "app/remote/remote_service.h"
#include "core/runtime.h"
#include "testing/child_process.h"
#include "testing/temp_folder.h"
#include "engine/tests/dns_test_support.h"
#include "app/debrid/debrid_state.h"
#include "testing/fixture_server.h"
#include "store/category_model.h"
#include "windows/pickers/tests/fake_portal.h"
#include <nlohmann/json.hpp>

namespace {

using namespace fixture::ui_names;

// The limit that wait_for hands to fixture::wait_until. The driver's own waits (wait_for_node,
// wait_for_window) don't take it, so changing it affects only the conditions that go through
// wait_for.
constexpr auto kDeadline = 20s;

// Sample translations in each script (no translation ships with the program yet).
constexpr std::string_view kArabic =
    "@id\tlanguage.name\tالعربية\n"
    "\tZaro Download Configuration\tإعدادات زارو للتنزيل\n"
    "\tGeneral\tعام\n"
    "\tFile types\tأنواع الملفات\n"
    "\tSave to\tالحفظ في\n"
    "\tDownloads\tالتنزيلات\n"
    "\tConnection\tالاتصال\n"
    "\tRemote\tعن بعد\n"
    "\tProxy / Socks\tالوكيل\n"
    "\tSites Logins\tدخول المواقع\n"
    "\tAccounts\tالحسابات\n"
    "\tSounds\tالأصوات\n"
    "\tRegional\tالإقليمية\n"
    "\tArchives\tالأرشيفات\n"
    "\tConnections and Limits\tالاتصالات والحدود\n"
    "\tMax. connections number\tالحد الأقصى لعدد الاتصالات\n"
    "\tDefault max. conn. number\tالعدد الافتراضي للاتصالات\n"
    "\tAllow more than {n} connections\tالسماح بأكثر من {n} اتصالًا\n"
    "\tDownload limits\tحدود التنزيل\n"
    "\tDownload no more than\tلا تنزّل أكثر من\n"
    "\tMBytes\tميغابايت\n"
    "\tevery\tكل\n"
    "\thours\tساعات\n"
    "\tShow warning before stopping downloads\tإظهار تحذير قبل إيقاف التنزيلات\n"
    "\tRemote control\tالتحكم عن بعد\n"
    "\tLet phones and computers on the local network control Zaro\tالسماح للهواتف والحواسيب في الشبكة المحلية بالتحكم في زارو\n"
    "\tListen on:\tالاستماع على:\n"
    "\tPort:\tالمنفذ:\n"
    "\tStatus\tالحالة\n"
    "\tOff: nothing on the network can reach Zaro.\tمتوقف: لا شيء في الشبكة يصل إلى زارو.\n"
    "\tOn. On the phone, open this address:\tيعمل. افتح هذا العنوان على الهاتف:\n"
    "\tThe changes apply when you click OK.\tتسري التغييرات عند النقر على موافق.\n"
    "\tCertificate (SHA-256): {fingerprint}\tالشهادة (SHA-256): {fingerprint}\n"
    "\tPaired devices:\tالأجهزة المقترنة:\n"
    "\tDevice\tالجهاز\n"
    "\tPaired\tالاقتران\n"
    "\tLast seen\tآخر ظهور\n"
    "\tPair a device...\tاقتران جهاز...\n"
    "\tPair a device\tاقتران جهاز\n"
    "\tRemove\tإزالة\n"
    "\tDone\tتم\n"
    "\tClose\tإغلاق\n"
    "\tEvery local network address\tكل عناوين الشبكة المحلية\n"
    "\tThis computer only (127.0.0.1)\tهذا الحاسوب فقط (127.0.0.1)\n"
    "\tTurn on the remote control first.\tشغّل التحكم عن بعد أولًا.\n"
    "\t{device} is paired. It can control Zaro now.\tتم اقتران {device}. يمكنه التحكم في زارو الآن.\n"
    "\tOnly paired devices see or change anything. The first time, the phone's browser warns about Zaro's own certificate: its fingerprint is the one above.\tلا ترى الأجهزة ولا تغيّر شيئًا إلا إذا كانت مقترنة. في المرة الأولى يحذّر متصفح الهاتف من شهادة زارو الخاصة: بصمتها هي المعروضة أعلاه.\n"
    "\tExceptions:\tالاستثناءات:\n"
    "\tServer\tالخادم\n"
    "\tNumber\tالعدد\n"
    "\tNew\tجديد\n"
    "\tDelete\tحذف\n"
    "\tEdit\tتحرير\n"
    "\tNew exception\tاستثناء جديد\n"
    "\tEdit exception\tتحرير الاستثناء\n"
    "\tServer:\tالخادم:\n"
    "\tConnections:\tالاتصالات:\n"
    "\tCancel\tإلغاء\n"
    "\tDNS:\tDNS:\n"
    "\tThe system's DNS\tنظام أسماء النظام\n"
    "\tAnother DNS...\tنظام أسماء آخر...\n"
    "\tSettings...\tالإعدادات...\n"
    "\tDNS settings\tإعدادات نظام الأسماء\n"
    "\tAsk it with:\tاسأله عبر:\n"
    "\tServers:\tالخوادم:\n"
    "\tTest\tاختبار\n"
    "\tIf it can't be reached, use the system's DNS\tإن تعذّر الوصول إليه فاستخدم نظام أسماء النظام\n"
    "\tDebrid service accounts\tحسابات خدمات ديبريد\n"
    "\tService\tالخدمة\n"
    "\tAccount\tالحساب\n"
    "\tState\tالحالة\n"
    "\tAdd...\tإضافة...\n"
    "\tUp\tلأعلى\n"
    "\tDown\tلأسفل\n"
    "\tAdd an account\tإضافة حساب\n"
    "\tService:\tالخدمة:\n"
    "\tSign in in the browser\tتسجيل الدخول في المتصفح\n"
    "\tUse the token\tاستخدام الرمز\n"
    "\tFind my token\tأين أجد رمزي\n"
    "\tPaste your API key (from the service's Account page):\tالصق مفتاح API (من صفحة الحساب في الخدمة):\n"
    "\tOr paste your API token:\tأو الصق رمز API:\n"
    "\tsigned out: sign in again\tخرجت: سجّل الدخول مجددًا\n"
    "\tSigned in as {user} ({state})\tتم الدخول باسم {user} ({state})\n"
    "\tOK\tموافق\n"
    "\tHelp\tمساعدة\n";
// The same keys as kArabic, in the same order. A line has three tab-separated fields: the middle
// one is the English text used as the key and the last one is the translation; the first line is
// marked @id and is keyed by language.name instead. Placeholders such as {n}, {device} and
// {fingerprint} stand in the translation under the same names, because the texts are filled in by
// name. A tab missing from a line would shift its fields.
constexpr std::string_view kJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tZaro Download Configuration\tZaro Download の設定\n"
    "\tGeneral\t全般\n"
    "\tFile types\tファイルの種類\n"
    "\tSave to\t保存先\n"
    "\tDownloads\tダウンロード\n"
    "\tConnection\t接続\n"
    "\tRemote\tリモート\n"
    "\tProxy / Socks\tプロキシ\n"
    "\tSites Logins\tサイトのログイン\n"
    "\tAccounts\tアカウント\n"
    "\tSounds\tサウンド\n"
    "\tRegional\t地域\n"
    "\tArchives\tアーカイブ\n"
    "\tConnections and Limits\t接続と制限\n"
    "\tMax. connections number\t最大接続数\n"
    "\tDefault max. conn. number\t既定の最大接続数\n"
    "\tAllow more than {n} connections\t{n} を超える接続を許可する\n"
    "\tDownload limits\tダウンロードの制限\n"
    "\tDownload no more than\tダウンロードの上限\n"
    "\tMBytes\tMB\n"
    "\tevery\t期間\n"
    "\thours\t時間ごと\n"
    "\tShow warning before stopping downloads\tダウンロードを止める前に警告する\n"
    "\tRemote control\tリモート操作\n"
    "\tLet phones and computers on the local network control Zaro\tローカルネットワーク上のスマートフォンやコンピューターから Zaro を操作できるようにする\n"
    "\tListen on:\t待ち受け:\n"
    "\tPort:\tポート:\n"
    "\tStatus\t状態\n"
    "\tOff: nothing on the network can reach Zaro.\tオフ: ネットワークから Zaro には接続できません。\n"
    "\tOn. On the phone, open this address:\tオン。スマートフォンでこのアドレスを開いてください:\n"
    "\tThe changes apply when you click OK.\t変更は OK を押すと反映されます。\n"
    "\tCertificate (SHA-256): {fingerprint}\t証明書 (SHA-256): {fingerprint}\n"
    "\tPaired devices:\tペアリング済みの機器:\n"
    "\tDevice\t機器\n"
    "\tPaired\tペアリング\n"
    "\tLast seen\t最終接続\n"
    "\tPair a device...\t機器をペアリング...\n"
    "\tPair a device\t機器のペアリング\n"
    "\tRemove\t削除\n"
    "\tDone\t完了\n"
    "\tClose\t閉じる\n"
    "\tEvery local network address\tすべてのローカルネットワークアドレス\n"
    "\tThis computer only (127.0.0.1)\tこのコンピューターのみ (127.0.0.1)\n"
    "\tTurn on the remote control first.\t先にリモート操作をオンにしてください。\n"
    "\t{device} is paired. It can control Zaro now.\t{device} をペアリングしました。Zaro を操作できます。\n"
    "\tOnly paired devices see or change anything. The first time, the phone's browser warns about Zaro's own certificate: its fingerprint is the one above.\tペアリングした機器だけが内容を見たり変更したりできます。初回はスマートフォンのブラウザーが Zaro 独自の証明書について警告します。その指紋は上に表示されたものです。\n"
    "\tExceptions:\t例外:\n"
    "\tServer\tサーバー\n"
    "\tNumber\t数\n"
    "\tNew\t新規\n"
    "\tDelete\t削除\n"
    "\tEdit\t編集\n"
    "\tNew exception\t新しい例外\n"
    "\tEdit exception\t例外の編集\n"
    "\tServer:\tサーバー:\n"
    "\tConnections:\t接続数:\n"
    "\tCancel\tキャンセル\n"
    "\tDNS:\tDNS:\n"
    "\tThe system's DNS\tシステムの DNS\n"
    "\tAnother DNS...\t別の DNS...\n"
    "\tSettings...\t設定...\n"
    "\tDNS settings\tDNS の設定\n"
    "\tAsk it with:\t問い合わせ方法:\n"
    "\tServers:\tサーバー:\n"
    "\tTest\tテスト\n"
    "\tIf it can't be reached, use the system's DNS\t接続できないときはシステムの DNS を使う\n"
    "\tDebrid service accounts\tデブリッドサービスのアカウント\n"
    "\tService\tサービス\n"
    "\tAccount\tアカウント\n"
    "\tState\t状態\n"
    "\tAdd...\t追加...\n"
    "\tUp\t上へ\n"
    "\tDown\t下へ\n"
    "\tAdd an account\tアカウントの追加\n"
    "\tService:\tサービス:\n"
    "\tSign in in the browser\tブラウザーでサインイン\n"
    "\tUse the token\tトークンを使う\n"
    "\tFind my token\tトークンの場所\n"
    "\tPaste your API key (from the service's Account page):\tAPI キーを貼り付け (サービスのアカウントページから):\n"
    "\tOr paste your API token:\tまたは API トークンを貼り付け:\n"
    "\tsigned out: sign in again\tサインアウト: もう一度サインインしてください\n"
    "\tSigned in as {user} ({state})\t{user} としてサインイン ({state})\n"
    "\tOK\tOK\n"
    "\tHelp\tヘルプ\n";

// A namespace-scope object, so it is built before main runs a test that calls use_language("ar")
// or use_language("ja"). The tables above don't hold every text the tests compare:
// TheChosenLanguageReachesTheOpenWindowOnFourPages expects "Cookies for video sites" to read
// differently from English, so that translation has to come from the page tables of options_test.
const fixture::SampleLanguages kSamples({{"ar", kArabic, false, options_test::kArabicPages},
                                         {"ja", kJapanese, false, options_test::kJapanesePages}});
using fixture::use_language;

// For conditions that aren't a node or a window of the driver, such as a value in the App or the
// state of the remote service. A condition that reads the App has to go through host.on_ui inside
// `done`, because it is evaluated from the script and not from the window's frame.
bool wait_for(const std::function<bool()>& done) { return fixture::wait_until(done, kDeadline); }

// What a script holds: the App the Options window runs on.
using OptionsHost = fixture::WindowScript<app::App>;

// The main window: each frame runs the Options window (and the windows it opens) as the main
// window's dialog pass does; its logic step follows the settings as the main window's does.
class OptionsFrame : public fixture::ScriptedFrame {
 public:
  // The lambda captures the parameter `app`, not the member app_: the base class is constructed
  // first, when app_ isn't bound yet. Both refer to the App that run() declares, which outlives
  // the window and its frames.
  OptionsFrame(app::App& app, Script script)
      : ScriptedFrame(
            [&app] {
              // The three passes are called one after the other without asking whether their
              // windows are open; the App's slots tell them that. A test for a further window
              // opened from the Options window needs that window's pass added here, or the window
              // would not appear.
              options::run_options_window(app);
              optpages::run_pairing_window(app);
              langpick::run_language_window(app);
            },
            std::move(script)),
        app_(app) {}
  // RemotePagePairsAndCancelUndoesThePreview sets settings.remote_on directly and then waits for
  // the service to listen. This step is what carries such a change of the settings to the service;
  // the tests that start no service run through it as well.
  void logic_step() override { app::follow_remote_settings(app_); }

 private:
  // Not owned: run() holds the App and keeps it until fixture::run_window has returned.
  app::App& app_;
};

// The language and the theme belong to the process, not to a window or an App, so the fixture puts
// English back around each test and light mode back after it. What belongs to the App is covered
// by run(), which makes a new one each time. Other process-wide state that a test changes, such as
// the category lists, the environment or an installed theme, is that test's own to give back.
class OptionsWindow : public zdtest::XWindowTest<> {
 protected:
  OptionsWindow() : XWindowTest("options-window", false) {}
  void SetUp() override {
    XWindowTest::SetUp();
    // Tests that never call use_language look for English literals such as "Connection" or
    // "Keys...", and this is what makes those names match.
    use_language("en");
  }
  void TearDown() override {
    // Done before the base class takes its part down. The next test in this process would
    // otherwise start in the language and the dark mode this one ended with.
    use_language("en");
    (void)theme::exchange_dark_mode(false);
    XWindowTest::TearDown();
  }
  // The window over a fresh App, in `look` when one is given.
  void run(const std::function<void(OptionsHost&)>& script, const std::optional<fixture::WindowLook>& look = std::nullopt) {
    // The frame and the script hold references to this App, so it has to be declared outside the
    // window's factory and live until run_window returns. A failed ASSERT inside a script returns
    // from that lambda alone; the statements a test has after run(), such as giving back HOME or
    // removing a folder, are still reached.
    app::App app;
    const auto ran = fixture::run_window(
        [&](const window::CreationContext&) {
          // The script is kept by the frame and called with it; OptionsHost pairs that frame with
          // the App, which gives scripts host.on_ui, host.tr and host.app. Without a `look` the
          // window runs in whatever language and theme the process has at that moment.
          return std::make_unique<OptionsFrame>(app, [&](fixture::ScriptedFrame& ui) {
            OptionsHost host{ui, app};
            script(host);
          });
        },
        look);
    ASSERT_TRUE(ran) << ran.error();
  }
  static bool shot(UiDriver& driver, const UiWindow& w, const std::string& name) {
    // The name includes the extension, and the file lands directly in ZD_OPTIONS_ARTEFACTS. The
    // looks test relies on that: it builds the same path again and hands the picture to
    // heading_icon_ink.
    return fixture::Screenshots(ZD_OPTIONS_ARTEFACTS).take(driver, w, name);
  }
  // Takes the title in the language the window shows. Tests wait for this before they read the
  // App's settings after OK or Escape, since a key or a press is only a request and the window
  // deals with it in a later frame.
  static bool gone(UiDriver& driver, std::string_view title) { return fixture::window_gone(driver, title); }
  // The Options window opened at `page` over the App's settings as they are, once drawn.
  static std::optional<UiWindow> open_page(OptionsHost& host, UiDriver& driver, const char* page) {
    // Opening touches the App and its slots, so it is done on the UI thread. The settings a test
    // wants to see in the window have to be set before this call, because the window edits its own
    // working copy from then on.
    host.on_ui([&] {
      app::NoWindow none;
      app::open_options(host.app, none, page);
    });
    // The title is looked up after opening, in the current language, so use_language has to come
    // before open_page. The result is empty when no window with that title comes, which the
    // callers turn into a failed ASSERT.
    return driver.wait_for_window(host.tr("Zaro Download Configuration"));
  }
};

// The share of a page heading's picture square, 32 points from (21, 54) of the body, that
// differs from the page face just right of it; one pixel per point under the test's X server,
// the body at the window's corner and mirrored over the window's width in a right-to-left UI.
double heading_icon_ink(const fs::path& png, bool right_to_left) {
  // Counts the pixels of the 32 by 32 square that stand out from one reference pixel of the page
  // face beside it. A picture that can't be read or decoded gives 0, which is below the share the
  // caller asks for, so a missing screenshot fails the check instead of passing it.
  std::ifstream in(png, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const auto shot = paint::decode_image(bytes, 0, 0);
  if (!shot) return 0;
  // Four bytes per pixel, rows one after another without padding. In a picture 600 wide, (57, 88)
  // is at byte (88 * 600 + 57) * 4 = 211428. The cast makes the product a std::size_t before it
  // can grow in int.
  const auto at = [&](int x, int y) { return &shot->rgba[(static_cast<std::size_t>(y) * shot->width + x) * 4]; };
  // Left to right the square covers columns 21 to 52. Mirrored in a window 600 wide it covers 600
  // - 53 = 547 to 578, which leaves the same 21 columns free at the other edge.
  const int x0 = right_to_left ? shot->width - 53 : 21;
  // The reference pixel lies outside the square on the side of the heading's text: column 57 left
  // to right, and column 543 in a mirrored window 600 wide. Row 88 is below the last row of the
  // square, 85. If the page layout moves something onto that pixel, the share measured here
  // changes meaning.
  const std::uint8_t* face = at(right_to_left ? x0 - 4 : x0 + 36, 88);
  int inked = 0, all = 0;
  for (int y = 54; y < 86 && y < shot->height; ++y) {
    for (int x = x0; x < x0 + 32 && x < shot->width; ++x) {
      const std::uint8_t* px = at(x, y);
      ++all;
      // Adds up the differences of red, green and blue and leaves alpha out. The bound is
      // exclusive: against a face of 240, 240, 240 a pixel of 232, 232, 232 differs by exactly 24
      // and is not counted, while 231, 231, 231 differs by 27 and is.
      inked += std::abs(px[0] - face[0]) + std::abs(px[1] - face[1]) + std::abs(px[2] - face[2]) > 24;
    }
  }
  // A full square has 1024 pixels. `all` stays 0 when the picture is too small to reach the
  // square, and the test for it avoids a division by zero.
  return all ? static_cast<double>(inked) / all : 0;
}

// The light or dark look in the classic theme, applied to the open windows (UI thread).
void use_look(bool dark) {
  (void)theme::exchange_dark_mode(dark);
  // The theme is selected after the dark flag is set and the windows are restyled last, so that
  // open windows pick up both. The theme is selected again even when only the flag changes.
  theme::select_theme("classic");
  fixture::restyle_windows();
}

// In each language and look, a window of its own.
class OptionsWindowLooks : public OptionsWindow, public testing::WithParamInterface<fixture::WindowLook> {};

// Three kinds of key are followed through one OK: keys changed in the window (max_connections and
// the limits), a key the App changed while the window was open (categories_width), and the dirty
// flag that goes with the merge. The Escape round comes first, from a value of 8, so that the OK
// round starts from settings known to be untouched.
TEST_P(OptionsWindowLooks, ThePageOfItsKeyOpensAndOkMergesWhatChanged) {
  run([&](OptionsHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      // The look is applied and the settings are replaced in one step on the UI thread, before the
      // window is opened, so the window starts from exactly these values.
      use_look(GetParam().dark);
      host.app.settings = settings::Settings{};
      host.app.settings.max_connections = 8;
    });
    const std::string title = host.tr("Zaro Download Configuration");
    const auto w = open_page(host, driver, "connection");
    ASSERT_TRUE(w);
    const auto tab = driver.wait_for_node(*w, NodeRole::tab, host.tr("Connection"));
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->selected, true);
    // Both rows of tabs run the whole width of the page in every language: the back row's six side
    // by side, the front row's (the selected one a little wider) from the same start to the same end.
    std::vector<widgets::NodeRect> tabs;
    // The tabs are collected from one frame's nodes, so their rectangles belong together. They
    // come in the order of the nodes, which says nothing about rows; the sorting below finds the
    // rows.
    for (const UiNode& n : driver.nodes(*w))
      if (n.role == NodeRole::tab) tabs.push_back(n.rect);
    // Has to be an ASSERT: the two spans below take six elements each from this vector, and with
    // fewer than twelve they would run past its end.
    ASSERT_EQ(tabs.size(), 12u);
    // After sorting by the top edge, the first six are the upper row, which is the one behind, and
    // the last six are the front row.
    std::ranges::stable_sort(tabs, {}, &widgets::NodeRect::y);
    // Sorts the row it is given in place, by the left edge, and returns where the row starts and
    // ends. Six tabs of 60 side by side from x = 10 give {10, 370}. Working on positions makes it
    // hold for the mirrored Arabic rows too, where the first tab stands at the right.
    const auto span = [](std::span<widgets::NodeRect> row) {
      std::ranges::sort(row, {}, &widgets::NodeRect::x);
      return std::pair{row.front().x, row.back().x + row.back().width};
    };
    const std::span<widgets::NodeRect> back(tabs.data(), 6), front(tabs.data() + 6, 6);
    const auto [back_left, back_right] = span(back);
    const auto [front_left, front_right] = span(front);
    // Depends on span(back) having run already, since that call put the row in order from left to
    // right. Each tab has to begin within 2 points of where its neighbour ends, so both a gap and
    // an overlap fail. The front row isn't checked this way because its selected tab is wider than
    // its place.
    for (std::size_t i = 1; i < back.size(); ++i) EXPECT_NEAR(back[i].x, back[i - 1].x + back[i - 1].width, 2.0f) << i;
    EXPECT_NEAR(front_left, back_left, 4.0f) << "the rows start together";
    EXPECT_NEAR(front_right, back_right, 4.0f) << "the rows end together";

    // Cancel first: what was changed is dropped.
    const auto conns = driver.wait_for_node(*w, NodeRole::spin_box, host.tr("Default max. conn. number"));
    ASSERT_TRUE(conns);
    ASSERT_TRUE(driver.set_value(*w, *conns, "20"));
    // Waits for a frame that shows 20 before sending Escape. Without this wait Escape might come
    // before the edit, and the check that max_connections is still 8 would pass without proving
    // that a change was dropped.
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::spin_box, host.tr("Default max. conn. number"),
                                     [](const UiNode& n) { return n.value == i18n::in_language_digits("20"); }));
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(gone(driver, title));
    EXPECT_EQ(host.on_ui([&] { return host.app.settings.max_connections; }), 8u);
    // Closing empties the slot, and that is also what lets the same test open the window a second
    // time below.
    EXPECT_FALSE(host.on_ui([&] { return host.app.slots->options_window.has_value(); }));

    // Again, and OK: the count, the many connections and the limits reach the settings, and a key
    // the App changed while the window was open keeps the App's value.
    host.on_ui([&] {
      app::NoWindow none;
      app::open_options(host.app, none, "connection");
      return 0;
    });
    const auto again = driver.wait_for_window(title);
    ASSERT_TRUE(again);
    const auto box = driver.wait_for_node(*again, NodeRole::spin_box, host.tr("Default max. conn. number"));
    ASSERT_TRUE(box);
    ASSERT_TRUE(driver.set_value(*again, *box, "12"));
    ASSERT_TRUE(fixture::press_node(driver, *again, NodeRole::check_box, host.tr("Download limits")));
    // The box is disabled until "Download limits" is ticked, so waiting for the enabled one also
    // shows that the tick has taken effect. The node to write to is the one from that later frame.
    const auto mb = driver.wait_for_node(*again, NodeRole::spin_box, host.tr("Download no more than"), [](const UiNode& n) { return n.enabled; });
    ASSERT_TRUE(mb) << "the box is named by the words before it";
    EXPECT_TRUE(driver.find_node(*again, NodeRole::spin_box, host.tr("every")));
    ASSERT_TRUE(driver.set_value(*again, *mb, "0"));
    ASSERT_TRUE(driver.wait_for_node(*again, NodeRole::spin_box, host.tr("Default max. conn. number"),
                                     [](const UiNode& n) { return n.value == i18n::in_language_digits("12"); }));
    host.on_ui([&] {
      // Written while the window is open and its working copy still has the old width. If OK
      // stored the whole working copy instead of merging the keys that were changed in it, this
      // 222 would be overwritten, which the check on `after` would show.
      host.app.settings.categories_width = 222;
      return 0;
    });
    // Three pages' headings: the title is still a text node and the page's picture stands in
    // its square at the start of the heading (the other side in Arabic).
    const struct {
      // `tab` and `title` are the English keys, translated where they are used; `file` goes
      // untranslated into the screenshot's name so that it stays the same kind of name in each
      // language.
      const char* tab;
      const char* title;
      const char* file;
    } kHeadings[] = {{"Connection", "Connections and Limits", "connection"},
                     {"Sounds", "Sound settings", "sounds"},
                     {"Archives", "Archives and Link grabber", "archives"}};
    for (const auto& heading : kHeadings) {
      SCOPED_TRACE(heading.tab);
      const auto page_tab = driver.wait_for_node(*again, NodeRole::tab, host.tr(heading.tab));
      ASSERT_TRUE(page_tab);
      // The first entry, Connection, is the page the window was opened on, so it is already
      // selected and needs no press. The other two are reached by pressing their tabs.
      if (page_tab->selected != true) ASSERT_TRUE(driver.press(*again, *page_tab));
      // The selected tab and then the heading's text are waited for before the picture is taken; a
      // screenshot taken earlier could still show the previous page and its picture.
      ASSERT_TRUE(driver.wait_for_node(*again, NodeRole::tab, host.tr(heading.tab),
                                       [](const UiNode& n) { return n.selected == true; }));
      ASSERT_TRUE(driver.wait_for_node(*again, NodeRole::text, host.tr(heading.title)));
      const std::string name = GetParam().file_name(fmt::format("options-{}", heading.file));
      ASSERT_TRUE(shot(driver, *again, name));
      // More than 4 percent of the 1024 pixels means at least 41 that differ from the page face.
      // An empty square gives 0, so the check tells a drawn picture from none but not which
      // picture it is; the screenshots are there for that.
      EXPECT_GT(heading_icon_ink(fs::path(ZD_OPTIONS_ARTEFACTS) / name, GetParam().language == "ar"), 0.04);
    }
    ASSERT_TRUE(fixture::press_node(driver, *again, NodeRole::button, host.tr("OK")));
    ASSERT_TRUE(gone(driver, title));
    // One copy taken in one visit to the UI thread, so that the checks below look at a single
    // state of the settings.
    const settings::Settings after = host.on_ui([&] { return host.app.settings; });
    EXPECT_EQ(after.max_connections, 12u);
    EXPECT_TRUE(after.limits_on);
    EXPECT_EQ(after.limits_mb, 1u);  // 0 MBytes is read as 1
    EXPECT_EQ(after.categories_width, 222u);
    EXPECT_TRUE(host.on_ui([&] { return host.app.dirty; }));
  }, GetParam());
}
// Each language is combined with the looks that fixture::looks makes for it, and look_name gives
// each instance its name. The body reads its language and darkness from GetParam().
INSTANTIATE_TEST_SUITE_P(Looks, OptionsWindowLooks, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})),
                         fixture::look_name);

// A page heading is drawn in the bold dialog font at the theme's `font.dialog.bold` (13 points in
// the classic theme), whatever the theme's `font.ui`.
TEST_F(OptionsWindow, APageHeadingFollowsTheThemesBoldDialogSize) {
  // Two rounds: with 0 the classic theme stays as it is and the heading has to be 13 points, with
  // 20 the bold dialog size is raised. In both the expected width is measured with the same bold
  // face and compared with the rectangle of the heading's node.
  run([&](OptionsHost& host) {
    UiDriver driver;
    for (const float bold : {0.0f, 20.0f}) {
      SCOPED_TRACE(bold);
      const std::string title = host.tr("Zaro Download Configuration");
      const std::string heading_text = host.tr("Connections and Limits");
      // The width is computed on the UI thread because it installs the theme, restyles the windows
      // and uses the text shapers, which belong to that thread's drawing.
      const float expected = host.on_ui([&] {
        // A new copy of the classic theme for each round, so the sizes changed in one round can't
        // carry over into another.
        theme::Theme t = theme::classic_theme();
        if (bold > 0) {
          t.sizes[theme::Size::font_dialog_bold] = bold;
          // Set to a size far from 20 on purpose: a heading drawn with font.ui would come out at 9
          // points, less than half as wide, and miss the 4 point tolerance below.
          t.sizes[theme::Size::font_ui] = 9;
        }
        theme::install_theme(t);
        fixture::restyle_windows();
        app::NoWindow none;
        app::open_options(host.app, none, "connection");
        const float points = bold > 0 ? bold : 13.0f;
        return text::shaper(fonts::Family::tahoma_bold, points).width(heading_text);
      });
      const auto w = driver.wait_for_window(title);
      ASSERT_TRUE(w);
      const auto heading = driver.wait_for_node(*w, NodeRole::text, heading_text);
      ASSERT_TRUE(heading);
      EXPECT_NEAR(heading->rect.width, expected, 4.0f) << "drawn at another size";  // the painted rectangle rounds out
      ASSERT_TRUE(shot(driver, *w, fmt::format("options-heading-{}.png", bold > 0 ? 20 : 13)));
      ASSERT_TRUE(driver.send_key(*w, "Escape"));
      ASSERT_TRUE(gone(driver, title));
    }
    host.on_ui([&] {
      // install_theme changed the theme of the whole process, and TearDown resets only the
      // language and the dark mode, so the classic theme has to be selected again here.
      theme::select_theme("classic");
      return 0;
    });
  });
}

// Another page by its key, Ctrl+Tab along the rows' order (Connection, then Remote, then the
// second row's first page), and a click on a tab of the row behind.
TEST_F(OptionsWindow, TabsChangeThePage) {
  run([&](OptionsHost& host) {
    UiDriver driver;
    const auto w = open_page(host, driver, "connection");
    ASSERT_TRUE(w);
    // Looks at the slot and reads the page in one visit to the UI thread, so the window can't
    // close between the two. 99 stands for a closed window; it matches none of the pages waited
    // for, so a window that closed by mistake makes the wait fail instead of reading an empty
    // slot.
    const auto page = [&] { return host.on_ui([&] { return host.app.slots->options_window ? host.app.slots->options_window->page : 99; }); };
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::tab, "Connection", [](const UiNode& n) { return n.selected == true; }));
    ASSERT_TRUE(driver.send_key(*w, "Ctrl+Tab"));
    // In this test 11 is the Remote page, as the wait for its selected tab shows further down, 5
    // is the first page of the second row and 7 is Accounts. These are page numbers, not places in
    // the rows: Ctrl+Tab from 11 leads to 5.
    ASSERT_TRUE(wait_for([&] { return page() == 11; }));
    ASSERT_TRUE(driver.send_key(*w, "Ctrl+Tab"));
    ASSERT_TRUE(wait_for([&] { return page() == 5; }));
    ASSERT_TRUE(driver.send_key(*w, "Ctrl+Shift+Tab"));
    ASSERT_TRUE(wait_for([&] { return page() == 11; }));
    // The nodes of a frame that shows the Remote page: a tab's id follows its row's place.
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::tab, "Remote", [](const UiNode& n) { return n.selected == true; }));
    const auto accounts = driver.wait_for_node(*w, NodeRole::tab, "Accounts");
    ASSERT_TRUE(accounts);
    ASSERT_TRUE(driver.press(*w, *accounts));
    ASSERT_TRUE(wait_for([&] { return page() == 7; }));
    // The page number changes as soon as the press is handled, while the tab is only shown as
    // selected in a frame drawn afterwards. Waiting for both keeps the screenshot from catching
    // the page before.
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::tab, "Accounts", [](const UiNode& n) { return n.selected == true; }));
    EXPECT_TRUE(shot(driver, *w, "options-tabs-accounts.png"));
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(gone(driver, "Zaro Download Configuration"));
  });
}

// One change on each page, made through the driver, reaches the App's settings on OK.
TEST_F(OptionsWindow, EachPageChangeReachesTheSettingsOnOk) {
  // `press` is judged by the checked state turning over, whichever way it stood before; `set`
  // writes a value and is judged by the node showing it.
  enum class Act { press, set };
  // One change and how to recognise it in the settings. `done` has to be false for new settings
  // and true after the change, since the loop checks both sides of OK; a case whose new value
  // equals the default would fail before OK. `name` is the English text, possibly with
  // placeholders, and is translated in the loop.
  const struct Case {
    const char* page;
    NodeRole role;
    const char* name;
    Act act;
    const char* value;
    std::function<bool(const settings::Settings&)> done;
  } kCases[] = {
      {"", NodeRole::check_box, "Confirm before deleting downloads", Act::press, "",
       [](const settings::Settings& s) { return !s.confirm_delete; }},
      {"general", NodeRole::check_box, "Google Chrome", Act::press, "",
       [](const settings::Settings& s) {
         // Looks for the entry by name and doesn't rely on its place in the list. It also requires
         // that the entry is still there, so a browser that disappeared from the list doesn't
         // count as switched off.
         return std::ranges::any_of(s.browsers, [](const auto& e) { return e.name == "Google Chrome" && !e.on; });
       }},
      {"types", NodeRole::spin_box, "Don't take files smaller than (KB, 0 = any size)", Act::set, "250",
       [](const settings::Settings& s) { return s.capture_min_kb == 250; }},
      {"types", NodeRole::edit, "Don't start downloading automatically from the following sites:", Act::set, "a.example b.example",
       [](const settings::Settings& s) { return s.excluded_sites == "a.example b.example"; }},
      {"saveto", NodeRole::check_box, "Set file creation date as provided by the server", Act::press, "",
       [](const settings::Settings& s) { return s.set_creation_date; }},
      {"saveto", NodeRole::edit, "Default download directory for \"{category}\" category", Act::set, "/tmp/elsewhere/",
       [](const settings::Settings& s) { return s.category_dirs.size() == 1 && s.category_dirs[0].folder == "/tmp/elsewhere/"; }},
      {"downloads", NodeRole::check_box, "Show download complete dialog", Act::press, "",
       [](const settings::Settings& s) { return !s.show_complete; }},
      {"downloads", NodeRole::combo_box, "If a duplicate download link is added:", Act::set,
       "Add the duplicate with a numbered file name", [](const settings::Settings& s) { return s.duplicate_action == 1; }},
      {"downloads", NodeRole::edit, "User-Agent for manually added downloads:", Act::set, "Agent/1",
       [](const settings::Settings& s) { return s.user_agent == "Agent/1"; }},
      {"regional", NodeRole::radio_button, "My own way:", Act::press, "",
       [](const settings::Settings& s) { return s.regional.custom; }},
      {"archives", NodeRole::check_box, "Extract archives when their download completes", Act::press, "",
       [](const settings::Settings& s) { return s.extract_auto; }},
      {"archives", NodeRole::combo_box, "What an archive holds goes:", Act::set, "Straight into the archive's folder",
       [](const settings::Settings& s) { return s.extract_subfolder == 2; }},
      {"connection", NodeRole::check_box, "Allow more than {n} connections", Act::press, "",
       [](const settings::Settings& s) { return s.many_connections; }},
  };
  run([&](OptionsHost& host) {
    UiDriver driver;
    // The 13 cases run in three languages, so the window is opened and closed 39 times in this one
    // test. The App is the same throughout, hence the reset of its settings at the start of each
    // case.
    for (const char* language : {"en", "ar", "ja"}) {
      for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(language) + " " + c.page + " " + c.name);
        host.on_ui([&] {
          use_language(language);
          // Without new settings here, the change stored by the previous language would still be
          // in place, `done` would already be true and the check before OK would fail.
          host.app.settings = settings::Settings{};
          // Too few sites to scroll their box: how many lines the default list takes depends on
          // the faces the process's shapers loaded for the texts earlier tests showed.
          host.app.settings.excluded_sites = "c.example";
          app::NoWindow none;
          app::open_options(host.app, none, c.page);
          return 0;
        });
        const std::string title = host.tr("Zaro Download Configuration");
        const auto w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        // A combo box is named by the caption before it, without its colon.
        std::string name = host.on_ui([&] {
          // Fills whichever of the two placeholders the text has. "Allow more than {n}
          // connections" becomes "Allow more than 32 connections" in English, with the number
          // written as the current language writes it; a text without placeholders stays as it is.
          // Both the translation and the number depend on the current language, so this is done on
          // the UI thread after use_language.
          const std::string cap = i18n::format_integer(32);
          // The built-in category's name, translated as the page shows it.
          return intl::fill_placeholders(i18n::tr(c.name), {{"n", cap}, {"category", std::string(i18n::tr("General"))}});
        });
        if (c.role == NodeRole::combo_box && name.ends_with(':')) name.pop_back();
        // Kept as it was before the change: the wait below compares the new checked state with the
        // one stored in this node.
        const auto node = driver.wait_for_node(*w, c.role, name);
        ASSERT_TRUE(node);
        ASSERT_TRUE(c.act == Act::press ? driver.press(*w, *node) : driver.set_value(*w, *node, c.value));
        ASSERT_TRUE(driver.wait_for_node(*w, c.role, name, [&](const UiNode& n) {
          // A number box shows its number in the UI language's digits.
          const std::string shown = c.role == NodeRole::spin_box ? i18n::in_language_digits(c.value) : c.value;
          return c.act == Act::press ? n.checked != node->checked : n.value == shown;
        }));
        EXPECT_TRUE(shot(driver, *w, fmt::format("options-{}-{}.png", c.page, language)));
        EXPECT_FALSE(host.on_ui([&] { return c.done(host.app.settings); }));  // not before OK
        // Return stands for OK on these pages. A list can take the key for itself instead: the
        // sound list opens its picker with it and the site logins ask for their editor, as the
        // tests further down check.
        ASSERT_TRUE(driver.send_key(*w, "Return"));
        ASSERT_TRUE(gone(driver, title));
        EXPECT_TRUE(host.on_ui([&] { return c.done(host.app.settings); }));
      }
    }
  });
}

// The Keys dialog of the first page: while it is open the window's Escape waits; its OK writes
// the flag into the working copy, which the window's OK then stores.
TEST_F(OptionsWindow, TheKeysDialogWritesTheWorkingCopy) {
  run([&](OptionsHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      // Starts ticked, so that the one press below turns it off and the value differs from the
      // App's at each later step.
      host.app.settings.capture_opened = true;
    });
    const auto w = open_page(host, driver, "general");
    ASSERT_TRUE(w);
    const auto keys = driver.wait_for_node(*w, NodeRole::button, "Keys...");
    ASSERT_TRUE(keys);
    ASSERT_TRUE(driver.press(*w, *keys));
    const auto sub = driver.wait_for_window("Keys");
    ASSERT_TRUE(sub);
    // Sent to the Options window, not to the dialog. If the window obeyed it, the dialog's check
    // box and later the window's own OK button could not be found, so the steps below are what
    // prove that the key was ignored.
    ASSERT_TRUE(driver.send_key(*w, "Escape"));  // the window waits for its sub-dialog
    const auto take = driver.wait_for_node(*sub, NodeRole::check_box, "Also take files the browser would open (PDF, music, video)");
    ASSERT_TRUE(take);
    ASSERT_TRUE(driver.press(*sub, *take));
    ASSERT_TRUE(driver.wait_for_node(*sub, NodeRole::check_box, "Also take files the browser would open (PDF, music, video)",
                                     [](const UiNode& n) { return n.checked == false; }));
    EXPECT_TRUE(shot(driver, *sub, "options-keys.png"));
    ASSERT_TRUE(fixture::press_node(driver, *sub, NodeRole::button, "OK"));
    ASSERT_TRUE(gone(driver, "Keys"));
    // The two checks belong together: after the dialog's OK the working copy has the new flag
    // while the App still has the old one. The slot is tested first because its value may be read
    // only while the window is open.
    EXPECT_TRUE(host.on_ui([&] { return host.app.slots->options_window && !host.app.slots->options_window->working.capture_opened; }));
    EXPECT_TRUE(host.on_ui([&] { return host.app.settings.capture_opened; }));
    ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::button, "OK"));
    ASSERT_TRUE(gone(driver, "Zaro Download Configuration"));
    EXPECT_FALSE(host.on_ui([&] { return host.app.settings.capture_opened; }));
  });
}

// The addresses left to the browser, edited in their dialog from the file types page: lines
// trimmed, blank ones dropped, in their order.
TEST_F(OptionsWindow, TheAddressListIsEditedInItsDialog) {
  run([&](OptionsHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      // One entry to begin with, so that Escape has something to restore and the box can be
      // checked for showing the present list when it opens.
      host.app.settings.excluded_addresses = {"a.example/*"};
    });
    const auto w = open_page(host, driver, "types");
    ASSERT_TRUE(w);
    const auto edit = driver.wait_for_node(*w, NodeRole::button, "Edit list ...");
    ASSERT_TRUE(edit);
    ASSERT_TRUE(driver.press(*w, *edit));
    const auto sub = driver.wait_for_window("Addresses left to the browser");
    ASSERT_TRUE(sub);
    const auto box = driver.wait_for_node(*sub, NodeRole::edit, "Addresses left to the browser",
                                          [](const UiNode& n) { return n.value == "a.example/*"; });
    ASSERT_TRUE(box);
    ASSERT_TRUE(driver.set_value(*sub, *box, "  b.example/x  \n\n c.example/* "));
    // The box shows the text exactly as typed, with its leading blanks. Trimming and dropping
    // blank lines are not done here but when the dialog's OK turns the text into the list.
    ASSERT_TRUE(driver.wait_for_node(*sub, NodeRole::edit, "Addresses left to the browser",
                                     [](const UiNode& n) { return n.value.starts_with("  b.example"); }));
    EXPECT_TRUE(shot(driver, *sub, "options-addresses.png"));
    // The first round leaves through Escape: the working copy has to keep its one old address
    // although the box already showed the new text.
    ASSERT_TRUE(driver.send_key(*sub, "Escape"));
    ASSERT_TRUE(gone(driver, "Addresses left to the browser"));
    EXPECT_TRUE(host.on_ui([&] { return host.app.slots->options_window->working.excluded_addresses == std::vector<std::string>{"a.example/*"}; }));

    ASSERT_TRUE(driver.press(*w, *edit));
    const auto again = driver.wait_for_window("Addresses left to the browser");
    ASSERT_TRUE(again);
    const auto box2 = driver.wait_for_node(*again, NodeRole::edit, "Addresses left to the browser");
    ASSERT_TRUE(box2);
    ASSERT_TRUE(driver.set_value(*again, *box2, "  b.example/x  \n\n c.example/* "));
    ASSERT_TRUE(driver.wait_for_node(*again, NodeRole::edit, "Addresses left to the browser",
                                     [](const UiNode& n) { return n.value.starts_with("  b.example"); }));
    ASSERT_TRUE(fixture::press_node(driver, *again, NodeRole::button, "OK"));
    ASSERT_TRUE(gone(driver, "Addresses left to the browser"));
    const std::vector<std::string> expected{"b.example/x", "c.example/*"};
    EXPECT_TRUE(host.on_ui([&] { return host.app.slots->options_window->working.excluded_addresses == expected; }));
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(gone(driver, "Zaro Download Configuration"));
  });
}

// The classic theme, light or dark, in every open window. UI thread.
// The remote-control page over a running service on loopback: off, it says so and keeps its
// boxes disabled; turned on, the change waits for OK; "Pair a device..." starts the service at
// once with a new code, which curl pairs with; the device shows in the table and Remove forgets it
// at once; Escape gives the service the App's settings again (off) and changes no setting.
TEST_F(OptionsWindow, RemotePagePairsAndCancelUndoesThePreview) {
  // Declared outside run() so that it is destroyed last. The App of run() and the script's
  // `service` pointer both use it and are both gone when run() returns.
  rt::Runtime runtime;
  const fs::path data = fixture::make_temp_folder("options-remote");
  run([&](OptionsHost& host) {
    UiDriver driver;
    // The script keeps its own shared pointer to the service. That lets it ask for the service's
    // status, code and devices directly, and so compare what the page shows with what the service
    // does.
    std::shared_ptr<remote::RemoteServer> service = host.on_ui([&] {
      host.app.runtime = &runtime;
      host.app.settings.remote_on = false;
      host.app.settings.remote_listen = "127.0.0.1";
      host.app.settings.remote_port = 0;  // any free port
      // The two ends of one queue: the App gets the receiver, so that it can take the requests,
      // and the service gets the sending end in its inbox. Both have to be in place before the
      // service starts.
      auto [queue, receiver] = ipc::handoff_queue();
      host.app.requests.emplace(std::move(receiver));
      return app::start_remote_service(host.app, ipc::AppInbox{.queue = queue, .wake = [] {}}, data);
    });
    ASSERT_TRUE(service);
    for (const char* language : {"en", "ar", "ja"}) {
      SCOPED_TRACE(language);
      host.on_ui([&] {
        use_language(language);
        // Dark only in the Arabic round, so the screenshots cover both looks without running each
        // language twice.
        use_look(std::string_view(language) == "ar");
      });
      const std::string title = host.tr("Zaro Download Configuration");
      const auto w = open_page(host, driver, "remote");
      ASSERT_TRUE(w);
      const std::string off = host.tr("Off: nothing on the network can reach Zaro.");
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, off));
      const std::string listen = host.tr("Listen on:");
      // The combo box is named by its caption without the colon. substr cuts exactly one byte, so
      // this works only while the text ends in an ASCII colon in all three languages, as it does
      // in the tables above; a full-width colon takes three bytes in UTF-8 and would leave a
      // broken name.
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::combo_box, listen.substr(0, listen.size() - 1),
                                       [](const UiNode& n) { return !n.enabled; }));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, host.tr("Pair a device..."), [](const UiNode& n) { return !n.enabled; }));
      ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::check_box, host.tr("Let phones and computers on the local network control Zaro")));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, host.tr("The changes apply when you click OK.")));
      // Ticking the box changes the working copy alone. The service is asked directly, since the
      // text on the page only says that the change will apply on OK.
      EXPECT_EQ(service->status().kind, remote::ServerStatus::Kind::off);
      EXPECT_TRUE(shot(driver, *w, fmt::format("options-remote-{}.png", language)));

      // Looked up again instead of reusing an earlier node: the button was disabled while remote
      // control was off and is enabled once the box is ticked, even though nothing has been saved.
      const auto pair = driver.wait_for_node(*w, NodeRole::button, host.tr("Pair a device..."), [](const UiNode& n) { return n.enabled; });
      ASSERT_TRUE(pair);
      ASSERT_TRUE(driver.press(*w, *pair));
      const auto pairing = driver.wait_for_window(host.tr("Pair a device"));
      ASSERT_TRUE(pairing);
      // Pressing the button is what started the service, ahead of OK. On failure the service's own
      // message is printed, for instance when the address could not be used.
      ASSERT_EQ(service->status().kind, remote::ServerStatus::Kind::listening) << service->status().message;
      // Taken from the service and not read off the window. It is empty when no pairing is under
      // way, which the check after "Close" below uses.
      const std::optional<std::string> code = service->pairing_status().code;
      ASSERT_TRUE(code);
      ASSERT_TRUE(driver.send_key(*w, "Escape"));  // the window waits for "Pair a device"
      if (std::string_view(language) != "en") {
        // The service lets one address pair only so often: once is enough.
        ASSERT_TRUE(fixture::press_node(driver, *pairing, NodeRole::button, host.tr("Close")));
        ASSERT_TRUE(gone(driver, host.tr("Pair a device")));
        // Closing the pairing window without a device has to withdraw the code, so that nobody can
        // pair with it afterwards.
        EXPECT_FALSE(service->pairing_status().code);
      } else {
        const std::string url = service->listen_addresses().front();
        const fs::path out = data / "curl.txt";
        // Plays the phone's part. -k accepts the certificate the service made itself, --noproxy
        // keeps a proxy of the environment out of a loopback request, and --max-time makes a
        // service that doesn't answer fail the test instead of hanging it. The reply goes into a
        // file and is read from there.
        fixture::run_child({"/usr/bin/curl", "-s", "-k", "--max-time", "10", "--noproxy", "*", "-H",
                            "Content-Type: application/json", "--data",
                            R"({"code":")" + *code + R"(","name":"Test phone"})", url + "api/pair"},
                           out, "");
        // A token in the reply is the sign of a successful pairing. If there is none, the whole
        // reply is printed, so the reason the service gave can be read from the failure.
        ASSERT_TRUE(nlohmann::json::parse(fixture::read_text_file(out)).contains("token")) << fixture::read_text_file(out);
        // The same window that offers "Close" while it waits, as in the other languages' branch,
        // offers "Done" once a device is paired.
        ASSERT_TRUE(fixture::press_node(driver, *pairing, NodeRole::button, host.tr("Done")));
        ASSERT_TRUE(gone(driver, host.tr("Pair a device")));

        // The device in the table; Remove forgets it at once.
        const auto row = driver.wait_for_node(*w, NodeRole::list_option, "Test phone");
        ASSERT_TRUE(row) << "paired: " << service->paired_devices().size();
        ASSERT_TRUE(driver.press(*w, *row));
        // The button becomes enabled through the selected row, so the wait for it also confirms
        // that the press on the row was handled.
        const auto remove = driver.wait_for_node(*w, NodeRole::button, host.tr("Remove"), [](const UiNode& n) { return n.enabled; });
        ASSERT_TRUE(remove);
        EXPECT_TRUE(shot(driver, *w, "options-remote-paired-en.png"));
        ASSERT_TRUE(driver.press(*w, *remove));
        // Asks the service while the Options window is still open. Removing a device doesn't wait
        // for OK, and the Escape that follows doesn't bring it back.
        ASSERT_TRUE(wait_for([&] { return service->paired_devices().empty(); }));
      }

      // Escape: the service goes back to the App's settings, which never changed.
      ASSERT_TRUE(driver.send_key(*w, "Escape"));
      ASSERT_TRUE(gone(driver, title));
      // The service stops a little after the window has gone, so its state is waited for. This is
      // the undoing of the preview: the App's remote_on is still false, and the service has to
      // follow that and not the dropped working copy.
      ASSERT_TRUE(wait_for([&] { return service->status().kind == remote::ServerStatus::Kind::off; }));
      EXPECT_FALSE(host.on_ui([&] { return host.app.settings.remote_on; }));
    }

    // On in the App's settings: the page shows the address to open and the fingerprint.
    host.on_ui([&] {
      use_language("en");
      // Changed behind the window's back, with no Options window open. The frame's logic step has
      // to notice it and start the service.
      host.app.settings.remote_on = true;
      return 0;
    });
    ASSERT_TRUE(wait_for([&] { return service->status().kind == remote::ServerStatus::Kind::listening; }));
    const auto w = open_page(host, driver, "remote");
    ASSERT_TRUE(w);
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, "On. On the phone, open this address:"));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, service->listen_addresses().front()));
    // If the service had no certificate the text would end in "?", and the wait for it would fail.
    const std::string cert = "Certificate (SHA-256): " + service->certificate_fingerprint().value_or("?");
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, cert));
    EXPECT_TRUE(shot(driver, *w, "options-remote-on-en.png"));
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(gone(driver, "Zaro Download Configuration"));
    host.on_ui([&] {
      // The App's hold on the service goes first and the pointer to the runtime after it, on the
      // UI thread, while the runtime itself still exists.
      host.app.remote.reset();
      host.app.runtime = nullptr;
      return 0;
    });
  });
}

// The connections page's exceptions: New with a blank server keeps OK disabled, a server and a
// count add the server trimmed; Edit replaces in place; Delete removes. Then the DNS
// list opens the DNS settings dialog: an entry that is no address shows its problem and blocks
// OK, Test asks a local dnsmasq (answered) and a dead server (its error), and OK stores the keys,
// which the window's OK merges into the App's settings.
TEST_F(OptionsWindow, ExceptionsAndDnsSettingsEditTheWorkingCopy) {
  dnstest::Dnsmasq dnsmasq({{"www.example.test", "127.0.0.9"}});
  ::setenv("VORQ_TEST_DNS_NAME", "www.example.test", 1);
  // A port with no listener, so a question sent there is refused. The test waits for that error
  // text, which would not come if something answered on the port.
  const std::uint16_t dead = dnstest::free_tcp_port();
  run([&](OptionsHost& host) {
    UiDriver driver;
    for (const char* language : {"en", "ar", "ja"}) {
      SCOPED_TRACE(language);
      host.on_ui([&] {
        use_language(language);
        use_look(std::string_view(language) == "en");
        host.app.settings = settings::Settings{};
        host.app.settings.conn_exceptions = {{"a.example", 8}};
      });
      const std::string title = host.tr("Zaro Download Configuration");
      const auto w = open_page(host, driver, "connection");
      ASSERT_TRUE(w);
      // Returns a copy made on the UI thread, so the script can compare it without the window
      // changing it meanwhile. It reads the slot without testing it and may therefore be called
      // only while the Options window is open.
      const auto working = [&] { return host.on_ui([&] { return host.app.slots->options_window->working; }); };
      // Waits until the node is there and enabled, then presses it; a node that never becomes
      // enabled gives false. Pressing through this helper therefore also checks that the control
      // can be used.
      const auto press = [&](const UiWindow& in, NodeRole role, const std::string& name) {
        const auto node = driver.wait_for_node(in, role, name, [](const UiNode& n) { return n.enabled; });
        return node && driver.press(in, *node);
      };
      // A text node that `holds`, waited for; the window's texts printed when none comes.
      const auto text_with = [&](const UiWindow& in, const std::function<bool(const std::string&)>& holds) {
        // Emptied at the start of each poll, so that a failure prints the texts of the last look
        // at the window and not a pile of earlier ones. The reported failure alone doesn't stop
        // the test; the caller's ASSERT does that.
        std::string seen;
        const bool found = wait_for([&] {
          seen.clear();
          for (const UiNode& n : driver.nodes(in)) {
            if (n.role != NodeRole::text) continue;
            if (holds(n.name)) return true;
            seen += n.name + " | ";
          }
          return false;
        });
        if (!found) ADD_FAILURE() << "texts: " << seen;
        return found;
      };
      // Writes a value and waits until the node shows it, so the next step acts on a window that
      // has taken the change in. Number boxes are compared in the digits of the UI language, other
      // boxes as written.
      const auto set = [&](const UiWindow& in, NodeRole role, const std::string& name, const std::string& value) {
        const auto node = driver.wait_for_node(in, role, name);
        return node && driver.set_value(in, *node, value) &&
               driver.wait_for_node(in, role, name, [&](const UiNode& n) {
                 return n.value == (role == NodeRole::spin_box ? i18n::in_language_digits(value) : value);
               });
      };

      ASSERT_TRUE(press(*w, NodeRole::button, host.tr("New")));
      const auto added = driver.wait_for_window(host.tr("New exception"));
      ASSERT_TRUE(added);
      // Three blanks count as no server: the text is trimmed before it is judged, otherwise OK
      // would be enabled here.
      ASSERT_TRUE(set(*added, NodeRole::edit, host.tr("Server:"), "   "));
      ASSERT_TRUE(driver.wait_for_node(*added, NodeRole::button, host.tr("OK"), [](const UiNode& n) { return !n.enabled; }));
      // The blanks around the name are kept in the box but not in the exception, which is compared
      // with plain "b.example" below.
      ASSERT_TRUE(set(*added, NodeRole::edit, host.tr("Server:"), "  b.example "));
      ASSERT_TRUE(set(*added, NodeRole::spin_box, host.tr("Connections:"), "20"));
      EXPECT_TRUE(shot(driver, *added, fmt::format("options-exception-{}.png", language)));
      ASSERT_TRUE(press(*added, NodeRole::button, host.tr("OK")));
      ASSERT_TRUE(gone(driver, host.tr("New exception")));
      EXPECT_EQ(working().conn_exceptions, (std::vector<settings::ConnectionException>{{"a.example", 8}, {"b.example", 20}}));

      ASSERT_TRUE(press(*w, NodeRole::list_option, "a.example"));
      ASSERT_TRUE(press(*w, NodeRole::button, host.tr("Edit")));
      const auto edited = driver.wait_for_window(host.tr("Edit exception"));
      ASSERT_TRUE(edited);
      // Only the count is changed, so the comparison below shows that the server keeps its name
      // and its place: {a.example, 8} becomes {a.example, 6}, still in front of b.example.
      ASSERT_TRUE(set(*edited, NodeRole::spin_box, host.tr("Connections:"), "6"));
      ASSERT_TRUE(driver.send_key(*edited, "Return"));
      ASSERT_TRUE(gone(driver, host.tr("Edit exception")));
      EXPECT_EQ(working().conn_exceptions, (std::vector<settings::ConnectionException>{{"a.example", 6}, {"b.example", 20}}));
      EXPECT_TRUE(shot(driver, *w, fmt::format("options-exceptions-{}.png", language)));
      // A row above the edited one deleted while its dialog is open: OK still changes the
      // exception the dialog was opened on, and keeps the one after it.
      host.on_ui([&] { host.app.slots->options_window->working.conn_exceptions.push_back({"c.example", 3}); });
      // The list is now a.example, b.example, c.example, and the dialog opens on the middle row,
      // the second one.
      ASSERT_TRUE(press(*w, NodeRole::list_option, "b.example"));
      ASSERT_TRUE(press(*w, NodeRole::button, host.tr("Edit")));
      const auto later = driver.wait_for_window(host.tr("Edit exception"));
      ASSERT_TRUE(later);
      // The Options window still takes presses while this dialog is open, unlike while "Keys" or
      // the restore question is open. That is why the row under edit can move.
      ASSERT_TRUE(press(*w, NodeRole::list_option, "a.example"));
      ASSERT_TRUE(press(*w, NodeRole::button, host.tr("Delete")));
      ASSERT_TRUE(wait_for([&] { return working().conn_exceptions.size() == 2; }));
      // With a.example gone, b.example is at index 0 and c.example at index 1. A dialog that had
      // only remembered index 1 would now write into c.example; the expected result is {b.example,
      // 7} with {c.example, 3} left alone.
      ASSERT_TRUE(set(*later, NodeRole::spin_box, host.tr("Connections:"), "7"));
      ASSERT_TRUE(driver.send_key(*later, "Return"));
      ASSERT_TRUE(gone(driver, host.tr("Edit exception")));
      EXPECT_EQ(working().conn_exceptions, (std::vector<settings::ConnectionException>{{"b.example", 7}, {"c.example", 3}}));
      host.on_ui([&] { host.app.slots->options_window->working.conn_exceptions = {{"a.example", 6}, {"b.example", 20}}; });
      // From the keyboard: a typed letter finds the row, Delete removes it.
      ASSERT_TRUE(press(*w, NodeRole::list_option, "a.example"));
      // Typed letters and Delete go to the control with the focus, so the test waits until the row
      // has it before typing.
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, "a.example", [](const UiNode& n) { return n.focused; }));
      ASSERT_TRUE(driver.type_text(*w, "b"));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, "b.example", [](const UiNode& n) { return n.selected == true; }));
      ASSERT_TRUE(driver.send_key(*w, "Delete"));
      ASSERT_TRUE(wait_for([&] { return working().conn_exceptions.size() == 1; }));
      EXPECT_EQ(working().conn_exceptions.front().server, "a.example");

      // The DNS list: another DNS opens its dialog over DNS over HTTPS (the system's was chosen).
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, host.tr("Settings..."), [](const UiNode& n) { return !n.enabled; }));
      // Picking the entry in the list is enough to open the dialog; the "Settings..." button
      // beside it was still disabled, as just checked, because the system's DNS has no settings.
      ASSERT_TRUE(set(*w, NodeRole::combo_box, host.tr("DNS:"), host.tr("Another DNS...")));
      const auto dns = driver.wait_for_window(host.tr("DNS settings"));
      ASSERT_TRUE(dns);
      ASSERT_TRUE(driver.wait_for_node(*dns, NodeRole::radio_button, host.tr("DNS over HTTPS"),
                                       [](const UiNode& n) { return n.checked == true; }));
      ASSERT_TRUE(press(*dns, NodeRole::radio_button, host.tr("plain DNS")));
      ASSERT_TRUE(set(*dns, NodeRole::edit, host.tr("Servers:"), "nope"));
      // The expected message is built as the dialog shows it, from the translated text with the
      // typed word filled in: "nope" gives "\"nope\" isn't an IP address." in English.
      const std::string bad = host.on_ui([] {
        return intl::fill_placeholders(i18n::tr("\"{what}\" isn't an IP address."), {{"what", "nope"}});
      });
      ASSERT_TRUE(driver.wait_for_node(*dns, NodeRole::text, bad));
      ASSERT_TRUE(driver.wait_for_node(*dns, NodeRole::button, host.tr("OK"), [](const UiNode& n) { return !n.enabled; }));
      // The blanks around the address are deliberate: Test has to work with them, and the stored
      // value has to come without them.
      ASSERT_TRUE(set(*dns, NodeRole::edit, host.tr("Servers:"), fmt::format(" 127.0.0.1:{} ", dnsmasq.port())));
      ASSERT_TRUE(press(*dns, NodeRole::button, host.tr("Test")));
      const std::string answered = host.on_ui([] { return std::string(i18n::tr("Answered in {ms} ms: {ip}")); });
      // The time taken differs from run to run, so the message can't be compared whole. In English
      // this leaves "Answered in ", and the answer is then recognised by that beginning together
      // with the address 127.0.0.9.
      const std::string prefix = answered.substr(0, answered.find("{ms}"));
      ASSERT_TRUE(text_with(*dns, [&](const std::string& t) {
        return t.starts_with(prefix) && t.find("127.0.0.9") != std::string::npos;
      }));
      EXPECT_TRUE(shot(driver, *dns, fmt::format("options-dns-{}.png", language)));
      // The earlier answer is still on show at this point. The next wait looks for the error's own
      // words, so the old text can't satisfy it.
      ASSERT_TRUE(set(*dns, NodeRole::edit, host.tr("Servers:"), fmt::format("127.0.0.1:{}", dead)));
      ASSERT_TRUE(press(*dns, NodeRole::button, host.tr("Test")));
      ASSERT_TRUE(text_with(*dns, [&](const std::string& t) {
        return t.find("www.example.test") != std::string::npos && t.find("Connection refused") != std::string::npos;
      }));
      // The working server is put back before OK. The list of servers is what gets stored, and it
      // would otherwise be the dead one from the failed test.
      ASSERT_TRUE(set(*dns, NodeRole::edit, host.tr("Servers:"), fmt::format(" 127.0.0.1:{} ", dnsmasq.port())));
      ASSERT_TRUE(press(*dns, NodeRole::button, host.tr("OK")));
      ASSERT_TRUE(gone(driver, host.tr("DNS settings")));
      // The dialog's OK has written into the working copy. The App's settings get these keys only
      // with the window's OK, checked after it below.
      const settings::Settings after = working();
      EXPECT_EQ(after.dns_mode, 1);
      EXPECT_EQ(after.dns_provider, "custom");
      EXPECT_EQ(after.dns_servers, fmt::format("127.0.0.1:{}", dnsmasq.port()));
      EXPECT_TRUE(shot(driver, *w, fmt::format("options-connection-dns-{}.png", language)));
      ASSERT_TRUE(press(*w, NodeRole::button, host.tr("OK")));
      ASSERT_TRUE(gone(driver, title));
      const settings::Settings saved = host.on_ui([&] { return host.app.settings; });
      EXPECT_EQ(saved.dns_mode, 1);
      EXPECT_EQ(saved.dns_servers, fmt::format("127.0.0.1:{}", dnsmasq.port()));
      // Only a.example with its count of 6 is left: b.example was removed with the Delete key in
      // this same round.
      EXPECT_EQ(saved.conn_exceptions, (std::vector<settings::ConnectionException>{{"a.example", 6}}));
    }
  });
  ::unsetenv("VORQ_TEST_DNS_NAME");
}

// The debrid accounts page against a fake of the services on loopback: the accounts with their
// state or "signed out", Up moving the selected account with its selection, Remove; "Add..." with
// a pasted Premiumize key (the browser sign-in disabled for it) adding the account with the next
// id; in English also Real-Debrid's device code, shown until the fake allows it, then signed in;
// the window's OK keeps the new order and the new account.
TEST_F(OptionsWindow, AccountsAreOrderedAndAddedThroughTheFakeServices) {
  // Stands in for the services' web addresses on loopback. It is declared before run(), as is
  // `allowed`, so both are still there for any request made while the window is open.
  fixture::FixtureServer server;
  server.reply("/api/account/info", {.body = R"({"status":"success","customer_id":"c-1","premium_until":99999999999})"});
  server.reply("/oauth/v2/device/code",
               {.body = R"({"device_code":"DEV","user_code":"WXYZ","interval":0,"expires_in":600,"verification_url":")" +
                        server.url("/device") + R"("})"});
  // Atomic because the script writes it while the server's handler, which runs on the server's
  // side, reads it.
  std::atomic<bool> allowed{false};
  // Written out as a raw response because the status has to change during the test: 403 with an
  // empty object while the sign-in isn't allowed, 200 with the client's credentials afterwards.
  // Content-Length is computed from the chosen body, so the two can't get out of step.
  server.raw("/oauth/v2/device/credentials", [&](const fixture::RecordedRequest&) -> std::string {
    const std::string body = allowed ? R"({"client_id":"UID","client_secret":"USECRET"})" : "{}";
    return fmt::format("HTTP/1.1 {}\r\nContent-Type: application/json\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
                       allowed ? "200 OK" : "403 Forbidden", body.size(), body);
  });
  server.reply("/oauth/v2/token", {.body = R"({"access_token":"ACC","expires_in":3600,"refresh_token":"R1","token_type":"Bearer"})"});
  // The last step of the sign-in: the name given here, neo, is the one the new account carries in
  // the list.
  server.reply("/rest/1.0/user", {.body = R"({"id":1,"username":"neo","type":"premium","premium":172800})"});
  run([&](OptionsHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      // The addresses of the services have to point at the fake before the Accounts page can use
      // them, so this is done before the first window is opened. It is set once and kept for all
      // three languages.
      host.app.debrid = std::make_shared<app_debrid::DebridState>();
      host.app.debrid->bases = app_debrid::ServiceBases{.realdebrid_rest = server.url("/rest/1.0/"),
                                                        .realdebrid_oauth = server.url("/oauth/v2/"),
                                                        .alldebrid = server.url("/ad/"),
                                                        .premiumize = server.url("/api/")};
      return 0;
    });
    for (const char* language : {"en", "ar", "ja"}) {
      SCOPED_TRACE(language);
      host.on_ui([&] {
        use_language(language);
        use_look(std::string_view(language) == "ja");
        host.app.settings = settings::Settings{};
        // The ids are out of order on purpose, with the highest first. The next id must come from
        // the highest, 7, and not from the last entry or from the number of accounts; the check
        // for 8 below depends on it.
        host.app.settings.debrid_accounts = {
            {.id = 7, .service = settings::ServiceKind::real_debrid, .user = "alice", .state = "premium", .secret = "S"},
            {.id = 2, .service = settings::ServiceKind::all_debrid, .user = "bob", .state = "free", .secret = ""},
            {.id = 3, .service = settings::ServiceKind::premiumize, .user = "carol", .state = "premium", .secret = "S3"}};
      });
      const std::string title = host.tr("Zaro Download Configuration");
      const auto w = open_page(host, driver, "accounts");
      ASSERT_TRUE(w);
      // Like the helper in the test above, a copy from the UI thread that may be asked for only
      // while the window is open.
      const auto working = [&] { return host.on_ui([&] { return host.app.slots->options_window->working; }); };
      const auto users = [&] {
        std::vector<std::string> out;
        for (const auto& a : working().debrid_accounts) out.push_back(a.user);
        return out;
      };
      const auto press = [&](const UiWindow& in, NodeRole role, const std::string& name) {
        const auto node = driver.wait_for_node(in, role, name, [](const UiNode& n) { return n.enabled; });
        return node && driver.press(in, *node);
      };
      // The row is found by the service's name, which reads the same in all three languages; the
      // other cells are in the node's value.
      const auto row = driver.wait_for_node(*w, NodeRole::list_option, "AllDebrid");
      ASSERT_TRUE(row);
      EXPECT_NE(row->value.find(host.tr("signed out: sign in again")), std::string::npos) << row->value;
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, host.tr("Remove"), [](const UiNode& n) { return !n.enabled; }));
      ASSERT_TRUE(driver.press(*w, *row));
      ASSERT_TRUE(press(*w, NodeRole::button, host.tr("Up")));
      // Up exchanges the selected account with the one above it: alice, bob, carol becomes bob,
      // alice, carol.
      ASSERT_TRUE(wait_for([&] { return users() == std::vector<std::string>{"bob", "alice", "carol"}; }));
      // Up being disabled shows that the selection moved with bob to the first row. Had it stayed
      // on the second row, which is now alice, the button would still be enabled.
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, host.tr("Up"), [](const UiNode& n) { return !n.enabled; }));
      ASSERT_TRUE(press(*w, NodeRole::list_option, "Premiumize"));
      // Premiumize is the last row, so Down has nowhere to go.
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, host.tr("Down"), [](const UiNode& n) { return !n.enabled; }));
      ASSERT_TRUE(press(*w, NodeRole::button, host.tr("Remove")));
      ASSERT_TRUE(wait_for([&] { return users() == std::vector<std::string>{"bob", "alice"}; }));
      EXPECT_TRUE(shot(driver, *w, fmt::format("options-accounts-{}.png", language)));

      // A pasted key at Premiumize: the browser sign-in is not offered for it.
      ASSERT_TRUE(press(*w, NodeRole::button, host.tr("Add...")));
      const auto add = driver.wait_for_window(host.tr("Add an account"));
      ASSERT_TRUE(add);
      const auto service = driver.wait_for_node(*add, NodeRole::combo_box, host.tr("Service:"));
      ASSERT_TRUE(service);
      ASSERT_TRUE(driver.set_value(*add, *service, "Premiumize"));
      ASSERT_TRUE(driver.wait_for_node(*add, NodeRole::button, host.tr("Sign in in the browser"), [](const UiNode& n) { return !n.enabled; }));
      // Nothing has been pasted yet, so there is no token to use.
      ASSERT_TRUE(driver.wait_for_node(*add, NodeRole::button, host.tr("Use the token"), [](const UiNode& n) { return !n.enabled; }));
      const std::string key_caption = host.tr("Paste your API key (from the service's Account page):");
      const auto key = driver.wait_for_node(*add, NodeRole::edit, key_caption);
      ASSERT_TRUE(key);
      ASSERT_TRUE(driver.set_value(*add, *key, " KEY "));
      ASSERT_TRUE(press(*add, NodeRole::button, host.tr("Use the token")));
      // OK becomes enabled only after the service has been asked about the key, here by the fake's
      // answer to /api/account/info.
      ASSERT_TRUE(driver.wait_for_node(*add, NodeRole::button, host.tr("OK"), [](const UiNode& n) { return n.enabled; }));
      EXPECT_TRUE(shot(driver, *add, fmt::format("options-account-{}.png", language)));
      ASSERT_TRUE(press(*add, NodeRole::button, host.tr("OK")));
      ASSERT_TRUE(gone(driver, host.tr("Add an account")));
      const auto added = working().debrid_accounts;
      ASSERT_EQ(added.size(), 3u);
      // Carol's account with id 3 was removed, which leaves 2 and 7, so the new one gets 8.
      EXPECT_EQ(added[2].id, 8u);
      // The name comes from customer_id in the fake's answer, not from anything typed into the
      // dialog.
      EXPECT_EQ(added[2].user, "c-1");
      EXPECT_EQ(added[2].service, settings::ServiceKind::premiumize);
      EXPECT_FALSE(added[2].secret.empty());

      if (std::string_view(language) == "en") {
        // Real-Debrid's device code: shown while the fake refuses, then allowed and signed in.
        allowed = false;
        ASSERT_TRUE(press(*w, NodeRole::button, host.tr("Add...")));
        const auto device = driver.wait_for_window(host.tr("Add an account"));
        ASSERT_TRUE(device);
        // No service is chosen first: the dialog starts on Real-Debrid, whose browser sign-in is
        // offered.
        ASSERT_TRUE(press(*device, NodeRole::button, host.tr("Sign in in the browser")));
        ASSERT_TRUE(driver.wait_for_node(*device, NodeRole::text, "WXYZ"));
        // The fake still answers 403, so the code has to stay on show and the account can't be
        // accepted yet.
        ASSERT_TRUE(driver.wait_for_node(*device, NodeRole::button, host.tr("OK"), [](const UiNode& n) { return !n.enabled; }));
        EXPECT_TRUE(shot(driver, *device, "options-account-code-en.png"));
        // From here on a poll gets the credentials. The sign-in then goes on by itself through the
        // token and the user's data, and OK becomes enabled at the end of it without another
        // press.
        allowed = true;
        ASSERT_TRUE(driver.wait_for_node(*device, NodeRole::button, host.tr("OK"), [](const UiNode& n) { return n.enabled; }));
        ASSERT_TRUE(driver.send_key(*device, "Return"));
        ASSERT_TRUE(gone(driver, host.tr("Add an account")));
        EXPECT_EQ(users(), (std::vector<std::string>{"bob", "alice", "c-1", "neo"}));
        EXPECT_EQ(working().debrid_accounts.back().id, 9u);
      }
      ASSERT_TRUE(press(*w, NodeRole::button, host.tr("OK")));
      ASSERT_TRUE(gone(driver, title));
      const settings::Settings saved = host.on_ui([&] { return host.app.settings; });
      // At least three and not exactly three, because the English round has added neo as a fourth
      // account.
      ASSERT_GE(saved.debrid_accounts.size(), 3u);
      EXPECT_EQ(saved.debrid_accounts[0].user, "bob");
      EXPECT_EQ(saved.debrid_accounts[2].user, "c-1");
    }
    host.on_ui([&] {
      host.app.debrid.reset();
      return 0;
    });
  });
}

// The Save to page's buttons: New opens the category editor, whose OK adds the category to the
// working copy and selects it; Browse asks the file chooser portal (the test's own) and its folder
// becomes the category's; Restore asks first and then brings back a renamed built-in category.
// Escape leaves the App's settings and the process-wide category lists as they were; OK keeps them.
TEST_F(OptionsWindow, SaveToPageAddsPicksAndRestoresCategories) {
  picker_test::SessionBus bus(true);
  if (!bus.ok()) GTEST_SKIP() << "no session bus for the portal";
  const fs::path novels = fixture::make_temp_folder("options-novels");
  run([&](OptionsHost& host) {
    UiDriver driver;
    // Looks in the process-wide category list, by the title as it is shown. This is a different
    // place from the working copy and from the App's settings, and the test follows all three.
    const auto listed = [&](std::string_view name) {
      return host.on_ui([&] {
        return std::ranges::any_of(model::category_list(), [&](const settings::Category& c) { return model::category_title(c) == name; });
      });
    };
    // The same steps are done twice, left with Escape in the first round and with OK in the
    // second, so that what differs at the end is due to the way the window was closed.
    for (const bool keep : {false, true}) {
      SCOPED_TRACE(keep ? "OK" : "Escape");
      host.on_ui([&] {
        host.app.settings = settings::Settings{};
        host.app.settings.builtin_categories = {{.category = settings::BuiltinCategory::music, .name = "Tunes"}};
        host.app.default_folder = "/tmp/zd-downloads";
        // The test writes the App's settings directly, so it has to bring the process-wide lists
        // into line by hand. Music is then listed as "Tunes", and nothing is left of the previous
        // round.
        model::set_custom_categories({});
        model::set_builtin_edits(host.app.settings.builtin_categories);
        app::NoWindow none;
        app::open_options(host.app, none, "saveto");
        return 0;
      });
      const auto w = driver.wait_for_window("Zaro Download Configuration");
      ASSERT_TRUE(w);
      const auto working = [&] { return host.on_ui([&] { return host.app.slots->options_window->working; }); };
      const auto press = [&](const UiWindow& in, NodeRole role, const std::string& name) {
        const auto node = driver.wait_for_node(in, role, name, [](const UiNode& n) { return n.enabled; });
        return node && driver.press(in, *node);
      };
      // Finds an edit box by its place among the window's edit boxes: in the category editor 0 is
      // the name and 1 the file types. It polls until enough boxes are there and gives an empty
      // result if they don't come. A box added in front of these two would shift the numbers.
      const auto nth_edit = [&](const UiWindow& in, std::size_t nth) {
        std::optional<UiNode> out;
        (void)wait_for([&] {
          std::vector<UiNode> boxes;
          for (const UiNode& n : driver.nodes(in))
            if (n.role == NodeRole::edit) boxes.push_back(n);
          if (boxes.size() > nth) out = boxes[nth];
          return out.has_value();
        });
        return out;
      };

      ASSERT_TRUE(press(*w, NodeRole::button, "New"));
      const auto editor = driver.wait_for_window("Add category");
      ASSERT_TRUE(editor);
      const auto name = nth_edit(*editor, 0);
      ASSERT_TRUE(name);
      ASSERT_TRUE(driver.set_value(*editor, *name, "Books"));
      const auto types = nth_edit(*editor, 1);
      ASSERT_TRUE(types);
      ASSERT_TRUE(driver.set_value(*editor, *types, "epub mobi"));
      ASSERT_TRUE(press(*editor, NodeRole::button, "OK"));
      ASSERT_TRUE(gone(driver, "Add category"));
      ASSERT_EQ(working().custom_categories.size(), 1u);
      EXPECT_EQ(working().custom_categories[0].name, "Books");
      // The new category is in the process-wide list while the window is still open. That is why
      // Escape has something to undo there, which the end of the round checks.
      EXPECT_TRUE(listed("Books"));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::combo_box, "Category", [](const UiNode& n) { return n.value == "Books"; }));

      const std::string folder_label = "Default download directory for \"Books\" category";
      // Only the Escape round picks a folder. The OK round then checks the category on its own,
      // and its screenshot shows the page without a picked folder.
      if (!keep) {
        ASSERT_TRUE(press(*w, NodeRole::button, "Browse"));
        ASSERT_TRUE(bus.wait_open(1));
        ASSERT_TRUE(bus.answer("file://" + novels.string()));
        // The portal answers with a folder's address without a slash at its end; the page adds
        // one, so the folder is kept in the form "/path/".
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, folder_label,
                                         [&](const UiNode& n) { return n.value == novels.string() + "/"; }));
        // A custom category keeps its folder in its own record.
        ASSERT_TRUE(wait_for([&] {
          const auto custom = working().custom_categories;
          return custom.size() == 1 && custom[0].folder == novels.string() + "/";
        }));
      }
      EXPECT_TRUE(shot(driver, *w, keep ? "options-saveto-books.png" : "options-saveto-picked.png"));

      ASSERT_TRUE(press(*w, NodeRole::button, "Restore the built-in categories"));
      const auto question = driver.wait_for_window("Restore the built-in categories");
      ASSERT_TRUE(question);
      ASSERT_TRUE(driver.send_key(*w, "Escape"));  // the window waits for its question
      ASSERT_TRUE(press(*question, NodeRole::button, "Yes"));
      ASSERT_TRUE(gone(driver, "Restore the built-in categories"));
      // Restoring drops the changes made to built-in categories, so Music has its own name again.
      // Categories the user added stay: Books is still expected after OK.
      EXPECT_TRUE(working().builtin_categories.empty());
      EXPECT_TRUE(listed("Music"));

      if (keep) {
        ASSERT_TRUE(press(*w, NodeRole::button, "OK"));
      } else {
        ASSERT_TRUE(driver.send_key(*w, "Escape"));
      }
      ASSERT_TRUE(gone(driver, "Zaro Download Configuration"));
      const settings::Settings after = host.on_ui([&] { return host.app.settings; });
      // After OK: Books is stored and listed, the built-in changes are gone and "Tunes" with them.
      // After Escape it is the reverse for each: no custom category, the renaming still stored, no
      // Books and Tunes listed again. The process-wide lists thus have to agree with the App's
      // settings in both cases.
      EXPECT_EQ(after.custom_categories.size(), keep ? 1u : 0u);
      EXPECT_EQ(after.builtin_categories.empty(), keep);
      EXPECT_EQ(listed("Books"), keep);
      EXPECT_EQ(listed("Tunes"), !keep);
    }
    // The lists outlive this App, and later tests in the process would otherwise see Books among
    // the categories.
    host.on_ui([] {
      model::set_custom_categories({});
      model::set_builtin_edits({});
      return 0;
    });
  });
}

// A 16-bit mono wave file of `samples` at 8000 samples per second.
std::string wave_file(const std::vector<std::int16_t>& samples) {
  std::string out;
  // Appends the low `bytes` bytes of `v`, lowest first, as wave files need. put(8000, 4) appends
  // 40 1F 00 00 in hexadecimal.
  const auto put = [&out](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const auto data = static_cast<std::uint32_t>(samples.size() * 2);
  out += "RIFF";
  // The size that follows RIFF counts what comes after it: 36 bytes of headers and then the
  // samples. For 4000 samples that is 36 + 8000 = 8036, in a file of 8044 bytes.
  put(36 + data, 4);
  out += "WAVEfmt ";
  // The format block in its fixed order: its length of 16, format 1 (plain PCM), one channel, 8000
  // samples per second, 16000 bytes per second, 2 bytes per sample frame and 16 bits per sample.
  // The bytes per second are 8000 * 2; a change of the rate or the sample size has to be carried
  // through to it.
  for (const auto& [v, n] : {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {8000u, 4}, {16000u, 4}, {2u, 2}, {16u, 2}}) put(v, n);
  out += "data";
  put(data, 4);
  // The two low bytes of a negative sample are its two's complement: -7000 is E4A8 in hexadecimal
  // and is written as A8 E4.
  for (const std::int16_t v : samples) put(static_cast<std::uint16_t>(v), 2);
  return out;
}

std::string read_bytes(const fs::path& path) {
  // A file that isn't there yet gives an empty string, so a caller can poll with this before the
  // file has been created.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The Sounds page in each language: no row selected leaves both buttons disabled; a selected row
// enables "Browse...", whose picker (the test's portal) is titled with the event and whose file
// ticks the row; "Play" then plays that file (SDL's disk output records it); Space and Delete on
// the list; Escape keeps the settings, OK stores the chosen file.
TEST_F(OptionsWindow, TheSoundsPagePicksPlaysAndClearsAnEvent) {
  picker_test::SessionBus bus(true);
  ASSERT_TRUE(bus.ok());
  // The process id keeps test programs that run at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("zd-sounds-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path heard = dir / "heard.raw";
  // Set before anything is played, since SDL looks at these when it opens its audio. Its disk
  // driver writes the sound into `heard` instead of playing it, so the test needs no sound device.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", heard.c_str(), 1);
  std::vector<std::int16_t> ramp(4000);
  // Runs from -7000 up to 3999 * 5 - 7000 = 12995, inside the 16-bit range. No two samples are
  // equal, so the sequence can't be mistaken for silence or for a repeated part of the recording.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i * 5 - 7000);
  const fs::path file = dir / "ramp.wav";
  std::ofstream(file, std::ios::binary) << wave_file(ramp);
  // The samples as they lie in memory, without the file's header: this is what is looked for in
  // the recording, which may have silence before and after it.
  const std::string ramp_bytes(reinterpret_cast<const char*>(ramp.data()), ramp.size() * 2);

  run([&](OptionsHost& host) {
    UiDriver driver;
    for (const auto& [language, dark] : {std::pair{"en", false}, {"ar", true}, {"ja", false}}) {
      SCOPED_TRACE(language);
      host.on_ui([&] {
        use_language(language);
        use_look(dark);
        host.app.settings = settings::Settings{};
      });
      const std::string title = host.tr("Zaro Download Configuration");
      const auto w = open_page(host, driver, "sounds");
      ASSERT_TRUE(w);
      const std::string event = host.tr("Download complete"), browse_name = host.tr("Browse..."), play_name = host.tr("Play");
      const auto row = driver.wait_for_node(*w, NodeRole::list_option, event);
      ASSERT_TRUE(row);
      EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::table, host.tr("Sounds")));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, browse_name, [](const UiNode& n) { return !n.enabled; }));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, play_name, [](const UiNode& n) { return !n.enabled; }));
      ASSERT_TRUE(driver.press(*w, *row));
      const auto browse = driver.wait_for_node(*w, NodeRole::button, browse_name, [](const UiNode& n) { return n.enabled; });
      ASSERT_TRUE(browse);
      // Selecting a row is enough for "Browse..." but not for "Play", because the row has no file
      // yet.
      EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, play_name, [](const UiNode& n) { return !n.enabled; }));

      // The picker: titled with the event, wave and Ogg Vorbis files only; its file ticks the row.
      ASSERT_TRUE(driver.press(*w, *browse));
      ASSERT_TRUE(bus.wait_open(1));
      // The portal lives through all the languages and collects its calls, so the last one is the
      // request just made.
      const nlohmann::json asked = nlohmann::json::parse(bus.calls()).back();
      EXPECT_EQ(asked["title"], event);
      // One filter, named by the translated "Sounds", with two patterns; 0 marks a pattern on the
      // file name in the portal's protocol.
      EXPECT_EQ(asked["options"]["filters"], nlohmann::json::parse(R"([[")" + host.tr("Sounds") + R"(", [[0, "*.wav"], [0, "*.ogg"]]]])"));
      ASSERT_TRUE(bus.answer("file://" + file.string()));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, event, [](const UiNode& n) { return n.checked == true; }));
      // Download complete is the first event, so its choice is in slot 0. Picking a file has also
      // switched the event on, as the ticked box shows.
      EXPECT_EQ(host.on_ui([&] { return host.app.slots->options_window->working.sounds[0].file; }), file.string());

      const auto play = driver.wait_for_node(*w, NodeRole::button, play_name, [](const UiNode& n) { return n.enabled; });
      ASSERT_TRUE(play);
      // Removes the recording of the previous language. Its bytes are the same, so the wait below
      // would otherwise succeed at once without anything being played. In the first round there is
      // no file and the call does nothing.
      fs::remove(heard);
      ASSERT_TRUE(driver.press(*w, *play));
      // Polled because playing takes time and the file grows while it goes on; the whole ramp has
      // to be in it.
      EXPECT_TRUE(wait_for([&] { return read_bytes(heard).find(ramp_bytes) != std::string::npos; }));
      EXPECT_TRUE(shot(driver, *w, fmt::format("options-sounds-{}.png", language)));

      // Space toggles the selected row, Delete clears it.
      ASSERT_TRUE(driver.press(*w, *row));
      // The press on the row just before gives the list the focus back after "Play" was pressed,
      // so that Space and Delete reach the list and not the button.
      ASSERT_TRUE(driver.send_key(*w, "space"));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, event, [](const UiNode& n) { return n.checked == false; }));
      ASSERT_TRUE(driver.send_key(*w, "Delete"));
      // Delete takes the file away, and with it the reason for "Play" to be enabled.
      ASSERT_TRUE(wait_for([&] { return host.on_ui([&] { return host.app.slots->options_window->working.sounds[0].file.empty(); }); }));
      EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, play_name, [](const UiNode& n) { return !n.enabled; }));
      ASSERT_TRUE(driver.send_key(*w, "Escape"));
      ASSERT_TRUE(gone(driver, title));
      EXPECT_EQ(host.on_ui([&] { return host.app.settings.sounds; }), settings::Settings{}.sounds);

      // Picked again (Enter on the row starts the picker), and OK stores it.
      host.on_ui([&] {
        app::NoWindow none;
        app::open_options(host.app, none, "sounds");
        return 0;
      });
      const auto again = driver.wait_for_window(title);
      ASSERT_TRUE(again);
      const std::string last = host.tr("Queue processing stopped/finished");
      ASSERT_TRUE(fixture::press_node(driver, *again, NodeRole::list_option, last));
      // Return acts on the selected row, so the selection has to be in place before the key is
      // sent.
      ASSERT_TRUE(driver.wait_for_node(*again, NodeRole::list_option, last, [](const UiNode& n) { return n.selected == true; }));
      ASSERT_TRUE(driver.send_key(*again, "Return"));
      ASSERT_TRUE(bus.wait_open(1));
      EXPECT_TRUE(host.on_ui([&] { return host.app.slots->options_window.has_value(); }));  // Enter did not press OK
      ASSERT_TRUE(bus.answer("file://" + file.string()));
      ASSERT_TRUE(driver.wait_for_node(*again, NodeRole::check_box, last, [](const UiNode& n) { return n.checked == true; }));
      ASSERT_TRUE(fixture::press_node(driver, *again, NodeRole::button, host.tr("OK")));
      ASSERT_TRUE(gone(driver, title));
      settings::Settings stored = host.on_ui([&] { return host.app.settings; });
      // The last event is in slot 3, stored as switched on together with its file, while slot 0
      // stays at its default although it was edited before Escape.
      EXPECT_EQ(stored.sounds[3], (settings::SoundSlot{true, file.string()}));
      EXPECT_EQ(stored.sounds[0], settings::SoundSlot{});
      // The sounds are set back to their defaults in this copy, and the rest is then compared as a
      // whole. That catches a stray change to any other key without listing the keys.
      stored.sounds = settings::Settings{}.sounds;
      EXPECT_EQ(stored, settings::Settings{}) << "only the sounds changed";
    }
  });
  fs::remove_all(dir);
}

// The first page's browser list and its integration test, in each language: typing finds a
// browser beyond the visible rows and Space unticks it; "Add browser..." stays disabled; the test
// lists its checks against a home of its own (no manifests: the browsers can't find the program),
// "Set it up" writes the manifests there and the lines follow (the host program is not beside the
// test); Close, then Escape keeps the settings.
TEST_F(OptionsWindow, TheBrowserListAndItsIntegrationTest) {
  const fs::path home = fs::temp_directory_path() / ("zd-browsers-" + std::to_string(getpid()));
  fs::create_directories(home);
  // The test's own home and configuration folder, given back at the end.
  const auto saved = [](const char* name) {
    // Copies the value at once, since the pointer from getenv need not stay valid after the setenv
    // below. The optional keeps a variable that wasn't set apart from one that was set to nothing.
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const std::optional<std::string> saved_home = saved("HOME"), saved_config = saved("XDG_CONFIG_HOME");
  // Both variables are set before the window runs, because the browsers' folders are looked for
  // under them. The test then neither sees nor changes the real user's browser configuration.
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  run([&](OptionsHost& host) {
    UiDriver driver;
    for (const auto& [language, dark] : {std::pair{"en", true}, {"ar", false}, {"ja", true}}) {
      SCOPED_TRACE(language);
      // The round before has written manifests here. Each language has to start without them, or
      // the browsers could already find the program and "Set it up" would not be offered.
      fs::remove_all(home / ".config");
      fs::remove_all(home / ".mozilla");
      host.on_ui([&] {
        use_language(language);
        use_look(dark);
        host.app.settings = settings::Settings{};
      });
      const std::string title = host.tr("Zaro Download Configuration");
      const auto w = open_page(host, driver, "general");
      ASSERT_TRUE(w);
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::table, host.tr("Capture downloads from the following browsers:")));
      EXPECT_FALSE(driver.find_node(*w, NodeRole::list_option, "Mozilla Firefox"));  // below the visible rows
      const auto first = driver.wait_for_node(*w, NodeRole::list_option, "Apple Safari");
      ASSERT_TRUE(first);
      {
        // The list's scroll bar stands at the rows' end (left of them in Arabic), clear of the
        // rows' check boxes, inside the list.
        const auto list = driver.find_node(*w, NodeRole::table, host.tr("Capture downloads from the following browsers:"));
        const auto box = driver.find_node(*w, NodeRole::check_box, "Apple Safari");
        std::optional<UiNode> bar;
        // Picks the scroll bar whose top edge lies within the height of the list, so a scroll bar
        // elsewhere on the page isn't taken for it.
        for (const UiNode& n : driver.nodes(*w))
          if (n.role == NodeRole::scroll_bar && list && n.rect.y >= list->rect.y && n.rect.y < list->rect.y + list->rect.height)
            bar = n;
        ASSERT_TRUE(list && box && bar);
        const auto right = [](const UiNode& n) { return n.rect.x + n.rect.width; };
        // The two must not overlap: one has to end before the other begins, on either side. Which
        // side is right for the language is checked next, and then that the bar stays within the
        // list's edges.
        EXPECT_TRUE(right(*bar) <= box->rect.x || right(*box) <= bar->rect.x)
            << "bar " << bar->rect.x << "+" << bar->rect.width << ", box " << box->rect.x << "+" << box->rect.width;
        EXPECT_EQ(bar->rect.x < box->rect.x, std::string_view(language) == "ar");
        EXPECT_GE(bar->rect.x, list->rect.x);
        EXPECT_LE(right(*bar), right(*list));
      }
      ASSERT_TRUE(driver.press(*w, *first));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, "Apple Safari", [](const UiNode& n) { return n.selected == true; }));
      // The row wasn't among the nodes before, as it lay below the visible ones. Finding it by its
      // first letters therefore also shows that the list scrolls to the selected row.
      ASSERT_TRUE(driver.type_text(*w, "moz"));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, "Mozilla Firefox", [](const UiNode& n) { return n.selected == true; }));
      ASSERT_TRUE(driver.send_key(*w, "space"));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::check_box, "Mozilla Firefox", [](const UiNode& n) { return n.checked == false; }));
      // Disabled in spite of the selected row; the button doesn't depend on the selection.
      EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, host.tr("Add browser..."), [](const UiNode& n) { return !n.enabled; }));
      // A label cut to its room is still read whole.
      const auto panels = driver.wait_for_node(*w, NodeRole::text, host.tr("Customize Zaro Download panels in browsers"));
      EXPECT_TRUE(panels);
      // The two Edit... buttons are told apart by the rows' texts that label them.
      const auto menus = driver.find_node(*w, NodeRole::text, host.tr("Customize Zaro menu items in context menu of browsers"));
      std::vector<widgets::NodeId> labels;
      // Both buttons have the same name, so it is their labelled_by that is collected. It has to
      // hold the ids of the two texts, the menu items' first and the panels' second, in the order
      // in which the buttons come.
      for (const UiNode& n : driver.nodes(*w))
        if (n.role == NodeRole::button && n.name == text::accessible_label(host.tr("Edit..."))) labels.push_back(n.labelled_by);
      ASSERT_TRUE(panels && menus);
      EXPECT_EQ(labels, (std::vector<widgets::NodeId>{menus->id, panels->id}));
      EXPECT_TRUE(shot(driver, *w, fmt::format("options-browsers-{}.png", language)));

      const auto test = driver.wait_for_node(*w, NodeRole::button, host.tr("Test browser integration..."));
      ASSERT_TRUE(test);
      ASSERT_TRUE(driver.press(*w, *test));
      const auto sub = driver.wait_for_window(host.tr("Test browser integration"));
      ASSERT_TRUE(sub);
      EXPECT_TRUE(driver.wait_for_node(*sub, NodeRole::text, host.tr("Advanced browser integration is on")));
      EXPECT_TRUE(driver.wait_for_node(*sub, NodeRole::text, host.tr("The browsers can find Zaro Download")));
      EXPECT_TRUE(driver.wait_for_node(*sub, NodeRole::text, host.tr("No browser's extension has connected yet")));
      EXPECT_TRUE(driver.wait_for_node(*sub, NodeRole::button, host.tr("How to fix it")));
      const auto set_up = driver.wait_for_node(*sub, NodeRole::button, host.tr("Set it up"));
      ASSERT_TRUE(set_up);
      EXPECT_TRUE(shot(driver, *sub, fmt::format("options-browser-test-{}.png", language)));
      ASSERT_TRUE(driver.press(*sub, *set_up));
      // The line changes from one problem to the next: the manifests now exist, but the helper
      // program they name isn't beside the test program. Seeing this text shows that the checks
      // were run again after setting up.
      ASSERT_TRUE(driver.wait_for_node(*sub, NodeRole::text, host.tr("The helper program the browsers start is missing")));
      EXPECT_TRUE(fs::exists(home / ".config" / "chromium" / "NativeMessagingHosts" / "com.zarodownload.host.json"));
      EXPECT_TRUE(shot(driver, *sub, fmt::format("options-browser-test-set-up-{}.png", language)));
      ASSERT_TRUE(fixture::press_node(driver, *sub, NodeRole::button, host.tr("Close")));
      ASSERT_TRUE(gone(driver, host.tr("Test browser integration")));

      // A Chromium manifest naming a host program that exists, and an extension that connected:
      // every line met but none seen before, so no button but Close.
      const fs::path folder = home / ".config" / "chromium" / "NativeMessagingHosts";
      // Overwrites the manifest just written with one that names the running test program itself,
      // simply because that file is certain to exist. The folder is there already from "Set it
      // up".
      std::ofstream(nmhost::manifest_in(folder), std::ios::trunc)
          << nmhost::manifest_text(browsers::BrowserFamily::Chromium, fs::read_symlink("/proc/self/exe"));
      const fs::path seen = fs::path(std::getenv("VORQ_DATA_DIR")) / "extension-seen";
      // A record has the browser and the version of the extension, separated by a tab. The window
      // is opened after it is written and shows it as "Chromium: the extension 1.4.2 connected".
      std::ofstream(seen) << "Chromium\t1.4.2\n";
      ASSERT_TRUE(driver.press(*w, *test));
      const auto met = driver.wait_for_window(host.tr("Test browser integration"));
      ASSERT_TRUE(met);
      EXPECT_TRUE(driver.wait_for_node(*met, NodeRole::text, host.tr("The browsers can find Zaro Download")));
      EXPECT_TRUE(driver.wait_for_node(*met, NodeRole::text, "Chromium: the extension 1.4.2 connected"));
      // With the checks met there is nothing left to repair, so neither of the two buttons may be
      // there. They are looked for after the texts have come, when the lines are known to be
      // filled in.
      EXPECT_FALSE(driver.find_node(*met, NodeRole::button, host.tr("Set it up")));
      EXPECT_FALSE(driver.find_node(*met, NodeRole::button, host.tr("How to fix it")));
      EXPECT_TRUE(shot(driver, *met, fmt::format("options-browser-test-met-{}.png", language)));
      ASSERT_TRUE(driver.send_key(*met, "Escape"));
      ASSERT_TRUE(gone(driver, host.tr("Test browser integration")));
      // Removed before the window is opened by its key below, which expects that no extension has
      // connected yet; the next language expects the same.
      fs::remove(seen);
      // Entry 8 is Mozilla Firefox, unticked with Space above. The working copy has the change
      // here, and after Escape the App's own entry is checked to be still on.
      EXPECT_FALSE(host.on_ui([&] { return host.app.slots->options_window->working.browsers[8].on; }));
      ASSERT_TRUE(driver.send_key(*w, "Escape"));
      ASSERT_TRUE(gone(driver, title));

      // Opened by its key, the test shows over the first page with its lines read.
      host.on_ui([&] {
        app::NoWindow none;
        app::open_options(host.app, none, "test");
        return 0;
      });
      // The key opens two windows, the Options window on its first page and the test over it. They
      // are closed from the top down: the test first, then the one under it.
      const auto by_key = driver.wait_for_window(host.tr("Test browser integration"));
      ASSERT_TRUE(by_key);
      EXPECT_TRUE(driver.wait_for_node(*by_key, NodeRole::text, host.tr("No browser's extension has connected yet")));
      EXPECT_EQ(host.on_ui([&] { return host.app.slots->options_window->page; }), 0u);
      ASSERT_TRUE(driver.send_key(*by_key, "Escape"));
      ASSERT_TRUE(gone(driver, host.tr("Test browser integration")));
      const auto under = driver.wait_for_window(title);
      ASSERT_TRUE(under);
      ASSERT_TRUE(driver.send_key(*under, "Escape"));
      ASSERT_TRUE(gone(driver, title));
      EXPECT_TRUE(host.on_ui([&] { return host.app.settings.browsers[8].on; }));
    }
  });
  fs::remove_all(home);
  // A variable that wasn't set before is removed again instead of being set to nothing, so the
  // tests after this one find the environment as it was.
  for (const auto& [name, value] : {std::pair{"HOME", saved_home}, {"XDG_CONFIG_HOME", saved_config}}) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
}

// A headed table (the site logins): its rows named by their first cells, all cells as their value,
// type-to-find by the first cell, Delete removing the selected login, Enter asking for its editor
// without pressing OK, a long cell cut to its column; in each language, light and dark.
TEST_F(OptionsWindow, AHeadedTableSelectsFindsDeletesAndActivates) {
  // The sites begin with different letters, so one typed letter is enough to find a row. The
  // second is too long for its column, which lets the test check that a cut cell is still read
  // whole.
  const std::vector<settings::SiteLogin> logins{
      {.site = "alpha.example/files", .user = "ann", .password = "abc"},
      {.site = "beta.example/a/very/long/path/that/does/not/fit/its/column", .user = "bob", .password = "p"},
      {.site = "gamma.example", .user = "", .password = ""}};
  run([&](OptionsHost& host) {
    UiDriver driver;
    for (const auto& [language, dark] : {std::pair{"en", false}, {"ar", true}, {"ja", false}}) {
      SCOPED_TRACE(language);
      host.on_ui([&] {
        use_language(language);
        use_look(dark);
        host.app.settings = settings::Settings{};
        host.app.settings.site_logins = logins;
        // Enter fills this slot in each round. It is emptied here so that a request left from the
        // previous language can't satisfy the wait for it.
        host.app.slots->login_edit.reset();
      });
      const std::string title = host.tr("Zaro Download Configuration");
      const auto w = open_page(host, driver, "logins");
      ASSERT_TRUE(w);
      // The value joins the cells of the row with ", ". The password is shown as one star per
      // character: "abc" gives "***", and "p" in the second row gives "*".
      const auto alpha = driver.wait_for_node(*w, NodeRole::list_option, "alpha.example/files",
                                              [](const UiNode& n) { return n.value == "alpha.example/files, ann, ***"; });
      ASSERT_TRUE(alpha);
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, "gamma.example",
                                       [](const UiNode& n) { return n.value == "gamma.example, , "; }));
      ASSERT_TRUE(driver.press(*w, *alpha));
      ASSERT_TRUE(driver.type_text(*w, "g"));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, "gamma.example", [](const UiNode& n) { return n.selected == true; }));
      ASSERT_TRUE(driver.send_key(*w, "Delete"));
      ASSERT_TRUE(wait_for([&] { return host.on_ui([&] { return host.app.slots->options_window->working.site_logins.size() == 2; }); }));
      const std::string beta = "beta.example/a/very/long/path/that/does/not/fit/its/column";
      // After gamma is deleted this row has to be there, unselected, with its long first cell
      // complete in both the name and the value, however much of it is drawn.
      const auto second = driver.wait_for_node(*w, NodeRole::list_option, beta, [&](const UiNode& n) {
        return n.selected == false && n.value == beta + ", bob, *";
      });
      ASSERT_TRUE(second);
      ASSERT_TRUE(driver.press(*w, *second));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::list_option, beta, [](const UiNode& n) { return n.selected == true; }));
      EXPECT_TRUE(shot(driver, *w, fmt::format("options-table-{}.png", language)));
      ASSERT_TRUE(driver.send_key(*w, "Return"));
      ASSERT_TRUE(wait_for([&] { return host.on_ui([&] { return host.app.slots->login_edit.has_value(); }); }));
      // beta is the second of the two logins left in the working copy, so the editor is asked for
      // index 1.
      EXPECT_EQ(host.on_ui([&] { return host.app.slots->login_edit->index; }), std::optional<std::size_t>(1));
      EXPECT_TRUE(host.on_ui([&] { return host.app.slots->options_window.has_value(); }));  // Enter did not press OK
      ASSERT_TRUE(driver.send_key(*w, "Escape"));
      ASSERT_TRUE(gone(driver, title));
      // All three logins are still in the App's settings: the deletion was made in the working
      // copy and went with Escape.
      EXPECT_EQ(host.on_ui([&] { return host.app.settings.site_logins; }), logins);
    }
  });
}

// The language chooser switches the Options window that stays open: to Arabic, Japanese and
// English by its rows and OK, then to the pseudo-language (which the chooser never offers, set
// directly). Four pages in each show their headings and tabs in that language, never in English.
TEST_F(OptionsWindow, TheChosenLanguageReachesTheOpenWindowOnFourPages) {
  const struct {
    const char* tab;
    const char* heading;
  } kPages[] = {{"Connection", "Connections and Limits"},
                {"Remote", "Remote control"},
                {"Accounts", "Debrid service accounts"},
                {"Sites Logins", "Cookies for video sites"}};
  run([&](OptionsHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      host.app.settings = settings::Settings{};
      host.app.settings.language_asked = true;
      app::NoWindow none;
      app::open_options(host.app, none, "connection");
      // Not this machine's browsers: the same list wherever the test runs.
      host.app.slots->options_window->cookie_browsers = {"firefox", "chrome", "chromium"};
      // Index 1 of the list above is chrome, which is why the box shows "Chrome" and video_cookies
      // becomes "chrome" once the group is turned on.
      host.app.slots->options_window->cookie_browser = 1;
      return 0;
    });
    ASSERT_TRUE(driver.wait_for_window("Zaro Download Configuration"));
    // The window stays open through all four, so each language replaces the one before it. English
    // comes after the two others to show that the window also finds its way back.
    for (const char* language : {"ar", "ja", "en", "pseudo"}) {
      SCOPED_TRACE(language);
      if (std::string_view(language) == "pseudo") {
        host.on_ui([] {
          i18n::set_language(intl::kPseudo);
          return 0;
        });
      } else {
        // The chooser's rows are found by the label they show, which is built here with the
        // chooser's own function instead of being written out.
        const std::string label = host.on_ui([&] { return langpick::row_label(langpick::language_names(std::string(language))); });
        host.on_ui([&] {
          host.app.slots->language_chooser = true;
          return 0;
        });
        // Translated before the switch and kept: the chooser is still in the previous language
        // when its OK is pressed, and the wait for it to close has to use the title it was opened
        // with.
        const std::string chooser = host.tr("Language");
        const auto picker = driver.wait_for_window(chooser);
        ASSERT_TRUE(picker);
        ASSERT_TRUE(fixture::press_node(driver, *picker, NodeRole::list_option, label));
        ASSERT_TRUE(driver.wait_for_node(*picker, NodeRole::list_option, label, [](const UiNode& n) { return n.selected == true; }));
        ASSERT_TRUE(fixture::press_node(driver, *picker, NodeRole::button, host.tr("OK")));
        ASSERT_TRUE(gone(driver, chooser));
        // The choice is checked in two places: the language the process uses now, and the setting
        // that keeps it for later.
        EXPECT_EQ(host.on_ui([] { return std::string(i18n::catalogue().language_code(i18n::current_language())); }), language);
        EXPECT_EQ(host.on_ui([&] { return host.app.settings.language; }), std::optional<std::string>(language));
      }
      const std::string title = host.tr("Zaro Download Configuration");
      const auto w = driver.wait_for_window(title);
      ASSERT_TRUE(w) << "the open window takes the new language's title";
      for (const auto& page : kPages) {
        SCOPED_TRACE(page.tab);
        const std::string tab_name = host.tr(page.tab), heading = host.tr(page.heading);
        const auto tab = driver.wait_for_node(*w, NodeRole::tab, tab_name);
        ASSERT_TRUE(tab);
        ASSERT_TRUE(driver.press(*w, *tab));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::tab, tab_name, [](const UiNode& n) { return n.selected == true; }));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, heading));
        if (std::string_view(language) != "en") {
          // Guards the check that follows. If a heading had no translation, both texts would be
          // the same and the search for a leftover English text would find the right heading
          // itself.
          EXPECT_NE(heading, page.heading);
          EXPECT_FALSE(driver.find_node(*w, NodeRole::text, page.heading));
          EXPECT_FALSE(driver.find_node(*w, NodeRole::tab, page.tab));
        }
        std::string file = fmt::format("options-language-{}-{}", language, page.tab);
        // The tab's name goes into the file name without blanks: "Sites Logins" in Arabic gives
        // options-language-ar-Sites-Logins.png.
        std::ranges::replace(file, ' ', '-');
        EXPECT_TRUE(shot(driver, *w, file + ".png"));
        // Only this page has the cookie browser group; for the other three the round ends here.
        if (std::string_view(page.tab) != "Sites Logins") continue;
        // The cookie browser group turned on shows its list, profile box and note enabled, then off again.
        const std::string from = host.tr("From browser:"), list = winui::caption_name(from);
        const auto radio = driver.wait_for_node(*w, NodeRole::radio_button, from);
        ASSERT_TRUE(radio);
        ASSERT_TRUE(driver.press(*w, *radio));
        // The box becomes enabled with the radio button and already shows a browser, so turning
        // the group on is a complete choice without opening the list.
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::combo_box, list, [&](const UiNode& n) { return n.enabled && n.value == host.tr("Chrome"); }));
        EXPECT_EQ(host.on_ui([&] { return host.app.slots->options_window->working.video_cookies; }), "chrome");
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, host.tr("Chrome, Edge and Brave need the desktop's keyring unlocked to read their cookies. Firefox works.")));
        EXPECT_TRUE(shot(driver, *w, file + "-on.png"));
        const auto off = driver.wait_for_node(*w, NodeRole::radio_button, host.tr("Off"));
        ASSERT_TRUE(off);
        ASSERT_TRUE(driver.press(*w, *off));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::combo_box, list, [](const UiNode& n) { return !n.enabled; }));
        // The two form one group: the arrows move the focus, and the choice with it. Shift+Tab from
        // the profile box reaches the browser's box and then the group.
        ASSERT_TRUE(driver.press(*w, *radio));
        // Turned on again first, because the steps with Shift+Tab need the browser's box and the
        // profile box enabled to be able to stop at them.
        const auto on = driver.wait_for_node(*w, NodeRole::combo_box, list, [](const UiNode& n) { return n.enabled; });
        ASSERT_TRUE(on);
        const auto profile = driver.wait_for_node(*w, NodeRole::edit, winui::caption_name(host.tr("Profile (optional):")));
        ASSERT_TRUE(profile);
        ASSERT_TRUE(driver.press(*w, *profile));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, profile->name, [](const UiNode& n) { return n.focused; }));
        ASSERT_TRUE(driver.send_key(*w, "Shift+Tab"));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::combo_box, list, [](const UiNode& n) { return n.focused; }));
        // The group is a single stop for Tab: the focus arrives on the button that is chosen,
        // "From browser:", and not on the other one.
        ASSERT_TRUE(driver.send_key(*w, "Shift+Tab"));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::radio_button, from, [](const UiNode& n) { return n.focused; }));
        ASSERT_TRUE(driver.send_key(*w, "Up"));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::radio_button, host.tr("Off"), [](const UiNode& n) { return n.checked == true; }));
        ASSERT_TRUE(driver.send_key(*w, "Down"));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::radio_button, from, [](const UiNode& n) { return n.checked == true; }));
        // Turning the group off and on with the arrows brings back the same browser, so the choice
        // in the list isn't lost in between.
        EXPECT_EQ(host.on_ui([&] { return host.app.slots->options_window->working.video_cookies; }), "chrome");
        ASSERT_TRUE(driver.press(*w, *off));
        ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::combo_box, list, [](const UiNode& n) { return !n.enabled; }));
        EXPECT_EQ(host.on_ui([&] { return host.app.slots->options_window->working.video_cookies; }), "");
      }
    }
    // Looked up again, since the title is now that of the last language set, the pseudo-language.
    const std::string title = host.tr("Zaro Download Configuration");
    const auto w = driver.wait_for_window(title);
    ASSERT_TRUE(w);
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(gone(driver, title));
  });
}

}  // namespace
