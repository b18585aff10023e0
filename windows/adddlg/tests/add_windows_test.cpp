// The add road's windows on a private X server in English, Arabic (right to left) and Japanese,
// with sample translations: the App's slots open them through the dialog pass's run functions, the
// test driver types, presses and sends keys, and reads the result from the App and the node table
// (translated names, the mirrored layout); screenshots in a light and a dark palette go to the
// artefacts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/adding/file_info_ops.h"
#include "app/debrid/debrid_state.h"
#include "core/runtime.h"
#include "i18n/placeholders.h"
#include "store/credential.h"
#include "testing/child_process.h"
#include "testing/fixture_server.h"
#include "testing/hand.h"
#include "testing/ui_tasks.h"
#include "app/adding/file_info_form.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "texts/ui_language.h"
#include "testing/app_host.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "ui/renderer/start_loop.h"
#include "ui/tests/x_window_test.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/current_theme.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "windows/adddlg/add_url_window.h"
#include "windows/adddlg/duplicate_window.h"
#include "windows/adddlg/existing_files_window.h"
#include "windows/adddlg/file_info_window.h"

namespace {

using namespace fixture::ui_names;

constexpr auto kDeadline = 20s;

constexpr std::string_view kArabic =
    "@id\tlanguage.name\tالعربية\n"
    "\tOK\tموافق\n"
    "\tCancel\tإلغاء\n"
    "\tEnter new address to download\tأدخل عنوانًا جديدًا للتنزيل\n"
    "\tAddress\tالعنوان\n"
    "\tUse authorization\tاستخدام التخويل\n"
    "\tLogin\tالاسم\n"
    "\tPassword\tكلمة المرور\n"
    "\tInvalid address\tعنوان غير صالح\n"
    "\tNo addresses yet\tلا عناوين بعد\n"
    "\tDuplicate download link\tرابط تنزيل مكرر\n"
    "\tThis address is already in the list of downloads:\tهذا العنوان موجود في قائمة التنزيلات:\n"
    "\tAdd the duplicate with a numbered file name\tإضافة النسخة باسم ملف مرقّم\n"
    "\tAdd the duplicate and overwrite the existing file\tإضافة النسخة والكتابة فوق الملف الموجود\n"
    "\tIf existing file is complete, show download complete dialog; otherwise resume it.\t"
    "إن كان الملف مكتملًا فاعرض نافذة اكتمال التنزيل، وإلا فتابع تنزيله.\n"
    "\tDownload File Info\tمعلومات ملف التنزيل\n"
    "\tURL\tالرابط\n"
    "\tCategory\tالفئة\n"
    "\tSave As\tحفظ باسم\n"
    "\tDescription\tالوصف\n"
    "\tServer\tالخادم\n"
    "\tRemember this path for \"{category}\" category\tتذكر هذا المسار لفئة \"{category}\"\n"
    "\tDownload Later\tنزّل لاحقًا\n"
    "\tStart Download\tابدأ التنزيل\n"
    "\tPreview\tمعاينة\n"
    "\tPreview isn't available yet\tالمعاينة غير متاحة بعد\n"
    "\tDownload through {service}\tالتنزيل عبر {service}\n"
    "\tError\tخطأ\n"
    "\tCreate folder\tإنشاء مجلد\n"
    "\tThis folder does not exist:\tهذا المجلد غير موجود:\n"
    "\tDo you want to create it?\tهل تريد إنشاءه؟\n"
    "\tYes\tنعم\n"
    "\tNo\tلا\n"
    "\tFiles already there\tملفات موجودة مسبقًا\n"
    "\tSome of the torrent's files are already in this folder:\tبعض ملفات التورنت موجودة في هذا المجلد:\n"
    "\tUse them for this torrent? What matches it is kept, the rest replaced.\t"
    "أتستخدمها لهذا التورنت؟ يُبقى ما يطابقه ويُستبدل الباقي.\n"
    "\tNo goes back, to choose another folder.\t«لا» يعود لاختيار مجلد آخر.\n"
    "@plural\tand {n} other file|and {n} other files\t"
    "و{n} ملف آخر|و{n} ملف آخر|و{n} ملفان آخران|و{n} ملفات أخرى|و{n} ملفًا آخر|و{n} ملف آخر\n";
constexpr std::string_view kJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tOK\tOK\n"
    "\tCancel\tキャンセル\n"
    "\tEnter new address to download\tダウンロードする新しいアドレスを入力\n"
    "\tAddress\tアドレス\n"
    "\tUse authorization\t認証を使う\n"
    "\tLogin\tログイン\n"
    "\tPassword\tパスワード\n"
    "\tInvalid address\t無効なアドレス\n"
    "\tNo addresses yet\tまだアドレスはありません\n"
    "\tDuplicate download link\t重複したダウンロードリンク\n"
    "\tThis address is already in the list of downloads:\tこのアドレスはすでにダウンロード一覧にあります:\n"
    "\tAdd the duplicate with a numbered file name\t番号付きのファイル名で追加する\n"
    "\tAdd the duplicate and overwrite the existing file\t追加して既存のファイルを上書きする\n"
    "\tIf existing file is complete, show download complete dialog; otherwise resume it.\t"
    "既存のファイルが完了していれば完了ダイアログを、そうでなければ再開する。\n"
    "\tDownload File Info\tダウンロードファイル情報\n"
    "\tURL\tURL\n"
    "\tCategory\tカテゴリ\n"
    "\tSave As\t保存先\n"
    "\tDescription\t説明\n"
    "\tServer\tサーバー\n"
    "\tRemember this path for \"{category}\" category\t「{category}」カテゴリにこのパスを記憶する\n"
    "\tDownload Later\t後でダウンロード\n"
    "\tStart Download\tダウンロード開始\n"
    "\tPreview\tプレビュー\n"
    "\tPreview isn't available yet\tプレビューはまだ使えません\n"
    "\tError\tエラー\n"
    "\tCreate folder\tフォルダーの作成\n"
    "\tThis folder does not exist:\tこのフォルダーはありません:\n"
    "\tDo you want to create it?\t作成しますか?\n"
    "\tYes\tはい\n"
    "\tNo\tいいえ\n"
    "\tFiles already there\tすでにあるファイル\n"
    "\tSome of the torrent's files are already in this folder:\tトレントのファイルの一部がこのフォルダーにあります:\n"
    "\tUse them for this torrent? What matches it is kept, the rest replaced.\t"
    "このトレントに使いますか? 一致する部分は残し、残りは置き換えます。\n"
    "\tNo goes back, to choose another folder.\t「いいえ」で戻り、別のフォルダーを選びます。\n"
    "@plural\tand {n} other file|and {n} other files\tほか {n} 個のファイル\n";

// A language whose "Preview" is far longer than the button made for it.
constexpr std::string_view kGerman =
    "@id\tlanguage.name\tDeutsch\n"
    "\tDownload File Info\tDateiinformationen\n"
    "\tPreview\tVorschau in einem neuen Fenster\n"
    "\tPreview isn't available yet\tDie Vorschau ist noch nicht verfügbar\n";

// Installed when the tests start (fixture::SampleLanguages).
const fixture::SampleLanguages kSamples({{"ar", kArabic}, {"ja", kJapanese}, {"de", kGerman}});
using fixture::use_language;

bool wait_for(const std::function<bool()>& done) { return fixture::wait_until(done, kDeadline); }

// The main window: an App whose slots the script fills; each frame runs the add road's windows
// as the dialog pass does.
using AddHost = fixture::AppHost;
void add_road_pass(app::App& app) {
  adddlg::run_existing_files_window(app);
  adddlg::run_duplicate_window(app);
  adddlg::run_add_url_window(app);
  adddlg::run_file_info_window(app);
}

class AddWindows : public zdtest::XWindowTest<::testing::TestWithParam<const char*>> {
 protected:
  AddWindows() : XWindowTest("adddlg-windows", true) {}
  void SetUp() override {
    XWindowTest::SetUp();
    if (this->IsSkipped()) return;
    setenv("HOME", dir_.c_str(), 1);
    use_language(GetParam());
  }
  void TearDown() override {
    use_language("en");
    XWindowTest::TearDown();
  }
  void run(const std::function<void(AddHost&)>& script) { fixture::run_app_host(add_road_pass, script); }
  static bool shot(UiDriver& driver, const UiWindow& w, const std::string& name) {
    return fixture::Screenshots(ZD_ADDDLG_ARTEFACTS).take(driver, w, name);
  }
  static bool gone(UiDriver& driver, const std::string& title) {
    return wait_for([&] {
      for (const UiWindow& w : driver.windows())
        if (w.title == title) return false;
      return true;
    });
  }
  static std::optional<UiNode> text_node(UiDriver& driver, const UiWindow& w, const std::string& text) {
    return driver.wait_for_node(w, NodeRole::text, text);
  }
  bool rtl() const { return std::string_view(GetParam()) == "ar"; }
};

TEST_P(AddWindows, TheAddRoadsWindowsInTheLanguageAndItsDirection) {
  const std::string language = GetParam();
  run([&](AddHost& host) {
    UiDriver driver;
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(dark ? "dark" : "light");
      const std::string tag = fmt::format("{}-{}", language, dark ? "dark" : "light");
      host.on_ui([&] {
        (void)theme::exchange_dark_mode(dark);
        host.app.default_folder = dir_ / "Downloads";
        host.app.slots->add_url_dialog = app::AddUrlWindow{.history = {"https://example.org/a.iso", "ftp://mirror.example.net/b.tar"}};
      });
      // The add-address window: a text that is no address stays with the translated message.
      const auto add = driver.wait_for_window(host.tr("Enter new address to download"));
      ASSERT_TRUE(add);
      const auto address = driver.wait_for_node(*add, NodeRole::edit, host.tr("Address"));
      const auto ok = driver.wait_for_node(*add, NodeRole::button, host.tr("OK"));
      ASSERT_TRUE(address && ok);
      EXPECT_TRUE(ok->is_default);
      EXPECT_EQ(ok->rect.x < address->rect.x, rtl()) << "OK stands at the end of the reading direction";
      ASSERT_TRUE(driver.set_value(*add, *address, "my file.zip"));
      ASSERT_TRUE(driver.press(*add, *ok));
      EXPECT_TRUE(text_node(driver, *add, host.tr("Invalid address")));
      // Down walks the history into the box.
      const auto again = driver.wait_for_node(*add, NodeRole::edit, host.tr("Address"));
      ASSERT_TRUE(again && driver.press(*add, *again));
      ASSERT_TRUE(driver.set_value(*add, *again, ""));
      EXPECT_TRUE(driver.send_key(*add, "Down"));
      EXPECT_TRUE(driver.wait_for_node(*add, NodeRole::edit, host.tr("Address"),
                                       [](const UiNode& n) { return n.value == "https://example.org/a.iso"; }));
      ASSERT_TRUE(driver.set_value(*add, *again, "my file.zip"));
      ASSERT_TRUE(driver.press(*add, *ok));
      EXPECT_TRUE(text_node(driver, *add, host.tr("Invalid address")));
      EXPECT_TRUE(shot(driver, *add, fmt::format("window-add-url-{}.png", tag)));
      // Escape cancels: the slot empties, nothing is added.
      EXPECT_TRUE(driver.send_key(*add, "Escape"));
      EXPECT_TRUE(gone(driver, add->title));
      EXPECT_FALSE(host.on_ui([&] { return host.app.slots->add_url_dialog.has_value(); }));

      // A host name and path typed with a login: the file-information window opens for the https
      // address with that login, and the address heads the history.
      host.on_ui([&] { host.app.slots->add_url_dialog = app::AddUrlWindow{}; });
      const auto login_add = driver.wait_for_window(host.tr("Enter new address to download"));
      ASSERT_TRUE(login_add);
      const auto use = driver.wait_for_node(*login_add, NodeRole::check_box, host.tr("Use authorization"));
      ASSERT_TRUE(use && driver.press(*login_add, *use));
      const auto login = driver.wait_for_node(*login_add, NodeRole::edit, host.tr("Login"),
                                              [](const UiNode& n) { return n.enabled; });
      const auto password = driver.wait_for_node(*login_add, NodeRole::edit, host.tr("Password"),
                                                 [](const UiNode& n) { return n.enabled; });
      ASSERT_TRUE(login && password);
      ASSERT_TRUE(driver.set_value(*login_add, *login, "reader"));
      ASSERT_TRUE(driver.set_value(*login_add, *password, "s3cret word"));
      const auto typed = driver.wait_for_node(*login_add, NodeRole::edit, host.tr("Address"));
      ASSERT_TRUE(typed && driver.set_value(*login_add, *typed, "files.example.com/pub/manual.pdf"));
      EXPECT_TRUE(driver.wait_for_node(*login_add, NodeRole::edit, host.tr("Address"),
                                       [](const UiNode& n) { return n.value == "files.example.com/pub/manual.pdf"; }));
      EXPECT_TRUE(driver.send_key(*login_add, "Return"));
      EXPECT_TRUE(gone(driver, login_add->title));
      EXPECT_TRUE(wait_for([&] { return host.on_ui([&] { return host.app.slots->file_info.has_value(); }); }));
      host.on_ui([&] {
        ASSERT_TRUE(host.app.slots->file_info);
        EXPECT_EQ(host.app.slots->file_info->request.address.href(), "https://files.example.com/pub/manual.pdf");
        EXPECT_EQ(host.app.slots->file_info->login, (std::pair<std::string, std::string>{"reader", "s3cret word"}));
        EXPECT_EQ(host.app.settings.url_history.front(), "https://files.example.com/pub/manual.pdf");
        host.app.slots->file_info.reset();
      });
      EXPECT_TRUE(gone(driver, host.tr("Download File Info")));

      // The duplicate question: the second answer, chosen with the keyboard, then OK.
      host.on_ui([&] {
        host.app.slots->duplicate_prompt = app::DuplicatePrompt{
            .add = app::PendingAdd{.address = *url::Url::parse("https://example.org/reports/quarterly.pdf")},
            .existing_id = 99};
      });
      const auto ask = driver.wait_for_window(host.tr("Duplicate download link"));
      ASSERT_TRUE(ask);
      EXPECT_TRUE(text_node(driver, *ask, "https://example.org/reports/quarterly.pdf"));
      const auto second = driver.wait_for_node(*ask, NodeRole::radio_button,
                                               host.tr("Add the duplicate and overwrite the existing file"));
      ASSERT_TRUE(second);
      ASSERT_TRUE(driver.press(*ask, *second));
      EXPECT_TRUE(wait_for([&] { return host.on_ui([&] { return host.app.slots->duplicate_prompt && host.app.slots->duplicate_prompt->chosen == 2; }); }));
      EXPECT_TRUE(shot(driver, *ask, fmt::format("window-duplicate-{}.png", tag)));
      EXPECT_TRUE(driver.send_key(*ask, "Return"));
      EXPECT_TRUE(gone(driver, ask->title));

      // Answered: the file-information window for the address (no runtime: its probe fails).
      const auto info = driver.wait_for_window(host.tr("Download File Info"));
      ASSERT_TRUE(info);
      const auto save_as = driver.wait_for_node(*info, NodeRole::edit, host.tr("Save As"),
                                                [](const UiNode& n) { return n.value.ends_with("quarterly.pdf"); });
      ASSERT_TRUE(save_as);
      EXPECT_TRUE(text_node(driver, *info, host.tr("Error")));
      const auto start = driver.wait_for_node(*info, NodeRole::button, host.tr("Start Download"));
      const auto cancel = driver.wait_for_node(*info, NodeRole::button, host.tr("Cancel"));
      ASSERT_TRUE(start && cancel);
      EXPECT_EQ(cancel->rect.x < start->rect.x, rtl());
      ASSERT_TRUE(driver.set_value(*info, *save_as, (dir_ / "Downloads" / "نسخة 新しい" / "quarterly.pdf").string()));
      EXPECT_TRUE(shot(driver, *info, fmt::format("window-file-info-{}.png", tag)));
      ASSERT_TRUE(driver.press(*info, *start));
      const auto folder = driver.wait_for_window(host.tr("Create folder"));
      ASSERT_TRUE(folder);
      EXPECT_TRUE(shot(driver, *folder, fmt::format("window-create-folder-{}.png", tag)));
      // The question, as a screen reader reads it: its three lines describe the window.
      ASSERT_TRUE(driver.wait_for_node(*folder, NodeRole::text, host.tr("Do you want to create it?")));
      std::vector<std::string> question;
      for (const UiNode& n : driver.nodes(*folder))
        if (n.role == NodeRole::text && n.describes_window) question.push_back(n.name);
      ASSERT_EQ(question.size(), 3u) << fmt::format("{}", fmt::join(question, " | "));
      EXPECT_EQ(question[0], host.tr("This folder does not exist:"));
      EXPECT_NE(question[1].find("新しい"), std::string::npos) << question[1];
      EXPECT_EQ(question[2], host.tr("Do you want to create it?"));
      // No returns to the window with what was typed.
      const auto no = driver.wait_for_node(*folder, NodeRole::button, host.tr("No"));
      ASSERT_TRUE(no && driver.press(*folder, *no));
      EXPECT_TRUE(gone(driver, folder->title));
      EXPECT_TRUE(driver.wait_for_node(*info, NodeRole::edit, host.tr("Save As"),
                                       [](const UiNode& n) { return n.value.find("新しい") != std::string::npos; }));
      EXPECT_TRUE(host.on_ui([&] { return host.app.slots->file_info.has_value() && host.app.items.empty(); }));
      ASSERT_TRUE(driver.press(*info, *cancel));
      EXPECT_TRUE(gone(driver, info->title));
      EXPECT_TRUE(host.on_ui([&] { return !host.app.slots->file_info && host.app.items.empty(); }));

      // Files already there: three files, the line about the two others.
      host.on_ui([&] {
        host.app.slots->existing_files = app::ExistingFilesNotice{.first = (dir_ / "Music" / "track-01.flac").string(), .count = 3};
      });
      const auto there = driver.wait_for_window(host.tr("Files already there"));
      ASSERT_TRUE(there);
      EXPECT_TRUE(text_node(driver, *there, (dir_ / "Music" / "track-01.flac").string()));
      const std::string others = host.on_ui([] { return *adddlg::other_files_line(3); });
      if (language != "en") {
        EXPECT_EQ(others.find("other files"), std::string::npos) << others;
      }
      const auto yes = driver.wait_for_node(*there, NodeRole::button, host.tr("Yes"));
      ASSERT_TRUE(yes);
      EXPECT_TRUE(shot(driver, *there, fmt::format("window-existing-files-{}.png", tag)));
      ASSERT_TRUE(driver.press(*there, *yes));
      EXPECT_TRUE(gone(driver, there->title));
      EXPECT_FALSE(host.on_ui([&] { return host.app.slots->existing_files.has_value(); }));
    }
    host.on_ui([] { (void)theme::exchange_dark_mode(false); });
  });
}

INSTANTIATE_TEST_SUITE_P(Languages, AddWindows, ::testing::Values("en", "ar", "ja"),
                         [](const auto& info) { return std::string(info.param); });

// The disabled Preview button of the file-information window: it says why while the pointer rests
// on it, and a caption longer than its button widens the window by what the button needs past 92 pt,
// half of it moving the icon, the size and the button.
class FileInfoPreview : public AddWindows {};

TEST_P(FileInfoPreview, ExplainsItselfAndWidensTheWindowForItsCaption) {
  const std::string language = GetParam();
  run([&](AddHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      host.app.default_folder = dir_ / "Downloads";
      host.app.slots->file_info = app::FileInfoWindow{
          .request = app::PendingAdd{.address = *url::Url::parse("https://example.org/reports/quarterly.pdf")},
          .save_as = dir_ / "Downloads" / "quarterly.pdf"};
    });
    const auto info = driver.wait_for_window(host.tr("Download File Info"));
    ASSERT_TRUE(info);
    const auto preview = driver.wait_for_node(*info, NodeRole::button, host.tr("Preview"));
    const auto size = text_node(driver, *info, host.tr("Error"));
    ASSERT_TRUE(preview && size);
    EXPECT_FALSE(preview->enabled);
    const float extra = std::max(0.0f, preview->rect.width - 92);
    const float half = std::floor(extra / 2);
    if (language == "de") {
      EXPECT_GT(extra, 40) << "the long caption has its button widened";
    } else {
      EXPECT_EQ(preview->rect.width, 73);
      EXPECT_EQ(extra, 0);
    }
    // The window follows a frame later; read it as it is then.
    const auto sized = [&] {
      for (const UiWindow& w : driver.windows())
        if (w.key == info->key) return w;
      return *info;
    };
    EXPECT_TRUE(wait_for([&] { return sized().width == 570 + extra; }))
        << sized().width << " for the extra " << extra;
    const UiWindow now = sized();
    EXPECT_EQ(now.height, 234);
    // Within the window with 8 pt to spare, under the size text that moved by half the extra.
    const float left = rtl() ? now.width - (preview->rect.x + preview->rect.width) : preview->rect.x;
    const float size_left = rtl() ? now.width - (size->rect.x + size->rect.width) : size->rect.x;
    EXPECT_LE(left + preview->rect.width, 562 + extra);
    EXPECT_GE(left, 470);
    EXPECT_EQ(size_left, 470 + half);
    EXPECT_TRUE(shot(driver, now, fmt::format("window-file-info-preview-{}.png", language)));

    // The pointer on it (a press, which a disabled button ignores, brings the pointer's place
    // without a window manager): the reason shows.
    fixture::Hand hand;
    hand.click_node(now, *preview);
    EXPECT_TRUE(text_node(driver, now, host.tr("Preview isn't available yet"))) << "the tooltip";
    EXPECT_TRUE(host.on_ui([&] { return host.app.slots->file_info.has_value(); })) << "the press changed nothing";
    EXPECT_TRUE(shot(driver, now, fmt::format("window-file-info-preview-tip-{}.png", language)));
    host.on_ui([&] { host.app.slots->file_info.reset(); });
    EXPECT_TRUE(gone(driver, now.title));
  });
}

INSTANTIATE_TEST_SUITE_P(Languages, FileInfoPreview, ::testing::Values("en", "ar", "ja", "de"),
                         [](const auto& info) { return std::string(info.param); });

// Enter on a focused button of the file-information window presses that button and nothing else:
// "+" opens the category editor with the window still open, Download Later puts the download off
// (the queue picker asks where); neither starts it as the window's own Enter would. Walked to by
// hand, with Tab from the Description box.
class FileInfoKeys : public AddWindows {};

TEST_P(FileInfoKeys, EnterOnAFocusedButtonPressesThatButtonOnly) {
  struct Case {
    const char* button;
    bool closes;
  };
  fs::create_directories(dir_ / "Downloads");
  run([&](AddHost& host) {
    UiDriver driver;
    fixture::Hand hand;
    for (const Case& c : {Case{"Add category", false}, Case{"Download Later", true}}) {
      SCOPED_TRACE(c.button);
      host.on_ui([&] {
        host.app.default_folder = dir_ / "Downloads";
        host.app.settings.start_immediately = false;
        host.app.settings.queue_panel_later = true;
        host.app.slots->file_info = app::FileInfoWindow{
            .request = app::PendingAdd{.address = *url::Url::parse("https://example.org/reports/quarterly.pdf")},
            .save_as = dir_ / "Downloads" / "quarterly.pdf"};
      });
      const auto info = driver.wait_for_window(host.tr("Download File Info"));
      ASSERT_TRUE(info);
      // No runtime: the probe fails at once, which leaves Start and Later enabled.
      ASSERT_TRUE(text_node(driver, *info, host.tr("Error")));
      const auto description = driver.wait_for_node(*info, NodeRole::edit, host.tr("Description"));
      ASSERT_TRUE(description);
      hand.click_node(*info, *description);
      const auto focused = [&](const UiNode& n) { return n.focused; };
      ASSERT_TRUE(driver.wait_for_node(*info, NodeRole::edit, host.tr("Description"), focused));
      // Tab by Tab, each time once the focus has moved on, until it is on the button.
      const auto focus = [&] {
        for (const UiNode& n : driver.nodes(*info))
          if (n.focused) return std::optional<UiNode>(n);
        return std::optional<UiNode>();
      };
      const std::string name = host.tr(c.button);
      std::optional<UiNode> now = focus();
      for (int step = 0; step < 12 && !(now && now->role == NodeRole::button && now->name == name); ++step) {
        const auto before = now ? now->id : 0;
        hand.key("Tab");
        ASSERT_TRUE(wait_for([&] { return (now = focus()) && now->id != before; })) << "Tab moves the focus";
      }
      ASSERT_TRUE(now && now->name == name) << "Tab reaches " << name;
      hand.key("Return");
      if (c.closes) {
        EXPECT_TRUE(gone(driver, info->title));
        host.on_ui([&] {
          EXPECT_EQ(host.app.items.size(), 1u);
          EXPECT_TRUE(host.app.slots->queue_pick.has_value()) << "put off, not started";
        });
      } else {
        EXPECT_TRUE(wait_for([&] { return host.on_ui([&] { return host.app.slots->category_edit.has_value(); }); }));
        host.on_ui([&] {
          EXPECT_TRUE(host.app.slots->file_info.has_value()) << "the window stays";
          EXPECT_TRUE(host.app.items.empty());
        });
      }
      host.on_ui([&] {
        host.app.slots->file_info.reset();
        host.app.slots->category_edit.reset();
        host.app.slots->queue_pick.reset();
        host.app.items.clear();
      });
      EXPECT_TRUE(gone(driver, info->title));
    }
  });
}

// The download the window started early holds its name in its folder: walking the folder history
// away and back to that folder (Up, Down in Save As, by hand) gives the name back as it was, not a
// numbered one, so Start keeps the download and its file where they are.
TEST_P(FileInfoKeys, TheEarlyDownloadsOwnNameIsNoClashInItsFolder) {
  const fs::path downloads = dir_ / "Downloads", other = dir_ / "Downloads" / "Other";
  fs::create_directories(other);
  fixture::write_text_file(downloads / "quarterly.pdf", "fetched early");
  run([&](AddHost& host) {
    UiDriver driver;
    fixture::Hand hand;
    host.on_ui([&] {
      host.app.default_folder = downloads;
      host.app.settings.folder_history = {other.string(), downloads.string()};
      store::Item early;
      early.id = 41;
      early.url = *url::Url::parse("https://example.org/reports/quarterly.pdf");
      early.dest = downloads / "quarterly.pdf";
      early.file_name = "quarterly.pdf";
      early.status = store::DownloadStatus::complete;
      host.app.items.push_back(app::ListEntry{.item = early});
      host.app.slots->file_info = app::FileInfoWindow{.request = app::PendingAdd{.address = early.url},
                                                      .save_as = early.dest,
                                                      .started_id = early.id};
    });
    const auto info = driver.wait_for_window(host.tr("Download File Info"));
    ASSERT_TRUE(info);
    const auto save_as = driver.wait_for_node(*info, NodeRole::edit, host.tr("Save As"));
    ASSERT_TRUE(save_as);
    const std::string shown = "~/" + fs::relative(downloads / "quarterly.pdf", dir_).string();
    EXPECT_EQ(save_as->value, shown);
    hand.click_node(*info, *save_as);
    hand.key("Up");
    EXPECT_TRUE(driver.wait_for_node(*info, NodeRole::edit, host.tr("Save As"), [&](const UiNode& n) {
      return n.value == "~/" + fs::relative(other / "quarterly.pdf", dir_).string();
    }));
    hand.key("Down");
    EXPECT_TRUE(driver.wait_for_node(*info, NodeRole::edit, host.tr("Save As"),
                                     [&](const UiNode& n) { return n.value == shown; }))
        << driver.value(*info, NodeRole::edit, host.tr("Save As")).value_or("");
    host.on_ui([&] {
      host.app.slots->file_info.reset();
      host.app.items.clear();
    });
    EXPECT_TRUE(gone(driver, info->title));
  });
}

INSTANTIATE_TEST_SUITE_P(Languages, FileInfoKeys, ::testing::Values("en"),
                         [](const auto& info) { return std::string(info.param); });

// The "Download through {service}" row of the file-information window while a debrid account (on
// a fake of AllDebrid) takes the address's host: the window is 26 pt taller with it; the probe goes
// through the service; unticked (by the hand), the next probe asks the file server directly; the
// account signed out while the window is open removes the row and probes again.
class FileInfoService : public AddWindows {};

TEST_P(FileInfoService, RowSendsTheProbeThroughTheServiceOrDirect) {
  const std::string language = GetParam();
  rt::Runtime runtime;
  fixture::FixtureServer server;
  server.serve("/file/abc", {.size = 5'000});
  server.serve("/direct/file.bin", {.size = 70'000});
  const auto json = [](const std::string& body) {
    return fmt::format("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
                       body.size(), body);
  };
  server.raw("/ad/v4/hosts/domains", [&](const fixture::RecordedRequest&) {
    return json(R"({"status":"success","data":{"hosts":["localhost"]}})");
  });
  server.raw("/ad/v4/link/unlock", [&](const fixture::RecordedRequest&) {
    return json(R"({"status":"success","data":{"link":")" + server.url("/direct/file.bin") +
                R"(","filename":"file.bin","filesize":70000}})");
  });
  const auto count = [&](std::string_view target) {
    const auto requests = server.requests();
    return std::ranges::count_if(requests, [&](const auto& r) { return r.target == target; });
  };
  const auto hoster = *url::Url::parse(fmt::format("http://localhost:{}/file/abc", server.port()));
  run([&](AddHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      host.app.runtime = &runtime;
      host.app.default_folder = dir_ / "Downloads";
      host.app.settings.start_immediately = false;
      host.app.settings.debrid_on = true;
      host.app.settings.debrid_accounts = {{.id = 7, .service = settings::ServiceKind::all_debrid, .enabled = true,
                                            .user = "neo", .state = "",
                                            .secret = debrid::credential_text(debrid::TokenCredential{"adkey"})}};
      host.app.debrid = std::make_shared<app_debrid::DebridState>();
      host.app.debrid->bases = app_debrid::ServiceBases{.realdebrid_rest = server.url("/rest/1.0/"),
                                                        .realdebrid_oauth = server.url("/oauth/v2/"),
                                                        .alldebrid = server.url("/ad/"),
                                                        .premiumize = server.url("/api/")};
      app_debrid::apply_debrid_settings(host.app);
    });
    ASSERT_TRUE(wait_for([&] { return host.on_ui([&] { return !host.app.debrid->registry->hosts(7).empty(); }); }));
    host.on_ui([&] {
      host.app.slots->file_info = app::FileInfoWindow{.request = app::PendingAdd{.address = hoster},
                                               .save_as = dir_ / "Downloads" / "abc"};
    });
    const auto info = driver.wait_for_window(host.tr("Download File Info"));
    ASSERT_TRUE(info);
    const std::string caption = host.on_ui([] {
      return intl::fill_placeholders(i18n::tr("Download through {service}"),
                                     {{"service", "AllDebrid (" + intl::isolate_ltr("neo") + ")"}});
    });
    const auto row = driver.wait_for_node(*info, NodeRole::check_box, caption);
    ASSERT_TRUE(row) << caption;
    EXPECT_EQ(row->checked, true);
    const auto sized = [&] {
      for (const UiWindow& w : driver.windows())
        if (w.key == info->key) return w;
      return *info;
    };
    EXPECT_TRUE(wait_for([&] { return sized().height == 234 + 26; })) << sized().height;
    // Through the service: asked once, and the size is the one of the address it gave.
    const std::string through_size = host.on_ui([] { return app::grouped_size_text(70'000); });
    EXPECT_TRUE(text_node(driver, *info, through_size));
    EXPECT_EQ(count("/ad/v4/link/unlock"), 1);
    EXPECT_EQ(count("/file/abc"), 0);
    EXPECT_TRUE(shot(driver, sized(), fmt::format("window-file-info-service-{}.png", language)));

    // Unticked: the next probe reaches the file server directly.
    fixture::Hand hand;
    hand.click_node(sized(), *row);
    EXPECT_TRUE(driver.wait_for_node(*info, NodeRole::check_box, caption,
                                     [](const UiNode& n) { return n.checked == std::optional<bool>(false); }));
    const std::string direct_size = host.on_ui([] { return app::grouped_size_text(5'000); });
    EXPECT_TRUE(text_node(driver, *info, direct_size));
    EXPECT_GE(count("/file/abc"), 1);
    EXPECT_EQ(count("/ad/v4/link/unlock"), 1);
    EXPECT_TRUE(host.on_ui([&] { return host.app.slots->file_info && host.app.slots->file_info->direct; }));
    // The server line is the value of its "Server" label: no free text that a screen reader would
    // read out as the window's description.
    const auto server_label = driver.wait_for_node(*info, NodeRole::text, host.tr("Server"));
    ASSERT_TRUE(server_label);
    EXPECT_TRUE(wait_for([&] {
      for (const UiNode& n : driver.nodes(*info))
        if (n.role == NodeRole::text && n.labelled_by == server_label->id && n.name.find("ms") != std::string::npos) return true;
      return false;
    })) << "the round trip is labelled by \"Server\"";

    // Ticked again, then the account signed out: the row goes, the window shrinks, and the new
    // probe goes direct.
    hand.click_node(sized(), *row);
    EXPECT_TRUE(text_node(driver, *info, through_size));
    EXPECT_EQ(count("/ad/v4/link/unlock"), 2);
    const auto direct_before = count("/file/abc");
    host.on_ui([&] {
      host.app.settings.debrid_accounts.clear();
      app_debrid::apply_debrid_settings(host.app);
    });
    EXPECT_TRUE(wait_for([&] { return sized().height == 234; })) << sized().height;
    EXPECT_FALSE(driver.find_node(*info, NodeRole::check_box, caption));
    EXPECT_TRUE(text_node(driver, *info, direct_size));
    EXPECT_TRUE(wait_for([&] { return count("/file/abc") > direct_before; }));
    EXPECT_EQ(count("/ad/v4/link/unlock"), 2);
    EXPECT_TRUE(shot(driver, sized(), fmt::format("window-file-info-no-service-{}.png", language)));
    host.on_ui([&] {
      host.app.slots->file_info.reset();
      host.app.debrid.reset();
    });
    EXPECT_TRUE(gone(driver, info->title));
    host.on_ui([&] { host.app.runtime = nullptr; });
  });
}

INSTANTIATE_TEST_SUITE_P(Languages, FileInfoService, ::testing::Values("en", "ar"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
