// The tell-a-friend window on a private X server in a private desktop home, opened by the Help
// menu's command and run as the main window's dialog pass runs it: Enter copies the message (read
// back with xclip), Email without a mail program copies it and says so, Email with one hands it
// the mailto: address with the message intact, a translation longer than five lines grows the
// window, Escape closes it. Screenshots in English, Arabic and Japanese, light and dark.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/ui_tasks.h"
#include "app/actions/action_window.h"
#include "app/actions/run_action.h"
#include "app/app.h"
#include "app/help/help_pages.h"
#include "app/help/tell_friend.h"
#include "texts/ui_language.h"
#include "platform/tests/desktop_home.h"
#include "testing/ui_driver.h"
#include "ui/renderer/start_loop.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/tests/x_window_test.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "windows/help/tell_friend_window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fixture::UiDriver;
using fixture::UiNode;
using fixture::UiWindow;
using widgets::NodeRole;

constexpr auto kDeadline = 30s;
constexpr std::string_view kEnglish = "I download with Zaro Download: fast, free and easy to use. {link}";

// Sample translations (none ships yet); the Arabic one is long enough for seven lines.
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
    "\tClose\tإغلاق\n"
    "\tCopied to the clipboard.\tنُسخ إلى الحافظة.\n";
constexpr std::string_view kJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tTell a friend\t友だちに教える\n"
    "\tSend this to a friend:\t友だちに送る内容:\n"
    "\tI download with Zaro Download: fast, free and easy to use. {link}\tZaro Download でダウンロードしています。"
    "速くて無料、使い方も簡単です。{link}\n"
    "\tCopy\tコピー\n"
    "\tEmail\tメール\n"
    "\tClose\t閉じる\n"
    "\tCopied to the clipboard.\tクリップボードにコピーしました。\n";

// Installed when the test program starts, before another test of the program builds the
// catalogue of the build's own languages.
const bool kSamplesInstalled = [] {
  std::vector<intl::CatalogueSource> sources{{"ar", {}, kArabic}, {"ja", {}, kJapanese}};
  return i18n::install_catalogue(intl::Catalogue::build(std::move(sources), {"ar", "ja"}).catalogue);
}();

void use_language(const char* code) {
  ASSERT_TRUE(kSamplesInstalled);
  i18n::set_language(i18n::catalogue().find_language(code).index);
}

bool wait_for(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class FriendHost : public window::AppFrame {
 public:
  using Script = std::function<void(FriendHost&)>;
  explicit FriendHost(Script script) : script_(std::move(script)) {}
  ~FriendHost() override {
    if (thread_.joinable()) thread_.join();
  }
  void logic_step() override {}
  void ui_update() override {
    window::repaint_after(20ms);
    tasks_.run_pending();
    text::set_ui_language(&i18n::catalogue(), i18n::current_language());
    helpwin::run_tell_friend_window(app);
    if (++frames == 3) thread_ = std::thread([this] {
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
  std::string tr(std::string_view english) {
    return on_ui([english] { return std::string(i18n::tr(english)); });
  }
  void open() {
    on_ui([&] {
      app::NoWindow none;
      app::run_action(app, app::Action{.kind = app::ActionKind::TellFriend}, std::nullopt, none);
      app::run_action(app, app::Action{.kind = app::ActionKind::TellFriend}, std::nullopt, none);
    });
  }

  app::App app;
  int frames = 0;

 private:
  Script script_;
  std::mutex mutex_;
  fixture::UiTasks tasks_;
  std::thread thread_;
  std::atomic<bool> done_{false};
};

class TellFriendWindow : public zdtest::XWindowTest<platform_test::DesktopHome> {
 protected:
  TellFriendWindow() : XWindowTest("tell-friend", false) {}
  void SetUp() override {
    XWindowTest::SetUp();
    use_language("en");
  }
  void TearDown() override {
    use_language("en");
    (void)theme::exchange_dark_mode(false);
    XWindowTest::TearDown();
  }
  void run_host(const FriendHost::Script& script) {
    window::MainWindowInputs in;
    in.version = "0.5.2";
    window::WindowOptions options = window::main_window_options(in);
    options.position = window::Point{10, 10};
    const auto ran = renderer::run_with_fallback(
        {{renderer::kOpenGl, renderer::kAnyAdapter}, false, false, renderer::RendererReason::testing_override}, options,
        window::ShellSwitches{},
        [&](const window::CreationContext&, const std::string&, renderer::RendererCode)
            -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
          return std::make_unique<FriendHost>(script);
        });
    ASSERT_TRUE(ran) << ran.error();
  }
  static fs::path artefact(const std::string& name) {
    const fs::path dir = ZD_HELP_ARTEFACTS;
    fs::create_directories(dir);
    return dir / name;
  }
  static bool shot(UiDriver& driver, const UiWindow& w, const std::string& name) {
    const auto frames = [&] {
      for (const UiWindow& o : driver.windows())
        if (o.title == w.title) return o.frames;
      return std::uint64_t{0};
    };
    const std::uint64_t seen = frames();
    wait_for([&] { return frames() >= seen + 2; });
    return driver.screenshot(w, artefact(name));
  }
  static bool gone(UiDriver& driver, std::string_view title) {
    return wait_for([&] { return std::ranges::none_of(driver.windows(), [&](const UiWindow& w) { return w.title == title; }); });
  }
  static bool shows(UiDriver& driver, const UiWindow& w, std::string_view text) {
    return static_cast<bool>(driver.wait_for_node(w, NodeRole::text, text));
  }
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

  run_host([&](FriendHost& host) {
    UiDriver driver;
    host.open();
    auto w = driver.wait_for_window("Tell a friend");
    ASSERT_TRUE(w);
    ASSERT_TRUE(shows(driver, *w, message));
    EXPECT_TRUE(shows(driver, *w, "Send this to a friend:"));
    const auto copy = driver.wait_for_node(*w, NodeRole::button, "Copy");
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->is_default);

    // Enter copies.
    ASSERT_TRUE(driver.send_key(*w, "Return"));
    ASSERT_TRUE(shows(driver, *w, "Copied to the clipboard."));
    EXPECT_TRUE(wait_for([&] { return clipboard() == message; })) << clipboard();

    // Email without a mail program: copied, and said so.
    ASSERT_TRUE(set_clipboard("something else"));
    ASSERT_TRUE(driver.press(*w, *driver.find_node(*w, NodeRole::button, "Email")));
    ASSERT_TRUE(shows(driver, *w, "No mail app: the message is copied, paste it in your mail."));
    EXPECT_TRUE(wait_for([&] { return clipboard() == message; }));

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
    EXPECT_TRUE(shows(driver, *w, "No mail app: the message is copied, paste it in your mail."));
    ASSERT_TRUE(shot(driver, *w, "tell-friend-en-status.png"));
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(gone(driver, "Tell a friend"));
    EXPECT_FALSE(host.on_ui([&] { return host.app.tell_friend.has_value(); }));

    // Each script and look; the long Arabic message grows the window, Close standing lower.
    std::optional<float> english_close;
    for (const char* language : {"en", "ar", "ja"}) {
      for (const bool dark : {false, true}) {
        SCOPED_TRACE(fmt::format("{} {}", language, dark ? "dark" : "light"));
        host.on_ui([&] {
          use_language(language);
          (void)theme::exchange_dark_mode(dark);
          theme::select_theme("classic");
          window::for_each_open_window([](ImGuiContext* ui, SDL_Window*) {
            theme::apply_visuals(ui);
            theme::sync_ctx_style(ui);
          });
        });
        host.open();
        const std::string title = host.tr("Tell a friend");
        w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        const std::string close_caption = host.tr("Close");
        auto close = driver.wait_for_node(*w, NodeRole::button, close_caption);
        ASSERT_TRUE(close);
        if (std::string_view(language) == "en") english_close = close->rect.y;
        if (std::string_view(language) == "ar" && english_close) {
          close = driver.wait_for_node(*w, NodeRole::button, close_caption,
                                       [&](const UiNode& n) { return n.rect.y >= *english_close + 12; });
          EXPECT_TRUE(close) << "the window grew for the longer message";
        }
        ASSERT_TRUE(driver.send_key(*w, "Return"));
        ASSERT_TRUE(shows(driver, *w, host.tr("Copied to the clipboard.")));
        ASSERT_TRUE(shot(driver, *w, fmt::format("tell-friend-{}-{}.png", language, dark ? "dark" : "light")));
        ASSERT_TRUE(driver.press(*w, *driver.find_node(*w, NodeRole::button, close_caption)));
        ASSERT_TRUE(gone(driver, title));
      }
    }
  });
}

}  // namespace
