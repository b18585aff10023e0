// The batch download dialog on a private X server, opened from the App's slot by the main window's
// pass: the pattern typed, From, To and the size set through the test driver, the preview read
// from the node table, the Letters mode with its letter boxes, the login, the OK button disabled
// while the pattern is wrong, Escape cancelling, and OK adding the series to the App's list under
// names that are free in the folder (a file there and a download of the list take theirs). In
// English, Arabic and Japanese, light and dark; screenshots go to the artefacts folder.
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

#include "testing/window_test.h"
#include "app/actions/action_window.h"
#include "app/actions/run_action.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "texts/language_digits.h"
#include "texts/ui_language.h"
#include "store/category_model.h"
#include "store/new_item.h"
#include "testing/ui_driver.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "testing/scripted_window_test.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "windows/batch/batch_dialog.h"

namespace {

using namespace fixture::ui_names;

// Sample translations in each script (no translation ships with the program yet).
constexpr std::string_view kBatchArabic =
    "@id\tlanguage.name\tالعربية\n"
    "@plural\t{n} file|{n} files\t{n} ملف|{n} ملف|{n} ملفان|{n} ملفات|{n} ملفًا|{n} ملف\n"
    "\tBatch download\tتنزيل دفعة\n"
    "\tIt's possible to add a group of sequential file names like img001.jpg, img002.jpg, etc.,\\n"
    "img100.jpg to Zaro download queue. Use the asterisk wildcard for the file name pattern.\t"
    "يمكن إضافة مجموعة من أسماء الملفات المتتالية مثل img001.jpg و img002.jpg وهكذا حتى img100.jpg إلى قائمة "
    "انتظار زارو. استخدم علامة النجمة لنمط اسم الملف.\n"
    "\tFor example:  {address}\tمثال:  {address}\n"
    "\tAddress\tالعنوان\n"
    "\tReplace asterisk to\tاستبدال النجمة بـ\n"
    "\tNumbers\tأرقام\n"
    "\tLetters\tحروف\n"
    "\tFrom:\tمن:\n"
    "\tTo:\tإلى:\n"
    "\tWildcard size\tحجم البديل\n"
    "\tUse authorization\tاستخدام التخويل\n"
    "\tLogin\tالمستخدم\n"
    "\tPassword\tكلمة المرور\n"
    "\tFirst file:\tالملف الأول:\n"
    "\tSecond file:\tالملف الثاني:\n"
    "\tLast file:\tالملف الأخير:\n"
    "\tOK\tموافق\n"
    "\tCancel\tإلغاء\n"
    "\tUse one * only\tاستخدم * واحدة فقط\n";
constexpr std::string_view kBatchJapanese =
    "@id\tlanguage.name\t日本語\n"
    "@plural\t{n} file|{n} files\t{n} 個のファイル\n"
    "\tBatch download\t一括ダウンロード\n"
    "\tIt's possible to add a group of sequential file names like img001.jpg, img002.jpg, etc.,\\n"
    "img100.jpg to Zaro download queue. Use the asterisk wildcard for the file name pattern.\t"
    "img001.jpg、img002.jpg、…、img100.jpg のような連番のファイル名をまとめて Zaro のダウンロード"
    "キューに追加できます。ファイル名のパターンにはアスタリスクを使います。\n"
    "\tFor example:  {address}\t例:  {address}\n"
    "\tAddress\tアドレス\n"
    "\tReplace asterisk to\tアスタリスクの置き換え\n"
    "\tNumbers\t数字\n"
    "\tLetters\t文字\n"
    "\tFrom:\t開始:\n"
    "\tTo:\t終了:\n"
    "\tWildcard size\tワイルドカードの桁数\n"
    "\tUse authorization\t認証を使う\n"
    "\tLogin\tユーザー\n"
    "\tPassword\tパスワード\n"
    "\tFirst file:\t最初のファイル:\n"
    "\tSecond file:\t2 番目のファイル:\n"
    "\tLast file:\t最後のファイル:\n"
    "\tOK\tOK\n"
    "\tCancel\tキャンセル\n";

// Installed when the tests start (fixture::SampleLanguages).
const fixture::SampleLanguages kBatchSamples({{"ar", kBatchArabic}, {"ja", kBatchJapanese}});
using fixture::use_language;

// A window whose clipboard holds a pattern, for the "from clipboard" command.
class ClipboardWindow final : public app::ActionWindow {
 public:
  explicit ClipboardWindow(std::string text) : text_(std::move(text)) {}
  void hide_main() override {}
  void close_main() override {}
  void raise_window(std::string_view) override {}
  void set_zoom_level(std::uint16_t) override {}
  void apply_theme() override {}
  void select_theme(std::string_view) override {}
  void forget_renderer_marks(settings::Api) override {}
  void copy_text(std::string_view) override {}
  [[nodiscard]] std::optional<std::string> clipboard_text() override { return text_; }

 private:
  std::string text_;
};

// The main window over an App whose batch slot the script fills; each frame runs the batch dialog
// as the main window's dialog pass does. In the look of the test's parameter.
class BatchWindow : public fixture::ScriptedWindowTest<app::App, testing::TestWithParam<fixture::WindowLook>> {
 protected:
  using BatchHost = Host;
  BatchWindow() : ScriptedWindowTest("batch-window") {}
  // The sample catalogue is installed before anything builds the program's own.
  void run(const Script& script) {
    run_scripted([](app::App& app) { batch::run_batch_dialog(app); }, script, GetParam());
  }
  // Two frames of the window drawn from now: a request sent before has been taken by then.
  static bool two_frames(UiDriver& driver, const UiWindow& w) {
    const std::uint64_t seen = driver.frames_of(w.title);
    return fixture::wait_until([&] { return driver.frames_of(w.title) >= seen + 2; });
  }
  // A screenshot a couple of frames after the nodes read, so that what they say is on the screen.
  static bool shot(UiDriver& driver, const UiWindow& w, const std::string& name) {
    static fixture::Screenshots shots(ZD_BATCH_ARTEFACTS);
    return shots.take(driver, w, name);
  }
  static bool gone(UiDriver& driver, std::string_view title) { return fixture::window_gone(driver, title); }
  static bool has_text(UiDriver& driver, const UiWindow& w, const std::string& text) {
    return driver.wait_for_node(w, NodeRole::text, text).has_value();
  }
  // The name a caption gives the box beside it: without its colon.
  static std::string box_name(std::string caption) {
    while (!caption.empty() && (caption.back() == ':' || caption.back() == ' ')) caption.pop_back();
    return caption;
  }
};

// The tests in each language and look, and in each language in the light look.
class BatchWindowLooks : public BatchWindow {};
class BatchWindowLanguages : public BatchWindow {};

// Typing, setting and pressing through the driver, read back from the nodes and the App, in each
// language and look.
TEST_P(BatchWindowLooks, ThePatternMakesTheSeriesAndOkAddsItUnderFreeNames) {
  const fs::path downloads = dir_ / "Downloads";
  const fs::path pictures =
      model::category_folder_with_edits(model::category_for_file("img08.jpg"), downloads, {});
  fs::create_directories(pictures);
  std::ofstream(pictures / "img09.jpg") << "already here";
  run([&](BatchHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      host.app.items.clear();
      host.app.queues = {store::Queue{.name = "Main download queue"}};
      host.app.default_folder = downloads;
      // A download of the list already aims at img10.jpg.
      app::ListEntry entry;
      entry.item = model::new_item(1, url::Url::parse("http://other.example/img10.jpg").value(), pictures / "img10.jpg",
                                   model::category_for_file("img10.jpg"));
      host.app.items.push_back(entry);
      host.app.next_id = 2;
      host.app.slots->batch_dialog = batch::new_batch_form(std::nullopt);
    });
    const std::string title = host.tr("Batch download");
    const auto w = driver.wait_for_window(title);
    ASSERT_TRUE(w);
    const std::string address_name = box_name(host.tr("Address"));
    // The address box has the focus: typing goes there.
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, address_name, [](const UiNode& n) { return n.focused; }));
    const auto ok = driver.wait_for_node(*w, NodeRole::button, host.tr("OK"));
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->enabled) << "no pattern yet";
    ASSERT_TRUE(shot(driver, *w, fmt::format("batch-{}-empty.png", GetParam().name())));
    ASSERT_TRUE(driver.type_text(*w, "http://files.example/img*.jpg"));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, address_name,
                                     [](const UiNode& n) { return n.value == "http://files.example/img*.jpg"; }));
    // Tab takes the focus on to the next control, the Numbers choice.
    ASSERT_TRUE(driver.send_key(*w, "Tab"));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::radio_button, host.tr("Numbers"), [](const UiNode& n) { return n.focused; }));

    const struct {
      const char* caption;
      const char* value;
    } kValues[] = {{"From:", "8"}, {"To:", "12"}, {"Wildcard size", "2"}};
    for (const auto& v : kValues) {
      const auto box = driver.wait_for_node(*w, NodeRole::spin_box, box_name(host.tr(v.caption)));
      ASSERT_TRUE(box) << v.caption;
      ASSERT_TRUE(driver.set_value(*w, *box, v.value));
    }
    for (const char* name : {"img08.jpg", "img09.jpg", "img12.jpg"}) EXPECT_TRUE(has_text(driver, *w, name)) << name;
    const std::string five = host.on_ui([] {
      return i18n::catalogue().translate_plural(i18n::current_language(), 5, "{n} file", "{n} files");
    });
    EXPECT_TRUE(has_text(driver, *w, five)) << five;
    const auto ready = driver.wait_for_node(*w, NodeRole::button, host.tr("OK"), [](const UiNode& n) { return n.enabled; });
    ASSERT_TRUE(ready);
    EXPECT_TRUE(ready->is_default);
    // Right to left: the labels stand right of their boxes, OK right of Cancel.
    const auto cancel = driver.find_node(*w, NodeRole::button, host.tr("Cancel"));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(ready->rect.x > cancel->rect.x, GetParam().language == "ar");

    // The login, greyed until asked for.
    const auto login = driver.find_node(*w, NodeRole::edit, host.tr("Login"));
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->enabled);
    const auto use = driver.find_node(*w, NodeRole::check_box, host.tr("Use authorization"));
    ASSERT_TRUE(use);
    ASSERT_TRUE(driver.press(*w, *use));
    const auto enabled_login =
        driver.wait_for_node(*w, NodeRole::edit, host.tr("Login"), [](const UiNode& n) { return n.enabled; });
    ASSERT_TRUE(enabled_login);
    ASSERT_TRUE(driver.set_value(*w, *enabled_login, "reader"));
    const auto password = driver.wait_for_node(*w, NodeRole::edit, host.tr("Password"), [](const UiNode& n) { return n.enabled; });
    ASSERT_TRUE(password);
    ASSERT_TRUE(driver.set_value(*w, *password, "s3cret"));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, host.tr("Login"), [](const UiNode& n) { return n.value == "reader"; }));
    ASSERT_TRUE(shot(driver, *w, GetParam().file_name("batch")));

    ASSERT_TRUE(driver.send_key(*w, "Return"));
    ASSERT_TRUE(gone(driver, title));
    const auto added = host.on_ui([&] {
      std::vector<std::pair<std::string, std::string>> out;  // file name, login
      for (const app::ListEntry& e : host.app.items) {
        if (e.item.id == 1) continue;
        out.emplace_back(e.item.dest.filename().string(), e.login ? e.login->first + ":" + e.login->second : "");
        EXPECT_EQ(e.item.dest.parent_path(), pictures);
        EXPECT_FALSE(e.item.name_from_url) << "the name is kept at the start";
      }
      EXPECT_FALSE(host.app.slots->batch_dialog.has_value());
      // The "Download later" picker asks for their queue (the setting's default).
      EXPECT_TRUE(host.app.queues.front().items.empty());
      EXPECT_EQ(host.app.slots->queue_pick ? host.app.slots->queue_pick->ids.size() : 0U, 5U);
      host.app.slots->queue_pick.reset();
      return out;
    });
    const std::vector<std::pair<std::string, std::string>> want{{"img08.jpg", "reader:s3cret"},
                                                                {"img09 (1).jpg", "reader:s3cret"},
                                                                {"img10 (1).jpg", "reader:s3cret"},
                                                                {"img11.jpg", "reader:s3cret"},
                                                                {"img12.jpg", "reader:s3cret"}};
    EXPECT_EQ(added, want);
  });
}

TEST_P(BatchWindowLanguages, LettersErrorsAndCancel) {
  run([&](BatchHost& host) {
    UiDriver driver;
    host.on_ui([&] {
      host.app.items.clear();
      // The command from the clipboard; a second one leaves the open dialog as it is.
      ClipboardWindow clipboard("  http://files.example/part-*.rar\n");
      app::run_action(host.app, {.kind = app::ActionKind::Batch, .flag = true}, std::nullopt, clipboard);
      host.app.slots->batch_dialog->to = "3";
      app::run_action(host.app, {.kind = app::ActionKind::Batch, .flag = false}, std::nullopt, clipboard);
      EXPECT_EQ(host.app.slots->batch_dialog->to, "3");
      EXPECT_EQ(host.app.slots->batch_dialog->address, "http://files.example/part-*.rar");
    });
    const std::string title = host.tr("Batch download");
    const auto w = driver.wait_for_window(title);
    ASSERT_TRUE(w);
    const std::string from = box_name(host.tr("From:")), to = box_name(host.tr("To:"));
    ASSERT_TRUE(has_text(driver, *w, "part-0.rar"));
    // Letters overwrite From and To; the series runs a to z.
    ASSERT_TRUE(fixture::press_node(driver, *w, NodeRole::radio_button, host.tr("Letters")));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::spin_box, from, [](const UiNode& n) { return n.value == "a"; }));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::spin_box, to, [](const UiNode& n) { return n.value == "z"; }));
    EXPECT_TRUE(has_text(driver, *w, "part-z.rar"));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::radio_button, host.tr("Letters"),
                                     [](const UiNode& n) { return n.checked == true; }));
    // A letter box keeps one letter: typing 7b leaves b.
    const auto from_box = driver.find_node(*w, NodeRole::spin_box, from);
    ASSERT_TRUE(from_box);
    ASSERT_TRUE(driver.press(*w, *from_box));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::spin_box, from, [](const UiNode& n) { return n.focused; }));
    ASSERT_TRUE(driver.type_text(*w, "7b"));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::spin_box, from, [](const UiNode& n) { return n.value == "b"; }));
    EXPECT_TRUE(has_text(driver, *w, "part-b.rar"));
    // The up arrow of the To box leaves z as it is.
    const auto to_box = driver.find_node(*w, NodeRole::spin_box, to);
    ASSERT_TRUE(to_box);
    std::optional<UiNode> up;
    for (const UiNode& n : driver.nodes(*w)) {
      const bool beside = n.rect.y >= to_box->rect.y - 2 && n.rect.y < to_box->rect.y + to_box->rect.height &&
                          n.rect.x >= to_box->rect.x - 30 && n.rect.x <= to_box->rect.x + to_box->rect.width + 30;
      if (n.role == NodeRole::button && beside && n.rect.y < to_box->rect.y + to_box->rect.height / 2) up = n;
    }
    ASSERT_TRUE(up) << "the To box's up arrow";
    ASSERT_TRUE(driver.press(*w, *up));
    // The press is taken before the next one: pressed in one frame with "Numbers", it would step
    // the numbers' To instead.
    ASSERT_TRUE(two_frames(driver, *w));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::spin_box, to, [](const UiNode& n) { return n.value == "z"; }));
    // Back to numbers: 0 and 10 again.
    ASSERT_TRUE(driver.press(*w, *driver.find_node(*w, NodeRole::radio_button, host.tr("Numbers"))));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::spin_box, to,
                                     [](const UiNode& n) { return n.value == i18n::in_language_digits("10"); }));

    // A second asterisk: OK is disabled, Enter does nothing, the fields keep their texts.
    const auto address = driver.find_node(*w, NodeRole::edit, box_name(host.tr("Address")));
    ASSERT_TRUE(address);
    ASSERT_TRUE(driver.set_value(*w, *address, "http://files.example/f*.zip?part=*"));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, host.tr("OK"), [](const UiNode& n) { return !n.enabled; }));
    ASSERT_TRUE(driver.send_key(*w, "Return"));
    ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, box_name(host.tr("Address")),
                                     [](const UiNode& n) { return n.value == "http://files.example/f*.zip?part=*"; }));
    EXPECT_TRUE(host.on_ui([&] { return host.app.slots->batch_dialog.has_value(); }));
    if (GetParam().language == "ja") {
      ASSERT_TRUE(shot(driver, *w, "batch-ja-error.png"));
    }

    // Escape cancels and adds nothing.
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(gone(driver, title));
    EXPECT_TRUE(host.on_ui([&] { return !host.app.slots->batch_dialog && host.app.items.empty(); }));
  });
}

INSTANTIATE_TEST_SUITE_P(Looks, BatchWindowLooks, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})), fixture::look_name);
INSTANTIATE_TEST_SUITE_P(Languages, BatchWindowLanguages, testing::ValuesIn(fixture::looks({"en", "ar", "ja"}, false)),
                         fixture::look_name);

}  // namespace
