// The Helpers window in a small host on a private X server with a tools folder of the test's
// own: every row "Not installed yet" with its own-copy button disabled; a yt-dlp the user picked
// is checked on its thread and shown as the user's program; a program that is not ffmpeg is
// refused with the reason under the rows; "Use Zaro's own copy" goes back; Escape closes.
// Screenshots in English, Arabic and Japanese, light and dark.
#include <gtest/gtest.h>

#include "testing/scoped_env.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/helpers/helpers_panel.h"
#include "i18n/placeholders.h"
#include "testing/app_host.h"
#include "windows/helpers/tests/sample_languages.h"
#include "testing/ui_driver.h"
#include "testing/window_test.h"
#include "tools/registry/registry.h"
#include "tools/tests/tool_fixtures.h"
#include "ui/tests/x_window_test.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "windows/helpers/helpers_window.h"

namespace helpers_window_test {

using namespace fixture::ui_names;
using fixture::AppHost;

using helpers_samples::use_language;

class HelpersWindowTest : public zdtest::XWindowTest<> {
 protected:
  HelpersWindowTest() : XWindowTest("helpers-window", true) {}
  void SetUp() override {
    XWindowTest::SetUp();
    if (IsSkipped()) return;
    path_.emplace(dir_);
  }
  std::optional<fixture::EmptyPath> path_;  // no program of the computer's is found
  void TearDown() override {
    use_language("en");
    XWindowTest::TearDown();
  }
};

TEST_F(HelpersWindowTest, RowsFollowThePickedProgramsAndTheOwnCopyInThreeLanguages) {
  use_language("en");
  const fs::path artefacts(ZD_HELPERS_ARTEFACTS);
  fs::create_directories(artefacts);
  const fs::path tools = dir_ / "tools";
  const fs::path own_ytdlp = dir_ / "mine" / "yt-dlp";
  tools_fixture::write_script(own_ytdlp, "echo 2024.05.01\n");
  const fs::path not_ffmpeg = dir_ / "mine" / "not-ffmpeg";
  tools_fixture::write_script(not_ffmpeg, "echo hello\n");

  std::optional<app::HelpersWindow> panel;
  bool closed = false;
  const bool dark_before = theme::exchange_dark_mode(false);
  fixture::run_app_host(
      [&](app::App&) {
        if (panel && helpers::show_helpers_window(*panel)) {
          panel.reset();
          closed = true;
        }
      },
      [&](AppHost& host) {
        UiDriver driver;
        host.on_ui([&] { panel = app::open_helpers_window(); });
        auto w = driver.wait_for_window("Helpers");
        ASSERT_TRUE(w);
        const auto text_node = [&](const std::string& starts) {
          return fixture::wait_for_node_starting(driver, *w, NodeRole::text, starts, 60s);
        };
        // Each row's buttons are named by the row's program, in the window's language.
        const auto named = [&](std::string_view form, tools::ToolKind kind) {
          return intl::fill_placeholders(host.tr(form), {{"name", tools::tool_name(kind)}});
        };
        const auto buttons_named = [&](std::string_view form) {
          std::vector<std::optional<bool>> enabled;
          const std::vector<UiNode> nodes = driver.nodes(*w);
          for (const tools::ToolKind kind : tools::kToolKinds) {
            const std::string name = named(form, kind);
            const auto n = std::find_if(nodes.begin(), nodes.end(), [&](const UiNode& n) {
              return n.role == NodeRole::button && n.name == name;
            });
            enabled.push_back(n == nodes.end() ? std::nullopt : std::optional<bool>(n->enabled));
          }
          return enabled;
        };
        const auto own_buttons = [&] { return buttons_named("Use Zaro's own copy of {name}"); };
        using Row = std::vector<std::optional<bool>>;
        ASSERT_TRUE(text_node("Not installed yet"));
        EXPECT_EQ(own_buttons(), (Row{false, false, false}));
        EXPECT_EQ(buttons_named("Use another program for {name}..."), (Row{true, true, true}));

        // The user's yt-dlp, checked on its thread.
        host.on_ui([&] { app::start_program_check(*panel, tools::ToolKind::YtDlp, own_ytdlp, [] { window::wake_ui(); }); });
        ASSERT_TRUE(text_node("Your own program: "));
        const auto line = text_node("Your own program: ");
        EXPECT_NE(line->name.find(own_ytdlp.string()), std::string::npos) << line->name;
        EXPECT_NE(line->name.find("(2024.05.01)"), std::string::npos) << line->name;
        ASSERT_TRUE(fixture::wait_until([&] { return own_buttons() == Row{true, false, false}; }, 20s));
        ASSERT_TRUE(tools::registered_program(tools, tools::ToolKind::YtDlp));

        // Not ffmpeg: refused, the reason under the rows, programs.json without it.
        host.on_ui([&] { app::start_program_check(*panel, tools::ToolKind::Ffmpeg, not_ffmpeg, [] { window::wake_ui(); }); });
        ASSERT_TRUE(text_node("this program isn't ffmpeg"));
        EXPECT_FALSE(tools::registered_program(tools, tools::ToolKind::Ffmpeg));

        for (const auto& [language, dark] : std::vector<std::pair<const char*, bool>>{
                 {"ar", false}, {"ja", false}, {"en", true}, {"en", false}}) {
          SCOPED_TRACE(language);
          host.on_ui([&] {
            fixture::switch_look(language, dark);
          });
          w = driver.wait_for_window(host.tr("Helpers"));
          ASSERT_TRUE(w);
          ASSERT_TRUE(driver.wait_for_node(*w, NodeRole::button, named("Use another program for {name}...", tools::ToolKind::Ffmpeg)));
          EXPECT_TRUE(fixture::Screenshots(artefacts).take(driver, *w, fmt::format("helpers-window-{}-{}.png", language,
                                                                   dark ? "dark" : "light")));
        }

        // Back to the own copy: nothing installed, the button disabled again.
        const auto back = driver.wait_for_node(*w, NodeRole::button, named("Use Zaro's own copy of {name}", tools::ToolKind::YtDlp),
                                               [](const UiNode& n) { return n.enabled; });
        ASSERT_TRUE(back);
        ASSERT_TRUE(driver.press(*w, *back));
        ASSERT_TRUE(fixture::wait_until([&] { return own_buttons() == Row{false, false, false}; }, 20s));
        EXPECT_FALSE(tools::registered_program(tools, tools::ToolKind::YtDlp));

        ASSERT_TRUE(driver.send_key(*w, "Escape"));
        ASSERT_TRUE(fixture::wait_until([&] { return host.on_ui([&] { return closed; }); }, 20s));
        host.on_ui([] { theme::exchange_dark_mode(false); });
      });
  theme::exchange_dark_mode(dark_before);
}

}  // namespace helpers_window_test
