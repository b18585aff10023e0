#pragma once
// A small main window over an App for window tests under a private X server: each frame it runs
// the given part of the dialog pass on the App, and a script on a thread of its own drives the
// windows through the test driver, reaching the App on the UI thread through on_ui. The window
// closes when the script has returned. Header only: the test binary links the window libraries.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/ui_tasks.h"
#include "app/app.h"
#include "texts/ui_language.h"
#include "ui/renderer/start_loop.h"
#include "ui/text/ui_translation.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"

namespace fixture {

// Polls `done` until it holds or `limit` has passed.
template <class F>
bool wait_until(F done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class AppHost : public window::AppFrame {
 public:
  using Pass = std::function<void(app::App&)>;
  using Script = std::function<void(AppHost&)>;
  AppHost(Pass pass, Script script) : pass_(std::move(pass)), script_(std::move(script)) {}
  ~AppHost() override {
    if (thread_.joinable()) thread_.join();
  }
  void logic_step() override {}
  void ui_update() override {
    window::repaint_after(std::chrono::milliseconds(20));
    tasks_.run_pending();
    text::set_ui_language(&i18n::catalogue(), i18n::current_language());
    pass_(app);
    if (++frames_ == 3) thread_ = std::thread([this] {
      script_(*this);
      done_ = true;
      window::wake_ui();
    });
    if (done_) window::request_close();
  }
  // Runs `fn` on the UI thread in the next frame and gives its result.
  template <class F>
  auto on_ui(F fn) -> decltype(fn()) {
    return tasks_.call(fn);
  }
  std::string tr(std::string_view english) {
    return on_ui([english] { return std::string(i18n::tr(english)); });
  }

  app::App app;  // UI thread only

 private:
  Pass pass_;
  Script script_;
  std::mutex mutex_;
  fixture::UiTasks tasks_;
  std::thread thread_;
  int frames_ = 0;
  std::atomic<bool> done_{false};
};

// Opens the host window (OpenGL) and runs it until the script has returned.
inline void run_app_host(const AppHost::Pass& pass, const AppHost::Script& script) {
  window::MainWindowInputs in;
  in.version = "0.5.2";
  window::WindowOptions options = window::main_window_options(in);
  options.position = window::Point{100, 80};
  const auto ran = renderer::run_with_fallback(
      {{renderer::kOpenGl, renderer::kAnyAdapter}, false, false, renderer::RendererReason::testing_override}, options,
      window::ShellSwitches{},
      [&](const window::CreationContext&, const std::string&, renderer::RendererCode)
          -> std::expected<std::unique_ptr<window::AppFrame>, std::string> {
        return std::make_unique<AppHost>(pass, script);
      });
  ASSERT_TRUE(ran) << ran.error();
}

}  // namespace fixture
