#pragma once
// The base of the tests that open the program's main window through the renderer's start loop (a
// private Xvfb): a restart the loop asks for runs /bin/true, the zoom is 1 before and after each
// test, and the window opens off the screen at 40,30 unless asked. A test's frame is a ProbeFrame,
// which draws every frame and, from its third, runs a probe (xdotool, import, a lost device) on a
// thread of its own, or a StepFrame, which runs a step each frame until it says the test is done.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "ui/fonts/font_install.h"
#include "ui/renderer/first_frame_watch.h"
#include "ui/renderer/start_loop.h"
#include "ui/tests/x_window_test.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace zdtest {

// Draws `draw` (given the frame's number, from 1) every frame and, from frame `probe_from`, runs
// `probe` on a thread; closes a frame after the probe ended, so that the events it sent (a lost
// device) are taken first.
class ProbeFrame : public window::AppFrame {
 public:
  using Draw = std::function<void(int frame)>;
  ProbeFrame(Draw draw, std::function<void()> probe, int probe_from = 3)
      : draw_(std::move(draw)), probe_(std::move(probe)), probe_from_(probe_from) {}
  ~ProbeFrame() override {
    if (thread_.joinable()) thread_.join();
  }
  void logic_step() override {}
  void ui_update() override {
    window::repaint_after(std::chrono::milliseconds(20));  // it counts frames, and an idle window sleeps
    ++frames_;
    if (draw_) draw_(frames_);
    if (frames_ == probe_from_) {
      thread_ = std::thread([this] {
        if (probe_) probe_();
        done_ = true;
      });
    }
    if (done_ && frames_after_probe_++ > 0) window::request_close();
  }

 private:
  Draw draw_;
  std::function<void()> probe_;
  int probe_from_;
  int frames_ = 0;
  int frames_after_probe_ = 0;
  std::thread thread_;
  std::atomic<bool> done_{false};
};

// A window whose frames run `step` (frame number from 1) inside a toolkit window filling it; the
// main window's (`main`) ends the run when it returns true, or after four minutes (a stuck one
// fails; the longest, two hundred dialogs one after another, took over a minute under the sanitizer
// on a loaded machine), and keeps the loop busy meanwhile.
class StepFrame : public window::AppFrame {
 public:
  using Step = std::function<bool(int frame)>;
  explicit StepFrame(Step step, bool main = false)
      : step_(std::move(step)), main_(main), deadline_(std::chrono::steady_clock::now() + std::chrono::minutes(4)) {}
  void logic_step() override {}
  void ui_update() override {
    window::repaint_after(std::chrono::milliseconds(10));  // the steps count frames
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("body", nullptr, ImGuiWindowFlags_NoDecoration);
    const bool done = step_(++frames_);
    ImGui::End();
    if (!main_) return;
    if (done || std::chrono::steady_clock::now() > deadline_) {
      window::request_close();
    } else {
      window::wake_ui();
    }
  }

 private:
  Step step_;
  bool main_;
  std::chrono::steady_clock::time_point deadline_;
  int frames_ = 0;
};

// The main window's options ("Zaro Download 0.5.2"), off the screen at 40,30 when `offscreen`.
inline window::WindowOptions test_main_window(bool offscreen = true) {
  window::MainWindowInputs in;
  in.version = "0.5.2";
  in.offscreen = offscreen;
  in.offscreen_at = "40,30";
  return window::main_window_options(in);
}

// A dialog window's options, beside the main window and without the keyboard focus.
inline window::WindowOptions dialog_options(std::string title, int width = 360, int height = 160) {
  window::WindowOptions o;
  o.app_id = "zarodownload";
  o.title = std::move(title);
  o.inner_size = {width, height};
  o.min_inner_size = {100, 100};
  o.takes_focus = false;
  return o;
}

// Runs the main window with the first renderer of `choice` that starts, its frame made by `make`,
// until the frame closes it.
using FrameMaker = std::function<std::unique_ptr<window::AppFrame>()>;
inline std::expected<void, std::string> run_main_window(const renderer::RendererChoice& choice, const FrameMaker& make,
                                                        const window::WindowOptions& options = test_main_window()) {
  return renderer::run_with_fallback(choice, options, renderer::shell_switches_from_env(),
                                     [&](const window::CreationContext&, const std::string&, renderer::RendererCode)
                                         -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
                                       return make();
                                     });
}

template <class Base = ::testing::Test>
class MainWindowTest : public XWindowTest<Base> {
 protected:
  using XWindowTest<Base>::XWindowTest;

  void SetUp() override {
    XWindowTest<Base>::SetUp();
    if (this->IsSkipped()) return;
    renderer::set_restart_target({"/bin/true", {}});
    window::set_zoom_factor(1.0f);
  }
  void TearDown() override {
    if (shooter_.joinable()) shooter_.join();
    window::set_zoom_factor(1.0f);
    XWindowTest<Base>::TearDown();
  }

  static window::WindowOptions main_options(bool offscreen = true) { return test_main_window(offscreen); }

  static std::expected<void, std::string> run_main(const renderer::RendererChoice& choice, const FrameMaker& make,
                                                   const window::WindowOptions& options = main_options()) {
    return run_main_window(choice, make, options);
  }
  static std::expected<void, std::string> run_main(renderer::RendererCode code, const FrameMaker& make) {
    return run_main_window({{code}, false, false, renderer::RendererReason::testing_override}, make);
  }

  // Takes the picture of the window titled `title` on a thread of its own while the windows go on
  // drawing; shot_taken() is true once it is kept as `file` (and the next may start).
  void start_shot(std::string title, std::filesystem::path file) {
    shooter_ = std::thread([this, title = std::move(title), file = std::move(file)] {
      this->import_window(title, file);
      shot_ = true;
    });
  }
  bool shot_taken() {
    if (!shot_) return false;
    shooter_.join();
    shot_ = false;
    return true;
  }

  // In a step that shows a window for each case in turn: once that window's shot is kept, closes it,
  // forgets it and moves on to the next case.
  void next_case_once_shot(std::uint64_t& window, std::size_t& at) {
    if (!shot_taken()) return;
    window::close_window(window);
    window = 0;
    ++at;
  }

  // How a picture's file names the renderer: "opengl", "sdl-renderer".
  static std::string renderer_file_name(renderer::RendererCode code) {
    return code == renderer::kOpenGl ? "opengl" : "sdl-renderer";
  }

  // Runs the main window as a StepFrame of `step`, its fonts the set of `language`, until the step
  // returned true.
  static void run_steps(renderer::RendererCode code, StepFrame::Step step, std::string_view language = "en") {
    const auto ran = run_main(code, [&] {
      fonts::install_fonts(language, false, 13, 14);
      return std::make_unique<StepFrame>(step, true);
    });
    ASSERT_TRUE(ran) << ran.error();
  }

  // A file of that name in the artefacts folder (made when missing), none there yet.
  static std::filesystem::path fresh_artefact(const std::string& name) {
    const auto file = std::filesystem::path(ZD_UI_ARTEFACTS) / name;
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(file);
    return file;
  }

 private:
  std::thread shooter_;
  std::atomic<bool> shot_{false};
};

}  // namespace zdtest
