#pragma once
// The main window of a test whose script drives it from a thread of its own (on the suite's private
// X server): each frame the host draws its body in a toolkit window filling the window, runs what
// the script asked of the UI thread and, at the third frame, starts the script; the window closes
// once the script returned, or when it ran past the host's limit (timed_out). A host whose script
// reaches members of its own calls finish() in its destructor, so that a script still waiting for
// the UI thread when the window closed is served while those members are there.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "testing/scripted_run.h"
#include "testing/ui_tasks.h"
#include "testing/window_test.h"
#include "ui/renderer/start_loop.h"
#include "ui/tests/main_window_test.h"
#include "ui/theme/theme_selection.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace zdtest {

class ScriptHost : public window::AppFrame {
 public:
  // `name` names the body's toolkit window; `limit` is far above what any script needs (a few of
  // the driver's waits), so that a stuck one fails.
  explicit ScriptHost(std::string name, std::chrono::milliseconds limit = std::chrono::minutes(2))
      : name_(std::move(name)), limit_(limit) {}
  ~ScriptHost() override { finish(); }

  void logic_step() override {}
  void ui_update() override {
    window::repaint_after(std::chrono::milliseconds(20));
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(size);
    ImGui::Begin(name_.c_str(), nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus);
    draw(size);
    ImGui::End();
    after_body();
    ++frames;
    tasks_.run_pending();
    if (frames == 3) thread_ = std::thread([this] {
      run_script();
      done_ = true;
    });
    if (done_ && close_when_done) window::request_close();
    if (std::chrono::steady_clock::now() - started_ > limit_) {
      timed_out = true;
      window::request_close();
    }
  }

  // From the script's thread: runs `fn` on the UI thread at its next frame and gives its result.
  template <class F>
  auto on_ui(F&& fn) {
    return tasks_.call(std::forward<F>(fn));
  }
  // Waits until the window drew `n` more frames.
  bool frames_pass(int n) {
    const int from = frames;
    return fixture::wait_until([&] { return frames >= from + n; });
  }
  // The window run has dropped its host (the script still runs).
  [[nodiscard]] bool dropped() const { return gone_; }
  // Where the host tells, as it goes, whether its script ran past the limit.
  void report_time_out_to(bool* flag) { report_ = flag; }

  std::atomic<int> frames{0};
  std::atomic<bool> timed_out{false};
  bool close_when_done = true;  // false: the script's own input closes the window

 protected:
  // Inside the body's toolkit window (`size`: the window's), then after it, each frame.
  virtual void draw(ImVec2 /*size*/) {}
  virtual void after_body() {}
  // The script, on its own thread.
  virtual void run_script() = 0;

  void finish() {
    gone_ = true;
    while (thread_.joinable() && !done_) {
      tasks_.run_pending();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (thread_.joinable()) thread_.join();
    if (report_) *report_ = timed_out;
  }

 private:
  std::string name_;
  std::chrono::milliseconds limit_;
  fixture::UiTasks tasks_;
  std::thread thread_;
  std::atomic<bool> done_{false}, gone_{false};
  bool* report_ = nullptr;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// A host whose script is given the host itself (`Self`, the host's own class).
template <class Self>
class ScriptedHost : public ScriptHost {
 public:
  using Script = std::function<void(Self&)>;
  ScriptedHost(std::string name, Script script) : ScriptHost(std::move(name)), script_(std::move(script)) {}

 private:
  void run_script() override { script_(static_cast<Self&>(*this)); }

  Script script_;
};

// Runs the test's main window (OpenGL, else the SDL renderer; at zoom 1, on the screen) around the
// host `make` makes until it closes: the error when no renderer could open it, and a failure of
// the test when the script ran past the host's limit.
// `shape` changes the window's options first (its title, its size).
using HostMaker = std::function<std::unique_ptr<ScriptHost>()>;
inline std::expected<void, std::string> run_host(const HostMaker& make, const fixture::WindowShape& shape = {}) {
  window::set_zoom_factor(1.0f);
  window::WindowOptions options = test_main_window(false);
  if (shape) shape(options);
  bool timed_out = false;
  const auto ran = renderer::run_with_fallback(
      {{renderer::kOpenGl, renderer::kAnyAdapter}, false, false, renderer::RendererReason::testing_override}, options,
      window::ShellSwitches{},
      [&](const window::CreationContext&, const std::string&,
          renderer::RendererCode) -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
        auto host = make();
        host->report_time_out_to(&timed_out);
        return host;
      });
  EXPECT_FALSE(timed_out) << "the script ran past its deadline";
  return ran;
}

// The same around a Host made of `script`, which `set_up` may change before the window opens, in
// the theme named (the classic one after).
template <class Host>
std::expected<void, std::string> run_scripted(std::string_view theme_name, const typename Host::Script& script,
                                              const std::function<void(Host&)>& set_up = {},
                                              const fixture::WindowShape& shape = {}) {
  theme::select_theme(theme_name);
  const auto ran = run_host(
      [&] {
        auto host = std::make_unique<Host>(script);
        if (set_up) set_up(*host);
        return host;
      },
      shape);
  theme::select_theme("classic");
  return ran;
}

}  // namespace zdtest
