// The language chooser on a private X server, opened from the App's request by the pass the main
// window runs: at the first start with the system's language preselected, the search typed through
// the driver narrowing the rows, the keys moving the selection, OK storing the choice in the App's
// settings; from the menu with the system row first, a search that finds nothing disabling OK, and
// Escape leaving the language as it was. In English, Arabic and Japanese, light and dark;
// screenshots go to the artefacts folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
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
#include "texts/ui_language.h"
#include "testing/ui_driver.h"
#include "ui/renderer/start_loop.h"
#include "ui/tests/x_window_test.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "windows/language/language_rows.h"
#include "windows/language/language_window.h"
#include "windows/language/tests/sample_catalogue.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fixture::UiDriver;
using fixture::UiNode;
using fixture::UiWindow;
using widgets::NodeRole;

constexpr auto kDeadline = 30s;

const bool kGermanSystem = [] {
  setenv("LANGUAGE", "de", 1);
  return true;
}();

bool wait_for(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The main window: an App whose chooser the script asks for; each frame runs the chooser as the
// main window's dialog pass does.
class LanguageHost : public window::AppFrame {
 public:
  using Script = std::function<void(LanguageHost&)>;
  explicit LanguageHost(Script script) : script_(std::move(script)) {}
  ~LanguageHost() override {
    if (thread_.joinable()) thread_.join();
  }
  void logic_step() override {}
  void ui_update() override {
    window::repaint_after(20ms);
    tasks_.run_pending();
    text::set_ui_language(&i18n::catalogue(), i18n::current_language());
    langpick::run_language_window(app);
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
  std::string label(std::optional<std::string> code) {
    return on_ui([code] { return langpick::row_label(langpick::language_names(code)); });
  }

  app::App app;  // UI thread
  int frames = 0;

 private:
  Script script_;
  std::mutex mutex_;
  fixture::UiTasks tasks_;
  std::thread thread_;
  std::atomic<bool> done_{false};
};

class LanguageWindowTest : public zdtest::XWindowTest<> {
 protected:
  LanguageWindowTest() : XWindowTest("language-window", true) {}
  void SetUp() override {
    XWindowTest::SetUp();
    langtest::use_language("en");
  }
  void TearDown() override {
    langtest::use_language("en");
    (void)theme::exchange_dark_mode(false);
    XWindowTest::TearDown();
  }
  void run(const LanguageHost::Script& script) {
    window::MainWindowInputs in;
    in.version = "0.5.2";
    window::WindowOptions options = window::main_window_options(in);
    options.position = window::Point{10, 10};
    const auto ran = renderer::run_with_fallback(
        {{renderer::kOpenGl, renderer::kAnyAdapter}, false, false, renderer::RendererReason::testing_override}, options,
        window::ShellSwitches{},
        [&](const window::CreationContext&, const std::string&, renderer::RendererCode)
            -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
          return std::make_unique<LanguageHost>(script);
        });
    ASSERT_TRUE(ran) << ran.error();
  }
  static fs::path artefact(const std::string& name) {
    const fs::path dir = ZD_LANGUAGE_ARTEFACTS;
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
  static bool selected(UiDriver& driver, const UiWindow& w, const std::string& name) {
    return driver.wait_for_node(w, NodeRole::list_option, name, [](const UiNode& n) { return n.selected == true; }).has_value();
  }
  static void set_look(LanguageHost& host, const char* language, bool dark) {
    host.on_ui([&] {
      langtest::use_language(language);
      (void)theme::exchange_dark_mode(dark);
      theme::select_theme("classic");
      window::for_each_open_window([](ImGuiContext* ui, SDL_Window*) {
        theme::apply_visuals(ui);
        theme::sync_ctx_style(ui);
      });
    });
  }
};

TEST_F(LanguageWindowTest, TheFirstStartOffersTheSystemLanguageAndOkStoresTheChoice) {
  run([&](LanguageHost& host) {
    UiDriver driver;
    // Accepting the preselected system language keeps following the system; choosing Japanese by
    // its own script stores it.
    const struct {
      const char* search;
      std::optional<std::string> stored;
    } kChoices[] = {{"", std::nullopt}, {"日本", "ja"}};
    for (const auto& choice : kChoices) {
      SCOPED_TRACE(choice.search);
      set_look(host, "en", false);
      host.on_ui([&] {
        host.app.settings = {};
        host.app.language_chooser = true;
      });
      const auto w = driver.wait_for_window("Choose a language");
      ASSERT_TRUE(w);
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::edit, "Search", [](const UiNode& n) { return n.focused; }));
      ASSERT_TRUE(selected(driver, *w, host.label("de")));
      EXPECT_FALSE(driver.find_node(*w, NodeRole::list_option, host.label(std::nullopt))) << "ask mode: no system row";
      if (*choice.search) {
        ASSERT_TRUE(shot(driver, *w, "language-ask-en-light.png"));
        ASSERT_TRUE(driver.type_text(*w, choice.search));
        ASSERT_TRUE(selected(driver, *w, host.label("ja")));
        EXPECT_FALSE(driver.find_node(*w, NodeRole::list_option, host.label("de")));
      }
      ASSERT_TRUE(driver.send_key(*w, "Return"));
      ASSERT_TRUE(gone(driver, "Choose a language"));
      host.on_ui([&] {
        EXPECT_EQ(host.app.settings.language, choice.stored);
        EXPECT_TRUE(host.app.settings.language_asked);
        EXPECT_TRUE(host.app.dirty);
        EXPECT_FALSE(host.app.language_window);
        EXPECT_EQ(i18n::catalogue().language_code(i18n::current_language()),
                  std::string_view(choice.stored ? "ja" : "de"));
      });
    }
  });
}

TEST_F(LanguageWindowTest, KeysSearchAndCancelFromTheMenu) {
  const struct {
    const char* language;
    bool dark;
  } kRuns[] = {{"en", false}, {"ar", false}, {"ja", false}, {"en", true}, {"ar", true}, {"ja", true}};
  run([&](LanguageHost& host) {
    UiDriver driver;
    for (const auto& r : kRuns) {
      const std::string look = r.dark ? "dark" : "light";
      SCOPED_TRACE(std::string(r.language) + " " + look);
      set_look(host, r.language, r.dark);
      host.on_ui([&] {
        host.app.settings = {};
        host.app.settings.language_asked = true;
        host.app.settings.language = r.language;
        host.app.dirty = false;
        host.app.language_chooser = true;
      });
      const std::string title = host.tr("Language");
      const auto w = driver.wait_for_window(title);
      ASSERT_TRUE(w);
      ASSERT_TRUE(selected(driver, *w, host.label(r.language)));
      const auto system = driver.wait_for_node(*w, NodeRole::list_option, host.label(std::nullopt));
      ASSERT_TRUE(system);
      EXPECT_EQ(system->position, 1U);
      EXPECT_EQ(system->set_size, 20U);
      // The scroll bar takes the list's right edge.
      const auto nodes = driver.nodes(*w);
      EXPECT_TRUE(std::ranges::any_of(nodes, [](const UiNode& n) { return n.role == NodeRole::scroll_bar; }));
      ASSERT_TRUE(shot(driver, *w, fmt::format("language-menu-{}-{}.png", r.language, look)));

      // Ctrl+End: the last row, the list scrolled to it; Ctrl+Home, Down and Page Down.
      ASSERT_TRUE(driver.send_key(*w, "Ctrl+End"));
      ASSERT_TRUE(selected(driver, *w, host.label("uk")));
      ASSERT_TRUE(driver.send_key(*w, "Ctrl+Home"));
      ASSERT_TRUE(selected(driver, *w, host.label(std::nullopt)));
      ASSERT_TRUE(driver.send_key(*w, "PageDown"));
      ASSERT_TRUE(selected(driver, *w, host.label("ko"))) << "row 13, the last one in view";
      // A row pressed through its node is selected.
      const auto french = driver.wait_for_node(*w, NodeRole::list_option, host.label("fr"));
      ASSERT_TRUE(french);
      ASSERT_TRUE(driver.press(*w, *french));
      ASSERT_TRUE(selected(driver, *w, host.label("fr")));

      // Nothing matches: the note, OK disabled, Enter does nothing.
      ASSERT_TRUE(driver.type_text(*w, "zzz"));
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, host.tr("No language matches.")));
      const auto ok = driver.wait_for_node(*w, NodeRole::button, host.tr("OK"), [](const UiNode& n) { return !n.enabled; });
      ASSERT_TRUE(ok);
      ASSERT_TRUE(shot(driver, *w, fmt::format("language-none-{}-{}.png", r.language, look)));
      ASSERT_TRUE(driver.send_key(*w, "Return"));
      ASSERT_TRUE(driver.send_key(*w, "Escape"));
      ASSERT_TRUE(gone(driver, title));
      host.on_ui([&] {
        EXPECT_EQ(host.app.settings.language, std::optional<std::string>(r.language));
        EXPECT_FALSE(host.app.dirty) << "Cancel changes nothing";
        EXPECT_FALSE(host.app.language_window);
      });
    }
  });
}

}  // namespace
