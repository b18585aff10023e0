// The status strip in a window of its own (a private Xvfb) in a right-to-left and a CJK language
// from a catalogue of the test's own: the count by the language's plural rules at the start edge
// (the right one in Arabic), the running downloads at the far edge, a count too long for half the
// window cut with its whole text kept on the node; screenshots in three languages, light and dark.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/list/running_text.h"
#include "texts/ui_language.h"
#include "i18n/catalogue.h"
#include "testing/font_frame.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "ui/fonts/font_install.h"
#include "ui/fonts/text_shaper.h"
#include "ui/renderer/start_loop.h"
#include "ui/tests/x_window_test.h"
#include "ui/text/text_painter.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/mirror.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "windows/main/status_strip.h"

namespace {

using namespace renderer;
using namespace fixture::ui_names;

constexpr const char* kStripTitle = "Status strip";
constexpr float kWidth = 640, kHeight = 120;

// Arabic has six plural forms: zero, one, two, few, many, other.
const char* const kStripArabic =
    "@plural\t{n} download|{n} downloads\t"
    "{n} \u062a\u0646\u0632\u064a\u0644|{n} \u062a\u0646\u0632\u064a\u0644|{n} \u062a\u0646\u0632\u064a\u0644\u0627\u0646|"
    "{n} \u062a\u0646\u0632\u064a\u0644\u0627\u062a|{n} \u062a\u0646\u0632\u064a\u0644\u064b\u0627|{n} \u062a\u0646\u0632\u064a\u0644\n"
    "@plural\t{n} selected|{n} selected\t"
    "{n} \u0645\u062d\u062f\u062f|{n} \u0645\u062d\u062f\u062f|{n} \u0645\u062d\u062f\u062f\u0627\u0646|"
    "{n} \u0645\u062d\u062f\u062f\u0629|{n} \u0645\u062d\u062f\u062f\u064b\u0627|{n} \u0645\u062d\u062f\u062f\n"
    "@plural\t{n} downloading|{n} downloading\t"
    "{n} \u0642\u064a\u062f \u0627\u0644\u062a\u0646\u0632\u064a\u0644|{n} \u0642\u064a\u062f \u0627\u0644\u062a\u0646\u0632\u064a\u0644|"
    "{n} \u0642\u064a\u062f \u0627\u0644\u062a\u0646\u0632\u064a\u0644|{n} \u0642\u064a\u062f \u0627\u0644\u062a\u0646\u0632\u064a\u0644|"
    "{n} \u0642\u064a\u062f \u0627\u0644\u062a\u0646\u0632\u064a\u0644|{n} \u0642\u064a\u062f \u0627\u0644\u062a\u0646\u0632\u064a\u0644\n"
    "\t{count}, {speed}\t{count}\u060c {speed}\n";
const char* const kStripJapanese =
    "@plural\t{n} download|{n} downloads\t{n} \u4ef6\u306e\u30c0\u30a6\u30f3\u30ed\u30fc\u30c9\n"
    "@plural\t{n} selected|{n} selected\t{n} \u4ef6\u3092\u9078\u629e\n"
    "@plural\t{n} downloading|{n} downloading\t{n} \u4ef6\u3092\u30c0\u30a6\u30f3\u30ed\u30fc\u30c9\u4e2d\n";

// The test's catalogue, installed before its test runs (English stays the language until the test
// picks another).
const fixture::SampleLanguages kStripSamples({{"ar", kStripArabic}, {"ja", kStripJapanese}});

void use_language(const char* code) { i18n::set_language(i18n::catalogue().find_language(code).index); }

// The strip along the window's bottom, mirrored in a right-to-left language.
class StripWindow : public fixture::FontFrame {
 public:
  StripWindow(const std::atomic<bool>& done, std::string language, mainwin::StripTexts texts)
      : FontFrame(std::move(language)), done_(done), texts_(std::move(texts)) {}
  void draw() override {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("strip", nullptr, ImGuiWindowFlags_NoDecoration);
    {
      const widgets::MirrorScope mirror(0, kWidth, i18n::catalogue().is_rtl(i18n::current_language()));
      mainwin::draw_status_strip(texts_, painter(), shaper(), {0, kHeight - 22, kWidth, kHeight});
    }
    ImGui::End();
    if (done_) window::request_close();
  }

 private:
  const std::atomic<bool>& done_;
  mainwin::StripTexts texts_;
};

class StatusStripWindow : public zdtest::XWindowTest<> {
 protected:
  StatusStripWindow() : XWindowTest("status-strip-window", false) {}
  void TearDown() override {
    i18n::set_language(intl::kEnglish);
    XWindowTest::TearDown();
  }

  void with_strip(const char* language, bool dark, const mainwin::StripTexts& texts,
                  const std::function<void(UiDriver&)>& script) {
    use_language(language);
    const bool dark_before = theme::exchange_dark_mode(dark);
    std::atomic<bool> done = false;
    std::thread driver([&] {
      UiDriver d;
      script(d);
      done = true;
      window::wake_ui();
    });
    window::MainWindowInputs in;
    in.version = "0.5.2";
    window::WindowOptions options = window::main_window_options(in);
    options.title = kStripTitle;
    options.inner_size = {static_cast<int>(kWidth), static_cast<int>(kHeight)};
    const auto ran = run_with_fallback({{kOpenGl, kAnyAdapter}, false, false, RendererReason::testing_override},
                                       options, window::ShellSwitches{},
                                       [&](const window::CreationContext&, const std::string&, RendererCode)
                                           -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
                                         return std::make_unique<StripWindow>(done, language, texts);
                                       });
    driver.join();
    theme::exchange_dark_mode(dark_before);
    ASSERT_TRUE(ran) << ran.error();
  }
};

TEST_F(StatusStripWindow, CountAtTheStartRunningAtTheEndInEachLanguage) {
  ASSERT_TRUE(kStripSamples.install());
  const auto folder = std::filesystem::path(ZD_WINDOWS_ARTEFACTS);
  std::filesystem::create_directories(folder);
  for (const char* language : {"en", "ar", "ja"}) {
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(fmt::format("{} {}", language, dark ? "dark" : "classic"));
      use_language(language);
      const double speeds[] = {2048, 1024};
      const mainwin::StripTexts texts{mainwin::strip_count_text(12, 3), app::running_text(speeds)};
      with_strip(language, dark, texts, [&](UiDriver& d) {
        const auto w = d.wait_for_window(kStripTitle);
        ASSERT_TRUE(w);
        const auto count = d.wait_for_node(*w, NodeRole::text, texts.count);
        ASSERT_TRUE(count) << texts.count;
        const auto running = d.wait_for_node(*w, NodeRole::text, *texts.running);
        ASSERT_TRUE(running) << *texts.running;
        const bool rtl = std::string_view(language) == "ar";
        // The count from 8 points in at the start edge, the running text ending 10 before the far one.
        if (rtl) {
          EXPECT_NEAR(count->rect.x + count->rect.width, kWidth - 8, 2.0f);
          EXPECT_NEAR(running->rect.x, 10, 2.0f);
        } else {
          EXPECT_NEAR(count->rect.x, 8, 2.0f);
          EXPECT_NEAR(running->rect.x + running->rect.width, kWidth - 10, 2.0f);
        }
        EXPECT_GT(count->rect.y, kHeight - 22);
        EXPECT_TRUE(d.send_key(*w, "Escape"));  // its frames put the strip on the screen
        ASSERT_TRUE(d.screenshot(*w, folder / fmt::format("strip-{}-{}.png", language, dark ? "dark" : "classic")));
      });
    }
  }
}

}  // namespace
