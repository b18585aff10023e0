// Window helpers on a real X server (a private Xvfb, one 1280 x 800 screen): the window's dark or
// light hint that follows the theme, the saved window place checked against the monitors, and the
// clipboard guard of the off-screen test mode.
#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>
#include <SDL2/SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <thread>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/xvfb.h"
#include "ui/tests/x_window_test.h"
#include "ui/renderer/start_loop.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/classic_theme.h"
#include "ui/theme/current_theme.h"
#include "core/log.h"
#include "ui/widgets/keyboard.h"
#include "ui/window/clipboard.h"
#include "ui/window/internal/sdl_input.h"
#include "ui/window/monitors.h"
#include "ui/window/theme_variant.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"

namespace {

using namespace renderer;

// Runs `step` in the UI update of the second frame, on the UI thread, then closes the window.
class StepApp : public window::AppFrame {
 public:
  explicit StepApp(std::function<void()> step) : step_(std::move(step)) {}
  void logic_step() override {}
  void ui_update() override {
    window::repaint_after(std::chrono::milliseconds(20));  // it counts frames, and an idle window sleeps
    // Compared for equality, so the step runs once even if more frames are drawn before the window
    // closes.
    if (++frames_ == 2) {
      step_();
      window::request_close();
    }
  }

 private:
  std::function<void()> step_;
  int frames_ = 0;
};

class WindowHelpers : public zdtest::XWindowTest<> {
 protected:
  WindowHelpers() : XWindowTest("ui-window-helpers") {}

  // Opens an off-screen main window and runs `step` inside its second frame.
  void in_window(std::function<void()> step) {
    window::MainWindowInputs in;
    in.version = "0.5.2";
    in.offscreen = true;
    const auto ran = run_with_fallback({{kOpenGl, kAnyAdapter}, false, false, RendererReason::testing_override},
                                       window::main_window_options(in), window::ShellSwitches{},
                                       [&](const window::CreationContext&, const std::string&, RendererCode)
                                           -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
                                         // The step is copied and not moved, so the creator can
                                         // make another app if it is called again for the next
                                         // renderer in the list.
                                         return std::make_unique<StepApp>(step);
                                       });
    // A fatal assertion in a helper leaves only the helper, so the calling test goes on and still
    // restores what it changed.
    ASSERT_TRUE(ran) << ran.error();
  }

};

TEST_F(WindowHelpers, ThemeHintFollowsThePalettesOwnDarkness) {
  struct Case {
    bool dark_mode_flag, light_palette_dark;
    const char* hint;
  };
  const theme::Theme before = theme::current_theme();
  const bool flag_before = theme::exchange_dark_mode(false);
  // The hint comes from the palette in use and not from the flag: in the second case the flag is
  // clear, yet the light palette is marked dark and the hint is dark. In the third the flag
  // selects the dark palette, which is marked dark below.
  for (const Case& c : {Case{false, false, "light"}, Case{false, true, "dark"}, Case{true, false, "dark"}}) {
    SCOPED_TRACE(c.hint);
    // Stays empty if the step never runs, so the comparison after the window has closed fails
    // instead of passing by chance.
    std::optional<std::string> hint;
    in_window([&] {
      theme::Theme t = theme::classic_theme();
      t.light.flags.dark = c.light_palette_dark;
      t.dark.flags.dark = true;
      theme::install_theme(t);
      theme::exchange_dark_mode(c.dark_mode_flag);
      ImGuiContext* ui = ImGui::GetCurrentContext();
      theme::apply_visuals(ui);
      // Read in the same frame as apply_visuals, so the window must have its hint by the time that
      // call returns.
      hint = window::theme_variant(window::window_of(ui));
    });
    EXPECT_EQ(hint, c.hint);
  }
  // Restored only now, because each case installs its own theme and flag over those of the case
  // before.
  theme::install_theme(before);
  theme::exchange_dark_mode(flag_before);
}

// A toolkit window with a framed edit box inside, themed in the creator; from the third frame
// `probe` runs on a thread with the window and frame rectangles, then the window closes.
class BordersApp : public window::AppFrame {
 public:
  using Probe = std::function<void(ImVec2 window_min, ImVec2 frame_min, ImVec2 frame_max)>;
  explicit BordersApp(Probe probe) : probe_(std::move(probe)) {}
  ~BordersApp() override {
    // Destroying a std::thread that is still joinable ends the process, and the thread uses this
    // object's members until it finishes.
    if (thread_.joinable()) thread_.join();
  }
  void logic_step() override {}
  void ui_update() override {
    window::repaint_after(std::chrono::milliseconds(20));  // it counts frames, and an idle window sleeps
    ImGui::SetNextWindowPos(ImVec2(40, 40));
    ImGui::SetNextWindowSize(ImVec2(240, 120));
    ImGui::Begin("bordered", nullptr, ImGuiWindowFlags_NoDecoration);
    {
      // Ends before the window does, so only the edit box is drawn with the widget border and the
      // window keeps its own.
      const theme::WidgetFrameBorder frames;
      ImGui::SetCursorPos(ImVec2(20, 40));
      ImGui::SetNextItemWidth(160);
      ImGui::InputText("##field", text_, sizeof text_);
    }
    // ImGui reports the rectangle of the last item submitted, so it is read before anything else
    // is drawn.
    const ImVec2 frame_min = ImGui::GetItemRectMin(), frame_max = ImGui::GetItemRectMax();
    ImGui::End();
    // The probe starts one time, when two whole frames have already been drawn. It runs on its own
    // thread because it waits for other programs, and the window has to go on drawing frames
    // meanwhile.
    if (++frames_ == 3) {
      // The rectangles are captured by value, as these locals are gone when the frame ends; `this`
      // stays valid because the destructor joins the thread.
      thread_ = std::thread([this, frame_min, frame_max] {
        probe_(ImVec2(40, 40), frame_min, frame_max);
        // Set after the probe has returned, so its results are complete before the UI thread sees
        // the flag and asks for the window to close.
        done_ = true;
      });
    }
    // The close is requested from the UI thread, not from the probe's thread.
    if (done_) window::request_close();
  }

 private:
  Probe probe_;
  char text_[16] = "";
  int frames_ = 0;
  std::thread thread_;
  // Written by the probe's thread and read in each frame by the UI thread, hence atomic.
  std::atomic<bool> done_{false};
};

TEST_F(WindowHelpers, ThemeBordersReachTheToolkitsWindowsAndFrames) {
  const auto shot = std::filesystem::path(ZD_UI_ARTEFACTS) / "toolkit-borders.png";
  std::filesystem::create_directories(shot.parent_path());
  // A picture left by an earlier run must not stand in for one that this run failed to take.
  std::filesystem::remove(shot);
  const theme::Theme before = theme::current_theme();
  const bool flag_before = theme::exchange_dark_mode(false);
  theme::Theme t = theme::classic_theme();
  // Pure red and pure blue cannot be mistaken for each other when the pixels are read back. The
  // light palette alone is changed, as the dark-mode flag is clear.
  t.light[theme::Role::toolkit_window_border] = palette::Colour::rgb(255, 0, 0);
  t.light[theme::Role::toolkit_widget_border] = palette::Colour::rgb(0, 0, 255);
  theme::install_theme(t);
  const auto out = dir_ / "tool.out";
  // Runs one program and returns what it wrote. The calls share one output file, so they must come
  // one after another, as they do on the probe's thread.
  const auto tool = [&](std::vector<std::string> args) {
    fixture::run_child(std::move(args), out, "");
    return fixture::read_text_file(out);
  };
  // Filled in on the probe's thread and read by the test after the window has closed, which the
  // app requests only once the probe is done.
  std::string window_edge, frame_edge;
  window::MainWindowInputs in;
  in.version = "0.5.2";
  in.offscreen = true;
  in.offscreen_at = "40,30";  // on the screen, so the picture can be taken
  const auto ran = run_with_fallback(
      {{kOpenGl}, false, false, RendererReason::testing_override}, window::main_window_options(in),
      window::ShellSwitches{},
      [&](const window::CreationContext& c, const std::string&, RendererCode)
          -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
        // Applied in the creator, so the window has the theme before its first frame.
        theme::apply_theme(c.ui);
        return std::make_unique<BordersApp>([&](ImVec2 window_min, ImVec2 frame_min, ImVec2 frame_max) {
          // With --sync the tool waits until a window with this title exists. The pattern is
          // anchored at both ends so that a longer title does not match.
          const std::string id = tool({"/usr/bin/xdotool", "search", "--sync", "--name", "^Zaro Download 0.5.2$"});
          // The search can print several ids, one to a line, and the first is used. The picture
          // holds this window alone, so ImGui's coordinates serve directly as pixel positions.
          tool({"/usr/bin/import", "-window", id.substr(0, id.find('\n')), shot.string()});
          const auto pixel = [&](float x, float y) {
            const int px = static_cast<int>(x), py = static_cast<int>(y);
            // Doubled braces come out of fmt as single ones, so pixel 40,100 is asked for as
            // p{40,100}. The three channels are printed as whole numbers from 0 to 255 with commas
            // between them.
            return tool({"/usr/bin/convert", shot.string(), "-format",
                         fmt::format("%[fx:int(255*p{{{},{}}}.r)],%[fx:int(255*p{{{},{}}}.g)],%[fx:int(255*p{{{},{}}}.b)]",
                                     px, py, px, py, px, py),
                         "info:"});
          };
          // The left edge at half the height of 120, away from the corners. The edit box is
          // sampled in the same way below.
          window_edge = pixel(window_min.x, window_min.y + 60);
          frame_edge = pixel(frame_min.x, (frame_min.y + frame_max.y) / 2);
        });
      });
  // Put back before the assertion, because a failed ASSERT leaves the test at once and would skip
  // these lines.
  theme::install_theme(before);
  theme::exchange_dark_mode(flag_before);
  ASSERT_TRUE(ran) << ran.error();
  // Allows each channel to be off by less than 40, so red may be anything from 216 up. Output
  // without three numbers, such as an empty text, counts as not near.
  const auto near = [](const std::string& got, int r, int g, int b) {
    int gr = -1, gg = -1, gb = -1;
    return std::sscanf(got.c_str(), "%d,%d,%d", &gr, &gg, &gb) == 3 && std::abs(gr - r) < 40 && std::abs(gg - g) < 40 &&
           std::abs(gb - b) < 40;
  };
  EXPECT_TRUE(near(window_edge, 255, 0, 0)) << window_edge << ": the window's stroke is toolkit.window.border";
  EXPECT_TRUE(near(frame_edge, 0, 0, 255)) << frame_edge << ": the edit box's frame is toolkit.widget.border";
}

TEST_F(WindowHelpers, SavedPlaceIsRestoredOnlyOnAMonitor) {
  struct Case {
    window::Point point;
    bool on;
  };
  // The right and bottom edges are outside: on a screen of 1280 x 800, the point 1279,799 is the
  // last one on it and x = 1280 is off.
  for (const Case& c : {Case{{0, 0}, true}, Case{{1279, 799}, true}, Case{{1280, 10}, false}, Case{{-5, 5}, false},
                        Case{{10, 800}, false}}) {
    EXPECT_EQ(window::point_on_monitor(c.point), c.on) << c.point.x << "," << c.point.y;
  }

  struct Saved {
    window::SavedGeometry geometry;
    std::optional<window::Point> position;
  };
  // The point 40 right of and 10 below the saved corner decides.
  for (const Saved& s : {Saved{{100, 100, 800, 500}, window::Point{100, 100}}, Saved{{1245, 100, 800, 500}, std::nullopt},
                         Saved{{1200, 700, 800, 500}, window::Point{1200, 700}}}) {
    window::MainWindowInputs in;
    in.version = "0.5.2";
    in.saved = s.geometry;
    const window::WindowOptions o = window::main_window_options(in);  // no on_monitor: the display is asked
    EXPECT_EQ(o.position, s.position) << s.geometry.x;
    // The size goes with the position: when the place is dropped, the saved 800 x 500 is dropped
    // as well and the default size is used.
    EXPECT_EQ(o.inner_size, (s.position ? window::Size{800, 500} : window::kDefaultInnerSize));
  }
}

TEST_F(WindowHelpers, ClipboardGuardKeepsTheTestModeOffTheClipboard) {
  struct Case {
    bool test_mode;
    const char* text;
    const char* on_clipboard;  // afterwards
    bool logged;
  };
  // The order matters: the second case expects the text that the first one left on the clipboard.
  const Case cases[] = {
      {false, "https://example.test/file.zip", "https://example.test/file.zip", false},
      {true, "https://example.test/secret.zip", "https://example.test/file.zip", true},  // left as it was
      {false, "second copy", "second copy", false},
  };
  std::vector<std::string> lines;
  // The sink writes into `lines` by reference, so it is removed at the end of the test while the
  // vector still exists.
  const auto sink = logging::add_line_sink([&](std::string_view line) { lines.emplace_back(line); });
  // SDL's clipboard calls need its video part to be running, so the cases run inside an open
  // window.
  in_window([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      lines.clear();
      // Returns true in the test mode as well, so a caller cannot tell from the result that
      // nothing was copied; only the log line says so.
      EXPECT_TRUE(window::copy_to_system_clipboard(c.test_mode, c.text));
      char* now = SDL_GetClipboardText();
      EXPECT_STREQ(now, c.on_clipboard);
      // SDL hands over an allocated string, which the caller must release with SDL_free.
      SDL_free(now);
      const bool logged = !lines.empty() && lines.back().find(c.text) != std::string::npos &&
                          lines.back().find("not copied") != std::string::npos;
      EXPECT_EQ(logged, c.logged) << (lines.empty() ? "" : lines.back());
      EXPECT_EQ(window::clipboard_guard(c.test_mode, c.text).has_value(), !c.test_mode);
    }
  });
  logging::remove_sink(sink);
}

TEST_F(WindowHelpers, PasteKeysAreKeysOnly) {
  struct Case {
    const char* name;
    SDL_Keycode key;
    Uint16 mods;
    widgets::Key want;
  };
  const Case cases[] = {
      {"Ctrl+V", SDLK_v, KMOD_LCTRL, widgets::Key::v},
      {"Shift+Insert", SDLK_INSERT, KMOD_LSHIFT, widgets::Key::insert},
  };
  in_window([&] {
    // Puts text on the clipboard first, so that the empty pasted_text below shows that the key
    // press did not fetch it.
    ASSERT_EQ(SDL_SetClipboardText("https://example.test/a.iso"), 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      widgets::FrameInput in;
      // Zeroed, so the fields that are not set here do not hold leftover values.
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.keysym.sym = c.key;
      e.key.keysym.mod = c.mods;
      window::internal::add_event(in, e);
      // The clipboard is read off the UI thread by the editor that takes the press.
      EXPECT_EQ(widgets::pasted_text(in), std::nullopt);
      ASSERT_EQ(in.presses.size(), 1u);
      EXPECT_EQ(in.presses[0].key, c.want);
    }
    // A held button is still down in the next frame; its release ends it.
    widgets::FrameInput in;
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 12;
    down.button.y = 34;
    window::internal::add_event(in, down);
    // Starting a new frame clears the mark for a fresh press but keeps the button's held state.
    in.next_frame();
    EXPECT_TRUE(in.pointer_down);
    EXPECT_FALSE(in.pointer_pressed);
    SDL_Event up{};
    up.type = SDL_MOUSEBUTTONUP;
    up.button.button = SDL_BUTTON_LEFT;
    window::internal::add_event(in, up);
    EXPECT_FALSE(in.pointer_down);
    // The press belonged to the frame before, so it is the release that makes this true.
    EXPECT_TRUE(widgets::pointer_pressed_or_released(in));
  });
}

}  // namespace
