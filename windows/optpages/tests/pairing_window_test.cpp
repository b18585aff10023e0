// The pairing window on a private X server: the QR code painted on the screen decodes (through
// zbarimg) to the address with the pairing code, the code and the time left are shown, an expired
// code offers "New code", a paired device turns Close into Done. In English, Arabic and Japanese,
// light and dark; screenshots go to the artefacts folder.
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
#include "i18n/placeholders.h"
#include "testing/ui_driver.h"
#include "ui/renderer/start_loop.h"
#include "ui/tests/x_window_test.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "windows/optpages/pairing_window.h"
#include <cstdio>
#include "windows/language/tests/sample_catalogue.h"

namespace {

using namespace optpages;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fixture::UiDriver;
using fixture::UiNode;
using fixture::UiWindow;
using widgets::NodeRole;

constexpr auto kDeadline = 30s;

// The text zbarimg reads from a picture; empty when it finds no code.
std::string decoded(const fs::path& picture) {
  const std::string command = "zbarimg --quiet --raw '" + picture.string() + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[512];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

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
class PairHost : public window::AppFrame {
 public:
  using Script = std::function<void(PairHost&)>;
  explicit PairHost(Script script) : script_(std::move(script)) {}
  ~PairHost() override {
    if (thread_.joinable()) thread_.join();
  }
  void logic_step() override {}
  void ui_update() override {
    window::repaint_after(20ms);
    tasks_.run_pending();
    text::set_ui_language(&i18n::catalogue(), i18n::current_language());
    if (view && show_pairing_window([this] { return view; }, [this] { ++new_codes; })) {
      ended = true;
      view.reset();
    }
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

  std::optional<optpages::PairingView> view;  // UI thread: shown while set
  int new_codes = 0;
  bool ended = false;
  int frames = 0;

 private:
  Script script_;
  std::mutex mutex_;
  fixture::UiTasks tasks_;
  std::thread thread_;
  std::atomic<bool> done_{false};
};

class PairingWindow : public zdtest::XWindowTest<> {
 protected:
  PairingWindow() : XWindowTest("pairing-window", false) {}
  void SetUp() override {
    XWindowTest::SetUp();
    langtest::use_language("en");
  }
  void TearDown() override {
    langtest::use_language("en");
    (void)theme::exchange_dark_mode(false);
    XWindowTest::TearDown();
  }
  void run(const PairHost::Script& script) {
    window::MainWindowInputs in;
    in.version = "0.5.2";
    window::WindowOptions options = window::main_window_options(in);
    options.position = window::Point{10, 10};
    const auto ran = renderer::run_with_fallback(
        {{renderer::kOpenGl, renderer::kAnyAdapter}, false, false, renderer::RendererReason::testing_override}, options,
        window::ShellSwitches{},
        [&](const window::CreationContext&, const std::string&, renderer::RendererCode)
            -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
          return std::make_unique<PairHost>(script);
        });
    ASSERT_TRUE(ran) << ran.error();
  }
  static fs::path artefact(const std::string& name) {
    const fs::path dir = ZD_OPTPAGES_ARTEFACTS;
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
  static void set_look(PairHost& host, const char* language, bool dark) {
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

TEST_F(PairingWindow, TheQrCodeCarriesTheAddressAndCode) {
  if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) GTEST_SKIP() << "zbarimg is not installed";
  const struct {
    const char* language;
    bool dark;
  } kRuns[] = {{"en", false}, {"ar", false}, {"ja", false}, {"en", true}, {"ar", true}, {"ja", true}};
  run([&](PairHost& host) {
    UiDriver driver;
    for (const auto& r : kRuns) {
      const std::string look = r.dark ? "dark" : "light";
      SCOPED_TRACE(std::string(r.language) + " " + look);
      set_look(host, r.language, r.dark);
      host.on_ui([&] {
        host.ended = false;
        host.view = PairingView{.addresses = {"https://192.168.1.20:8443/", "https://[fd00::2]:8443/"},
                                .code = "12345678", .left = std::chrono::seconds(65)};
      });
      const std::string title = host.tr("Pair a device");
      const auto w = driver.wait_for_window(title);
      ASSERT_TRUE(w);
      const std::string waiting = host.on_ui([] {
        return intl::fill_placeholders(i18n::tr("Waiting for the device. The code works for {time}."), {{"time", "1:05"}});
      });
      ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::text, waiting));
      const fs::path picture = artefact(fmt::format("pairing-{}-{}.png", r.language, look));
      ASSERT_TRUE(shot(driver, *w, picture.filename().string()));
      EXPECT_EQ(decoded(picture), "https://192.168.1.20:8443/#pair=12345678");

      // The code expired: the address alone, and New code.
      host.on_ui([&] { host.view->code.reset(); });
      const auto fresh = driver.wait_for_node(*w, NodeRole::button, host.tr("New code"));
      ASSERT_TRUE(fresh);
      const fs::path expired = artefact(fmt::format("pairing-expired-{}-{}.png", r.language, look));
      ASSERT_TRUE(shot(driver, *w, expired.filename().string()));
      EXPECT_EQ(decoded(expired), "https://192.168.1.20:8443/");
      ASSERT_TRUE(driver.press(*w, *fresh));
      ASSERT_TRUE(wait_for([&] { return host.on_ui([&] { return host.new_codes; }) > 0; }));

      // A device paired: Done ends the window.
      host.on_ui([&] { host.view->paired = "Phone"; });
      const auto done = driver.wait_for_node(*w, NodeRole::button, host.tr("Done"));
      ASSERT_TRUE(done);
      ASSERT_TRUE(driver.press(*w, *done));
      ASSERT_TRUE(gone(driver, title));
      EXPECT_TRUE(host.on_ui([&] { return host.ended; }));
    }
  });
}

}  // namespace
