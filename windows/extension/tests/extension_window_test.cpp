// The browser-extension set-up window on a private X server in a private desktop home, opened by
// the show request "extension" and run as the main window's dialog pass runs it: the installed
// browsers found from their launcher entries (Chromium and Firefox), each row's button and what it
// opens with the browser's own program, the connected mark from the host's marker file, the
// registration's state (none, then Chromium's manifest of this user) and "Don't ask again".
// Screenshots in English, Arabic and Japanese.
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
#include "app/app.h"
#include "app/help/help_pages.h"
#include "texts/ui_language.h"
#include "nmhost/registration.h"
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
#include "windows/extension/extension_window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fixture::UiDriver;
using fixture::UiNode;
using fixture::UiWindow;
using widgets::NodeRole;

constexpr auto kDeadline = 30s;
constexpr std::string_view kTitle = "Add Zaro Download to your browser";

constexpr std::string_view kArabic =
    "@id\tlanguage.name\tالعربية\n"
    "\tAdd Zaro Download to your browser\tأضف Zaro Download إلى متصفحك\n"
    "\tCatch downloads from your browser\tالتقط التنزيلات من متصفحك\n"
    "\tShow me how\tأرني الطريقة\n"
    "\tAdd the extension\tأضف الإضافة\n"
    "\tConnected\tمتصل\n"
    "\tClose\tإغلاق\n"
    "\tDon't ask again\tلا تسأل مجدداً\n"
    "\tSet it up\tاضبطه\n";
constexpr std::string_view kJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tAdd Zaro Download to your browser\tブラウザーに Zaro Download を追加\n"
    "\tCatch downloads from your browser\tブラウザーのダウンロードを受け取る\n"
    "\tShow me how\t方法を見る\n"
    "\tAdd the extension\t拡張機能を追加\n"
    "\tConnected\t接続済み\n"
    "\tClose\t閉じる\n"
    "\tDon't ask again\t今後表示しない\n"
    "\tSet it up\t設定する\n";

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

class SetupHost : public window::AppFrame {
 public:
  using Script = std::function<void(SetupHost&)>;
  explicit SetupHost(Script script) : script_(std::move(script)) {}
  ~SetupHost() override {
    if (thread_.joinable()) thread_.join();
  }
  void logic_step() override {}
  void ui_update() override {
    window::repaint_after(20ms);
    tasks_.run_pending();
    text::set_ui_language(&i18n::catalogue(), i18n::current_language());
    extensionwin::run_extension_window(app);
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
    on_ui([&] { extension::open_extension_setup(app); });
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

class ExtensionWindow : public zdtest::XWindowTest<platform_test::DesktopHome> {
 protected:
  ExtensionWindow() : XWindowTest("extension-window", true) {}
  void SetUp() override {
    XWindowTest::SetUp();
    use_language("en");
  }
  void TearDown() override {
    use_language("en");
    (void)theme::exchange_dark_mode(false);
    XWindowTest::TearDown();
  }
  void run_host(const SetupHost::Script& script) {
    window::MainWindowInputs in;
    in.version = "0.5.2";
    window::WindowOptions options = window::main_window_options(in);
    options.position = window::Point{10, 10};
    const auto ran = renderer::run_with_fallback(
        {{renderer::kOpenGl, renderer::kAnyAdapter}, false, false, renderer::RendererReason::testing_override}, options,
        window::ShellSwitches{},
        [&](const window::CreationContext&, const std::string&, renderer::RendererCode)
            -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
          return std::make_unique<SetupHost>(script);
        });
    ASSERT_TRUE(ran) << ran.error();
  }
  static fs::path artefact(const std::string& name) {
    const fs::path dir = ZD_EXTENSION_ARTEFACTS;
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
  // A launcher entry of a web browser whose program records how it was started.
  fs::path browser_entry(const std::string& id, const std::string& name, const fs::path& record) {
    const fs::path program = recorder(home() / "bin" / id, record);
    fs::create_directories(data() / "applications");
    fixture::write_text_file(data() / "applications" / (id + ".desktop"),
                             "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + program.string() +
                                 " %U\nCategories=Network;WebBrowser;\n");
    return program;
  }
};

TEST_F(ExtensionWindow, BrowsersTheirButtonsTheConnectedMarkAndTheRegistration) {
  const fs::path no_data = scratch() / "no-system-data";
  fs::create_directories(no_data);
  const fixture::ScopedEnv data_dirs("XDG_DATA_DIRS", no_data.string());
  const fs::path chromium_record = scratch() / "chromium-args";
  (void)browser_entry("firefox-esr", "Firefox ESR", scratch() / "firefox-args");
  (void)browser_entry("chromium", "Chromium", chromium_record);
  fixture::write_text_file(home() / ".local" / "share" / "applications" / "editor.desktop",
                           "[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/true\nCategories=TextEditor;\n");

  run_host([&](SetupHost& host) {
    UiDriver driver;
    host.open();
    auto w = driver.wait_for_window(kTitle);
    ASSERT_TRUE(w);
    // Chromium before Firefox (the table's order), Firefox's row leads to its add-on store.
    const auto chromium = driver.wait_for_node(*w, NodeRole::text, "Chromium");
    const auto firefox = driver.wait_for_node(*w, NodeRole::text, "Mozilla Firefox");
    ASSERT_TRUE(chromium && firefox);
    EXPECT_LT(chromium->rect.y, firefox->rect.y);
    EXPECT_FALSE(driver.find_node(*w, NodeRole::text, "Editor"));
    const auto how = driver.wait_for_node(*w, NodeRole::button, "Show me how");
    ASSERT_TRUE(how);
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Add the extension"));
    EXPECT_TRUE(shows(driver, *w,
                      "Browser integration isn't set up on this computer, so no browser can reach Zaro Download yet."));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Set it up"));
    EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Don't ask again"));
    const auto close = driver.wait_for_node(*w, NodeRole::button, "Close");
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->is_default);
    // The first row's button and "Set it up" wear the accent face, but only Close is the default.
    for (const char* accent : {"Show me how", "Set it up"}) {
      const auto node = driver.find_node(*w, NodeRole::button, accent);
      ASSERT_TRUE(node) << accent;
      EXPECT_FALSE(node->is_default) << accent;
    }
    ASSERT_TRUE(shot(driver, *w, "extension-en-not-set-up.png"));

    // Chromium's button opens the guide in Chromium itself.
    ASSERT_TRUE(driver.press(*w, *how));
    const auto args = wait_for_record(chromium_record);
    ASSERT_TRUE(args.has_value()) << "Chromium was not started";
    EXPECT_EQ(*args, std::vector<std::string>{help::help_page_location("guide-catch-browser-downloads.md", "en")});

    // Registered for Chromium, and its extension seen: the mark and the status follow within a second.
    const fs::path host_program = home() / "bin" / "zarodownload-nmhost";
    fixture::write_text_file(host_program, "host");
    const fs::path manifest = config() / "chromium" / "NativeMessagingHosts" / "com.zarodownload.host.json";
    fs::create_directories(manifest.parent_path());
    fixture::write_text_file(manifest, nmhost::manifest_text(nmhost::family_of("Chromium"), host_program));
    ASSERT_TRUE(shows(driver, *w, "Once it is added, this window says so. Chrome may also ask by itself at its next start."));
    fixture::write_text_file(dir_ / "extension-seen", "Google Chrome\t1.2.0\n");
    ASSERT_TRUE(shows(driver, *w, "Connected: downloads from your browser now come here."));
    EXPECT_TRUE(shows(driver, *w, "\u2714 Connected"));
    EXPECT_TRUE(wait_for([&] { return !driver.find_node(*w, NodeRole::button, "Don't ask again"); }));
    ASSERT_TRUE(shot(driver, *w, "extension-en-connected.png"));
    // Escape closes it too (Enter would press the focused row's button).
    ASSERT_TRUE(driver.send_key(*w, "Escape"));
    ASSERT_TRUE(gone(driver, kTitle));
    EXPECT_FALSE(host.on_ui([&] { return host.app.extension_setup.has_value(); }));

    // Not connected again: "Don't ask again" closes it and keeps the choice.
    fs::remove(dir_ / "extension-seen");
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
        const std::string title = host.tr(kTitle);
        w = driver.wait_for_window(title);
        ASSERT_TRUE(w);
        const auto never = driver.wait_for_node(*w, NodeRole::button, host.tr("Don't ask again"));
        ASSERT_TRUE(never);
        if (std::string_view(language) == "en" && !dark) {
          // It opens with the focus on Close, so Enter closes it, whatever the accent buttons.
          EXPECT_TRUE(driver.wait_for_node(*w, NodeRole::button, "Close", [](const UiNode& n) { return n.focused; }));
          ASSERT_TRUE(driver.send_key(*w, "Return"));
          ASSERT_TRUE(gone(driver, title));
          EXPECT_FALSE(host.on_ui([&] { return host.app.settings.extension_never_ask; }));
          host.open();
          w = driver.wait_for_window(title);
          ASSERT_TRUE(w);
          ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, host.tr("Don't ask again")));
        }
        ASSERT_TRUE(shot(driver, *w, fmt::format("extension-{}-{}.png", language, dark ? "dark" : "light")));
        ASSERT_TRUE(driver.press(*w, *never));
        ASSERT_TRUE(gone(driver, title));
        EXPECT_TRUE(host.on_ui([&] { return host.app.settings.extension_never_ask && host.app.dirty; }));
      }
    }
  });
}

}  // namespace
