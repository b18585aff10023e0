// The tell-a-friend window on a private X server in a private desktop home, opened by the Help
// menu's command and run as the main window's dialog pass runs it: Enter copies the message (read
// back with xclip), Email without a mail program copies it and says so, Email with one hands it
// the mailto: address with the message intact, a translation longer than five lines grows the
// window, Escape closes it. Screenshots in English, Arabic and Japanese, light and dark.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/action_window.h"
#include "app/actions/run_action.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/help/help_pages.h"
#include "app/help/tell_friend.h"
#include "platform/tests/desktop_home.h"
#include "testing/window_test.h"
#include "ui/tests/x_window_test.h"
#include "windows/help/tell_friend_window.h"

namespace {

namespace fs = std::filesystem;
using fixture::ScriptedFrame;
using namespace fixture::ui_names;

constexpr std::string_view kEnglish = "I download with Zaro Download: fast, free and easy to use. {link}";

// Sample translations over the shipped ones: the Arabic message is long enough for seven lines.
constexpr std::string_view kArabic =
    "@id\tlanguage.name\tالعربية\n"
    "\tTell a friend\tأخبر صديقاً\n"
    "\tSend this to a friend:\tأرسل هذا إلى صديق:\n"
    "\tI download with Zaro Download: fast, free and easy to use. {link}\tأنزّل ملفاتي باستخدام Zaro Download: "
    "سريع ومجاني وسهل الاستخدام، يستأنف التنزيلات المتوقفة، ويقسم كل ملف إلى أجزاء تُنزّل معاً، ويتابع قوائم الانتظار "
    "والجداول، ويعمل مع المتصفحات والروابط المغناطيسية وملفات التورنت ومقاطع الفيديو، ويحفظ كل شيء في قائمة واحدة "
    "مرتبة بحسب الفئات، ويمكن التحكم به من الهاتف أيضاً عبر الشبكة المحلية دون أي إعداد معقد أو حساب. "
    "ويتحقق من المجموع الاختباري لكل ملف بعد انتهائه، ويفك الأرشيفات تلقائياً، ويتابع خلاصات الأخبار وينزّل ما يطابق "
    "قواعدك منها دون أن تطلب ذلك كل مرة. جرّبه: {link}\n"
    "\tCopy\tنسخ\n"
    "\tEmail\tبريد\n"
    "\tCopied to the clipboard.\tنُسخ إلى الحافظة.\n";
constexpr std::string_view kJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tTell a friend\t友だちに教える\n"
    "\tSend this to a friend:\t友だちに送る内容:\n"
    "\tI download with Zaro Download: fast, free and easy to use. {link}\tZaro Download でダウンロードしています。"
    "速くて無料、使い方も簡単です。{link}\n"
    "\tCopy\tコピー\n"
    "\tEmail\tメール\n"
    "\tCopied to the clipboard.\tクリップボードにコピーしました。\n";

// Installed when the tests start (fixture::SampleLanguages).
const fixture::SampleLanguages kSamples({{"ar", kArabic, true}, {"ja", kJapanese, true}});

fixture::Screenshots& screenshots() {
  static fixture::Screenshots shots(ZD_HELP_ARTEFACTS);
  return shots;
}

// The Help menu's command, twice: the second finds the window open.
void open_tell_friend(ScriptedFrame& ui, app::App& app) {
  ui.on_ui([&] {
    app::NoWindow none;
    app::run_action(app, app::Action{.kind = app::ActionKind::TellFriend}, std::nullopt, none);
    app::run_action(app, app::Action{.kind = app::ActionKind::TellFriend}, std::nullopt, none);
  });
}

class TellFriendWindow : public zdtest::XWindowTest<platform_test::DesktopHome> {
 protected:
  TellFriendWindow() : XWindowTest("tell-friend", false) {}
  void run_window(const ScriptedFrame::Script& script, const fixture::WindowLook& look = {}) {
    const auto ran = fixture::run_scripted_window([&] { helpwin::run_tell_friend_window(app_); }, script, look);
    ASSERT_TRUE(ran) << ran.error();
  }
  app::App app_;
};

TEST_F(TellFriendWindow, CopyEmailAndTheGrowingMessage) {
  // No system-wide mail program: only what the test registers counts.
  const fs::path no_data = scratch() / "no-system-data";
  fs::create_directories(no_data);
  const fixture::ScopedEnv data_dirs("XDG_DATA_DIRS", no_data.string());
  const fixture::ScopedEnv config_dirs("XDG_CONFIG_DIRS", no_data.string());
  const fs::path record = scratch() / "mail-args";
  const fs::path mailer = recorder(home() / "bin" / "mailer", record);
  const std::string message = "I download with Zaro Download: fast, free and easy to use. " + help::site_base();

  run_window([&](ScriptedFrame& ui) {
    UiDriver driver;
    open_tell_friend(ui, app_);
    auto w = driver.wait_for_window("Tell a friend");
    ASSERT_TRUE(w);
    ASSERT_TRUE(fixture::shows_text(driver, *w, message));
    EXPECT_TRUE(fixture::shows_text(driver, *w, "Send this to a friend:"));
    const auto copy = driver.wait_for_node(*w, NodeRole::button, "Copy");
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->is_default);

    // Enter copies.
    ASSERT_TRUE(driver.send_key(*w, "Return"));
    ASSERT_TRUE(fixture::shows_text(driver, *w, "Copied to the clipboard."));
    EXPECT_TRUE(fixture::wait_until([&] { return clipboard() == message; })) << clipboard();

    // Email without a mail program: copied, and said so.
    ASSERT_TRUE(set_clipboard("something else"));
    ASSERT_TRUE(driver.press(*w, *driver.find_node(*w, NodeRole::button, "Email")));
    ASSERT_TRUE(fixture::shows_text(driver, *w, "No mail app: the message is copied, paste it in your mail."));
    EXPECT_TRUE(fixture::wait_until([&] { return clipboard() == message; }));

    // With one: it gets the address, the message intact (blanks as %20, the colon and the comma
    // encoded), and the status stays as it was.
    fs::create_directories(data() / "applications");
    fixture::write_text_file(data() / "applications" / "mailer.desktop",
                             "[Desktop Entry]\nType=Application\nName=Mailer\nExec=" + mailer.string() +
                                 " %u\nMimeType=x-scheme-handler/mailto;\n");
    ASSERT_EQ(run({"xdg-mime", "default", "mailer.desktop", "x-scheme-handler/mailto"}).status, 0);
    ASSERT_TRUE(driver.press(*w, *driver.find_node(*w, NodeRole::button, "Email")));
    const auto args = wait_for_record(record);
    ASSERT_TRUE(args.has_value()) << "the mail program was not started";
    ASSERT_EQ(args->size(), 1u);
    EXPECT_EQ(args->front(), help::mail_address("Zaro Download", message));
    EXPECT_TRUE(args->front().starts_with("mailto:?subject=Zaro%20Download&body=I%20download%20with%20Zaro%20Download%3A%20fast%2C%20free"))
        << args->front();
    EXPECT_TRUE(fixture::shows_text(driver, *w, "No mail app: the message is copied, paste it in your mail."));
    ASSERT_TRUE(screenshots().take(driver, *w, "tell-friend-en-status.png"));
    const auto english_close = driver.find_node(*w, NodeRole::button, "Close");
    ASSERT_TRUE(english_close);
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(fixture::window_gone(driver, "Tell a friend"));
    EXPECT_FALSE(ui.on_ui([&] { return app_.slots->tell_friend.has_value(); }));

    // The long Arabic message grows the window, Close standing lower.
    ui.on_ui([] { fixture::use_language("ar"); });
    open_tell_friend(ui, app_);
    w = driver.wait_for_window(ui.tr("Tell a friend"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, ui.tr("Close"),
                                     [&](const UiNode& n) { return n.rect.y >= english_close->rect.y + 12; }))
        << "the window grew for the longer message";
  });
}

// Each script and look: Enter copies, every text fits, Close (as the program ships it: the
// samples have no row for it) closes.
class TellFriendLooks : public TellFriendWindow, public testing::WithParamInterface<fixture::WindowLook> {};

const std::map<std::string, std::string> kClose = {{"en", "Close"}, {"ar", "أغلق"}, {"ja", "閉じる"}};

TEST_P(TellFriendLooks, CopiesAndFits) {
  run_window([&](ScriptedFrame& ui) {
    UiDriver driver;
    open_tell_friend(ui, app_);
    const std::string title = ui.tr("Tell a friend");
    const auto w = driver.wait_for_window(title);
    ASSERT_TRUE(w);
    ASSERT_TRUE(driver.send_key(*w, "Return"));
    ASSERT_TRUE(fixture::shows_text(driver, *w, ui.tr("Copied to the clipboard.")));
    EXPECT_EQ(fixture::texts_that_do_not_fit(driver, *w), std::vector<std::string>{});
    ASSERT_TRUE(screenshots().take(driver, *w, GetParam().file_name("tell-friend")));
    // Found in the settled window: its first frames may still have the size an earlier, longer
    // message gave it.
    const auto close = driver.wait_for_node(*w, NodeRole::button, kClose.at(GetParam().language));
    ASSERT_TRUE(close) << ui.tr("Close");
    ASSERT_TRUE(driver.press(*w, *close));
    ASSERT_TRUE(fixture::window_gone(driver, title));
  }, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Looks, TellFriendLooks, testing::ValuesIn(fixture::looks({"en", "ar", "ja"})), fixture::look_name);

}  // namespace
