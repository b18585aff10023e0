// The program's own caption on a real X server with a window manager (a private Xvfb and openbox):
// the caption bar's buttons pressed through the test driver act on the window, a drag on the
// caption with real X input moves the borderless window, a double-click on it maximises and
// restores, a theme with the system caption keeps the window manager's frame and a change of theme
// restyles an open window. Screenshots of each caption look in English and Hebrew go to the
// artefacts folder.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "testing/ui_tasks.h"
#include "testing/window_test.h"
#include "testing/child_process.h"
#include "testing/ui_driver.h"
#include "ui/renderer/start_loop.h"
#include "ui/tests/script_host.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/window/caption_bar.h"
#include "ui/window/frame_regions.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "ui/window/window_styling.h"
#include "ui/window/zoom.h"

namespace {

using namespace std::chrono_literals;
using fixture::UiDriver;
using fixture::UiNode;
using widgets::NodeRole;
using window::CaptionButton;

constexpr const char* kMainTitle = "Zaro Download 0.5.2";

// The main window with the caption bar at its top while the window draws its own caption (or
// always, for the screenshots), acting on the buttons as the program's windows do.
class CaptionApp : public zdtest::ScriptedHost<CaptionApp> {
 public:
  explicit CaptionApp(Script script) : ScriptedHost("caption host", std::move(script)) {}
  ~CaptionApp() override { finish(); }

  Uint32 flags() {
    return on_ui([] { return SDL_GetWindowFlags(window::window_by_id(window::kMainWindowId)); });
  }
  std::pair<int, int> position() {
    std::pair<int, int> p;
    on_ui([&] { SDL_GetWindowPosition(window::window_by_id(window::kMainWindowId), &p.first, &p.second); });
    return p;
  }
  // Whether the caption bar left its regions for the hit test (kept on the UI thread).
  bool has_regions() {
    return on_ui([] { return window::frame_regions(window::window_by_id(window::kMainWindowId)).has_value(); });
  }

  std::string title = kMainTitle;
  window::CaptionLanguage language;
  bool always_caption = false;
  bool with_tray = false, tray_enabled = true;
  std::function<void()> before_caption;  // UI thread, each frame before the caption bar
  std::atomic<int>* closes = nullptr;  // counts the Close button's clicks

 private:
  void draw(ImVec2 size) override {
    SDL_Window* sdl = window::window_by_id(window::kMainWindowId);
    if (!always_caption && !window::window_draws_caption(sdl)) return;
    if (before_caption) before_caption();
    const window::CaptionButtonRequest buttons[] = {{CaptionButton::close},
                                                    {CaptionButton::maximise},
                                                    {CaptionButton::minimise},
                                                    {CaptionButton::hide_to_tray, tray_enabled}};
    const auto r = window::caption_bar({0, 0, size.x / window::zoom_factor(), window::kCaptionHeight}, title,
                                       std::span(buttons, with_tray ? 4 : 3), language);
    if (r.pressed == CaptionButton::close) {
      if (closes) ++*closes;
      window::request_close();
    } else if (r.pressed == CaptionButton::maximise) {
      const bool maximised = (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MAXIMIZED) != 0;
      window::command_window(window::kMainWindowId, maximised ? window::WindowCommand::restore
                                                              : window::WindowCommand::maximise);
    } else if (r.pressed == CaptionButton::minimise) {
      window::command_window(window::kMainWindowId, window::WindowCommand::minimise);
    }
  }
};

class CaptionWindow : public zdtest::FramedWindowTest<> {
 protected:
  CaptionWindow() : FramedWindowTest("ui-caption-window", false) {}

  // A drag of the caption or an edge is the window manager's once the window has read the press
  // and handed it over; a loaded machine does that after the hand's moves, and the window manager
  // then follows no move until the next. The press is held, and the pointer nudged by a pixel and
  // back as a hand keeps it moving, until the window is where the drag takes it.
  void hold_until_the_window_follows(const std::function<bool()>& followed) {
    (void)fixture::wait_until([&] {
      if (followed()) return true;
      tool({"/usr/bin/xdotool", "mousemove_relative", "--sync", "1", "0"});
      tool({"/usr/bin/xdotool", "mousemove_relative", "--sync", "--", "-1", "0"});
      return followed();
    });
  }

  static void run(const std::string& theme_name, const CaptionApp::Script& script,
                  const std::function<void(CaptionApp&)>& set_up = {}) {
    const auto ran = zdtest::run_scripted<CaptionApp>(theme_name, script, set_up);
    ASSERT_TRUE(ran) << ran.error();
  }

  // Bounded: xdotool's --sync waits for ever for a move that never comes, and the test's own
  // checks then say what went wrong instead of the run's time limit.
  std::string tool(std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/timeout", "30"});
    return run_tool(std::move(args));
  }
  std::string x11_id() {
    const std::string found = tool({"/usr/bin/xdotool", "search", "--sync", "--name", fmt::format("^{}$", kMainTitle)});
    return found.substr(0, found.find('\n'));
  }
  // The window manager's frame round the window: left, right, top, bottom.
  std::optional<std::array<int, 4>> frame_extents(const std::string& id) {
    const std::string out = tool({"/usr/bin/xprop", "-id", id, "_NET_FRAME_EXTENTS"});
    std::array<int, 4> e{};
    if (std::sscanf(out.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &e[0], &e[1], &e[2], &e[3]) != 4) {
      return std::nullopt;
    }
    return e;
  }
};

TEST_F(CaptionWindow, TheDriverPressesTheCaptionButtonsAndTheWindowFollows) {
  bool maximised = false, restored = false, minimised = false;
  std::atomic<int> closes{0};
  std::optional<UiNode> close;
  int width = 0;
  run("metro", [&](CaptionApp& app) {
    UiDriver driver;
    const auto w = driver.wait_for_window(kMainTitle);
    ASSERT_TRUE(w);
    close = driver.wait_for_node(*w, NodeRole::button, "Close");
    ASSERT_TRUE(close);
    app.on_ui([&] { SDL_GetWindowSize(window::window_by_id(window::kMainWindowId), &width, nullptr); });
    const auto maximise = driver.wait_for_node(*w, NodeRole::button, "Maximize");
    ASSERT_TRUE(maximise);
    ASSERT_TRUE(driver.press(*w, *maximise));
    maximised = fixture::wait_until([&] { return (app.flags() & SDL_WINDOW_MAXIMIZED) != 0; });
    ASSERT_TRUE(driver.press(*w, *maximise));
    restored = fixture::wait_until([&] { return (app.flags() & SDL_WINDOW_MAXIMIZED) == 0; });
    const auto minimise = driver.wait_for_node(*w, NodeRole::button, "Minimize");
    ASSERT_TRUE(minimise);
    ASSERT_TRUE(driver.press(*w, *minimise));
    minimised = fixture::wait_until([&] { return (app.flags() & SDL_WINDOW_MINIMIZED) != 0; });
    app.on_ui([] { window::command_window(window::kMainWindowId, window::WindowCommand::restore); });
    ASSERT_TRUE(fixture::wait_until([&] { return (app.flags() & SDL_WINDOW_MINIMIZED) == 0; }));
    ASSERT_TRUE(driver.press(*w, *driver.wait_for_node(*w, NodeRole::button, "Close")));
  }, [&](CaptionApp& app) {
    app.close_when_done = false;
    app.closes = &closes;
  });
  EXPECT_TRUE(maximised);
  EXPECT_TRUE(restored);
  EXPECT_TRUE(minimised);
  EXPECT_EQ(closes, 1) << "the window closed by its Close button";
  ASSERT_TRUE(close);
  // The Metro look's Close button is the cell at the window's right edge.
  EXPECT_EQ(close->rect.x + close->rect.width, static_cast<float>(width));
  EXPECT_EQ(close->rect.width, 46.0f);
}

}  // namespace

namespace {

TEST_F(CaptionWindow, ADragOnTheCaptionMovesTheBorderlessWindow) {
  std::pair<int, int> before, after, pointer;
  std::optional<std::array<int, 4>> extents;
  bool moved = false, stayed = false;
  run("metro", [&](CaptionApp& app) {
    const std::string id = x11_id();
    ASSERT_TRUE(fixture::wait_until([&] { return app.has_regions(); }));
    extents = frame_extents(id);
    tool({"/usr/bin/xdotool", "windowfocus", "--sync", id});
    before = app.position();
    // Held on the caption away from the title and the buttons, and moved in steps as a hand would.
    tool({"/usr/bin/xdotool", "mousemove", "--window", id, "--sync", "200", "16"});
    tool({"/usr/bin/xdotool", "mousedown", "1"});
    for (int step = 0; step < 4; ++step) tool({"/usr/bin/xdotool", "mousemove_relative", "--sync", "30", "20"});
    const std::string at = tool({"/usr/bin/xdotool", "getmouselocation", "--shell"});
    std::sscanf(at.c_str(), "X=%d\nY=%d", &pointer.first, &pointer.second);
    // The point pressed stays under the pointer: held until the X server has the window there,
    // and then the window hears where it is (the window manager tells it once the move ends).
    const auto under_pointer = [&](std::pair<int, int> at) {
      return pointer.first - at.first == 200 && pointer.second - at.second == 16;
    };
    hold_until_the_window_follows([&] {
      std::pair<int, int> at{};
      const std::string geometry = tool({"/usr/bin/xdotool", "getwindowgeometry", "--shell", id});
      return std::sscanf(geometry.c_str(), "WINDOW=%*d\nX=%d\nY=%d", &at.first, &at.second) == 2 && under_pointer(at);
    });
    tool({"/usr/bin/xdotool", "mouseup", "1"});
    moved = fixture::wait_until([&] { return under_pointer(after = app.position()); });
    // A click without a drag leaves the window where it is (far enough from the press above not
    // to make a double-click with it).
    const auto moved_to = app.position();
    tool({"/usr/bin/xdotool", "mousemove", "--window", id, "--sync", "450", "16"});
    tool({"/usr/bin/xdotool", "mousedown", "1"});
    tool({"/usr/bin/xdotool", "mouseup", "1"});
    ASSERT_TRUE(app.frames_pass(3));
    stayed = app.position() == moved_to;
  });
  ASSERT_TRUE(extents);
  EXPECT_EQ(*extents, (std::array<int, 4>{0, 0, 0, 0})) << "the window manager draws no frame round it";
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(moved) << "from " << before.first << "," << before.second << " to " << after.first << "," << after.second
                     << ", pointer at " << pointer.first << "," << pointer.second;
  EXPECT_GE(after.first - before.first, 120);
  EXPECT_GE(after.second - before.second, 80);
}

TEST_F(CaptionWindow, ADoubleClickOnTheCaptionMaximisesAndRestores) {
  bool maximised = false, restored = false;
  run("metro", [&](CaptionApp& app) {
    const std::string id = x11_id();
    ASSERT_TRUE(fixture::wait_until([&] { return app.has_regions(); }));
    tool({"/usr/bin/xdotool", "windowfocus", "--sync", id});
    // Both clicks from one xdotool run, so a loaded machine cannot stretch them past the
    // double-click time; each press is held as long as a hand holds it, long enough for the window
    // manager to see its release.
    const auto double_click = [&] {
      tool({"/usr/bin/xdotool", "mousemove", "--window", id, "--sync", "200", "16"});
      tool({"/usr/bin/xdotool", "mousedown", "1", "sleep", "0.04", "mouseup", "1", "sleep", "0.06", "mousedown", "1",
            "sleep", "0.04", "mouseup", "1"});
    };
    // On a loaded machine the window manager may take longer than the double-click time to end
    // the move the first press began, so its second press counts as a first one: a hand would
    // double-click again, and so does the test, a few times.
    const auto double_click_until = [&](const std::function<bool()>& done) {
      for (int attempt = 0; attempt < 4; ++attempt) {
        double_click();
        if (fixture::wait_until(done, 3s)) return true;
      }
      return false;
    };
    maximised = double_click_until([&] { return (app.flags() & SDL_WINDOW_MAXIMIZED) != 0; });
    restored = double_click_until([&] { return (app.flags() & SDL_WINDOW_MAXIMIZED) == 0; });
  });
  EXPECT_TRUE(maximised);
  EXPECT_TRUE(restored);
}

TEST_F(CaptionWindow, ASystemCaptionThemeKeepsTheWindowManagersFrameAndAThemeChangeRestyles) {
  std::optional<std::array<int, 4>> system_frame;
  std::optional<std::string> variant;
  bool own_after_change = false, framed_again = false, regions_while_system = true;
  run("classic", [&](CaptionApp& app) {
    const std::string id = x11_id();
    ASSERT_TRUE(app.frames_pass(2));
    system_frame = frame_extents(id);
    variant = tool({"/usr/bin/xprop", "-id", id, "_GTK_THEME_VARIANT"});
    app.on_ui([&] {
      regions_while_system = window::frame_regions(window::window_by_id(window::kMainWindowId)).has_value();
      theme::select_theme("breeze");
    });
    own_after_change = fixture::wait_until([&] {
      const auto e = frame_extents(id);
      return e && *e == std::array<int, 4>{0, 0, 0, 0};
    });
    app.on_ui([] { theme::select_theme("classic"); });
    framed_again = fixture::wait_until([&] {
      const auto e = frame_extents(id);
      return e && (*e)[2] > 0;
    });
  });
  ASSERT_TRUE(system_frame);
  EXPECT_GT((*system_frame)[2], 0) << "the window manager's title bar";
  EXPECT_NE(variant->find("_GTK_THEME_VARIANT"), std::string::npos);
  EXPECT_EQ(variant->find("not found"), std::string::npos) << *variant;
  EXPECT_FALSE(regions_while_system) << "no caption bar drawn, so no regions to hit";
  EXPECT_TRUE(own_after_change) << "a theme with its own caption makes the open window borderless";
  EXPECT_TRUE(framed_again);
}

}  // namespace

namespace {

TEST_F(CaptionWindow, EachLookInEnglishAndHebrewForTheEye) {
  // The buttons' names in Hebrew; the title is a dialog's.
  const auto built = intl::Catalogue::build(
      {{"he", "",
        "\tClose\t\u05e1\u05d2\u05d9\u05e8\u05d4\n"
        "\tMaximize\t\u05d4\u05d2\u05d3\u05dc\u05d4\n"
        "\tMinimize\t\u05de\u05d6\u05e2\u05d5\u05e8\n"
        "\tHide to the notification area\t\u05d4\u05e1\u05ea\u05e8\u05d4 "
        "\u05dc\u05d0\u05d6\u05d5\u05e8 \u05d4\u05d4\u05d5\u05d3\u05e2\u05d5\u05ea\n"}},
      {"he"});
  const intl::LanguageIndex hebrew = built.catalogue->find_language("he").index;
  ASSERT_TRUE(built.catalogue->is_rtl(hebrew));
  const std::string hebrew_title = "\u05d4\u05d5\u05e1\u05e4\u05ea \u05db\u05ea\u05d5\u05d1\u05ea "
                                   "\u05dc\u05d4\u05d5\u05e8\u05d3\u05d4";
  const auto folder = std::filesystem::path(ZD_UI_ARTEFACTS) / "caption";
  std::filesystem::create_directories(folder);
  const char* const themes[] = {"classic", "metro", "adwaita", "breeze", "luna", "aero", "aqua"};
  std::vector<std::string> missing_shots, misplaced;
  const bool dark_before = theme::exchange_dark_mode(false);
  run("classic", [&](CaptionApp& app) {
    UiDriver driver;
    const auto w = driver.wait_for_window(kMainTitle);
    ASSERT_TRUE(w);
    const std::string id = x11_id();
    // Focused, so every bar is drawn active.
    tool({"/usr/bin/xdotool", "windowfocus", "--sync", id});
    for (const bool rtl : {false, true}) {
      for (const char* name : themes) {
        app.on_ui([&] {
          theme::exchange_dark_mode(rtl);  // English in the light palettes, Hebrew in the dark ones
          theme::select_theme(name);
          window::for_each_open_window([](ImGuiContext* ui, SDL_Window*) {
            theme::apply_visuals(ui);
            theme::sync_ctx_style(ui);
          });
          app.language = rtl ? window::CaptionLanguage{built.catalogue.get(), hebrew} : window::CaptionLanguage{};
          app.title = rtl ? hebrew_title : kMainTitle;
        });
        ASSERT_TRUE(app.frames_pass(3));
        const std::string shot = fmt::format("{}-{}.png", name, rtl ? "he" : "en");
        if (!driver.screenshot(*w, folder / shot)) missing_shots.push_back(shot);
        // Close is the first cell from the end edge: the right edge in English, the left in Hebrew.
        const auto close = driver.find_node(*w, NodeRole::button, rtl ? "\u05e1\u05d2\u05d9\u05e8\u05d4" : "Close");
        const float margin = window::caption_look(theme::current_theme().looks.caption).margin;
        int width = 0;
        app.on_ui([&] { SDL_GetWindowSize(window::window_by_id(window::kMainWindowId), &width, nullptr); });
        if (!close || (rtl ? close->rect.x != margin : close->rect.x + close->rect.width != width - margin)) {
          misplaced.push_back(shot);
        }
      }
    }
  }, [](CaptionApp& app) {
    app.always_caption = true;
    app.with_tray = true;
  });
  theme::exchange_dark_mode(dark_before);
  EXPECT_TRUE(missing_shots.empty()) << missing_shots.front();
  EXPECT_TRUE(misplaced.empty()) << misplaced.front();
}

}  // namespace

namespace {

TEST_F(CaptionWindow, TheMainWindowIsResizedByItsEdges) {
  std::pair<int, int> before{}, after{};
  bool resized = false;
  run("metro", [&](CaptionApp& app) {
    const std::string id = x11_id();
    ASSERT_TRUE(fixture::wait_until([&] { return app.has_regions(); }));
    tool({"/usr/bin/xdotool", "windowfocus", "--sync", id});
    app.on_ui([&] { SDL_GetWindowSize(window::window_by_id(window::kMainWindowId), &before.first, &before.second); });
    // The bottom right corner, inside the edge band.
    tool({"/usr/bin/xdotool", "mousemove", "--window", id, "--sync", std::to_string(before.first - 2),
          std::to_string(before.second - 2)});
    tool({"/usr/bin/xdotool", "mousedown", "1"});
    for (int step = 0; step < 4; ++step) tool({"/usr/bin/xdotool", "mousemove_relative", "--sync", "15", "10"});
    const auto grown = [&] {
      app.on_ui([&] { SDL_GetWindowSize(window::window_by_id(window::kMainWindowId), &after.first, &after.second); });
      return after.first == before.first + 60 && after.second == before.second + 40;
    };
    hold_until_the_window_follows(grown);
    tool({"/usr/bin/xdotool", "mouseup", "1"});
    resized = fixture::wait_until(grown);
  });
  EXPECT_TRUE(resized) << before.first << "x" << before.second << " became " << after.first << "x" << after.second;
}

TEST_F(CaptionWindow, TheFramesMaximiseFlagsLightTheButtonForOneButtonPass) {
  std::atomic<bool> keep_hot{true};
  std::string lit, plain, background;
  std::pair<bool, bool> left{true, true};
  run("metro", [&](CaptionApp& app) {
    UiDriver driver;
    const auto w = driver.wait_for_window(kMainTitle);
    ASSERT_TRUE(w);
    const auto maximise = driver.wait_for_node(*w, NodeRole::button, "Maximize");
    ASSERT_TRUE(maximise);
    const auto pixel = [&](const char* shot, float x, float y) {
      const auto png = dir_ / shot;
      EXPECT_TRUE(driver.screenshot(*w, png));
      return tool({"/usr/bin/convert", png.string(), "-format", fmt::format("%[pixel:p{{{},{}}}]", x, y), "info:"});
    };
    // A corner of the cell, away from the glyph; and the bar beside the buttons.
    ASSERT_TRUE(app.frames_pass(3));
    lit = pixel("lit.png", maximise->rect.x + 3, 3);
    background = pixel("bar.png", maximise->rect.x - 60, 3);
    keep_hot = false;
    ASSERT_TRUE(app.frames_pass(3));
    plain = pixel("plain.png", maximise->rect.x + 3, 3);
    app.on_ui([&] { left = window::caption_button_state(window::window_by_id(window::kMainWindowId)); });
  }, [&](CaptionApp& app) {
    app.before_caption = [&] {
      if (keep_hot) window::set_caption_button_state(window::window_by_id(window::kMainWindowId), true, false);
    };
  });
  EXPECT_NE(lit, background) << "the flag paints the button hot";
  EXPECT_EQ(plain, background) << "without it the cell is the bar's colour";
  EXPECT_EQ(left, (std::pair{false, false})) << "the caption bar clears the flags";
}

}  // namespace

namespace {

// A dialog that draws its own caption with Close and Minimize and closes on Close.
class CaptionDialog : public window::AppFrame {
 public:
  explicit CaptionDialog(std::shared_ptr<std::uint64_t> id) : id_(std::move(id)) {}
  void logic_step() override {}
  void ui_update() override {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(size);
    ImGui::Begin("dialog host", nullptr, ImGuiWindowFlags_NoDecoration);
    if (window::window_draws_caption(window::window_of(ImGui::GetCurrentContext()))) {
      const window::CaptionButtonRequest buttons[] = {{CaptionButton::close}, {CaptionButton::minimise}};
      const auto r = window::caption_bar({0, 0, size.x / window::zoom_factor(), window::kCaptionHeight},
                                         "Caption dialog", buttons);
      if (r.pressed == CaptionButton::close) window::close_window(*id_);
    }
    ImGui::End();
  }

 private:
  std::shared_ptr<std::uint64_t> id_;
};

TEST_F(CaptionWindow, ADialogDrawsItsOwnCaptionAndClosesByItsButton) {
  std::optional<std::array<int, 4>> extents;
  bool open_before = false, closed = false;
  run("metro", [&](CaptionApp& app) {
    auto id = std::make_shared<std::uint64_t>(0);
    app.on_ui([&] {
      window::WindowOptions o;
      o.kind = window::WindowKind::dialog;
      o.parent = window::kMainWindowId;
      o.app_id = "zarodownload";
      o.title = "Caption dialog";
      o.inner_size = {360, 180};
      o.min_inner_size = {100, 100};
      *id = window::open_window(o, std::make_unique<CaptionDialog>(id));
    });
    UiDriver driver;
    const auto w = driver.wait_for_window("Caption dialog");
    ASSERT_TRUE(w);
    const auto close = driver.wait_for_node(*w, NodeRole::button, "Close");
    ASSERT_TRUE(close);
    EXPECT_TRUE(driver.find_node(*w, NodeRole::button, "Minimize"));
    EXPECT_FALSE(driver.find_node(*w, NodeRole::button, "Maximize"));
    const std::string found = tool({"/usr/bin/xdotool", "search", "--sync", "--name", "^Caption dialog$"});
    extents = frame_extents(found.substr(0, found.find('\n')));
    app.on_ui([&] { open_before = window::window_open(*id); });
    ASSERT_TRUE(driver.press(*w, *close));
    closed = fixture::wait_until([&] {
      bool open = true;
      app.on_ui([&] { open = window::window_open(*id); });
      return !open;
    });
  });
  ASSERT_TRUE(extents);
  EXPECT_EQ(*extents, (std::array<int, 4>{0, 0, 0, 0})) << "borderless: the dialog draws its caption";
  EXPECT_TRUE(open_before);
  EXPECT_TRUE(closed);
}

}  // namespace
