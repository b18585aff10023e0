#pragma once
// The test's own main window driven by a script: the window runs on this thread (OpenGL, any
// adapter) while the script runs on a thread of its own from the start; when the script returns,
// `done` turns true and the window is woken, for its frame to close. For the toolkit's tests, which
// draw their own frames; a window test over the program's windows uses testing/window_test.h.
//   const auto ran = fixture::run_beside_script(
//       [](window::WindowOptions& o) { o.title = kTitle; o.inner_size = {600, 300}; },
//       [&](const std::atomic<bool>& done) { return std::make_unique<MyFrame>(done); },
//       [&] { ...drive it... });
//   ASSERT_TRUE(ran) << ran.error();
#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ui/renderer/start_loop.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"

namespace fixture {

// Changes the main window's options ("Zaro Download 0.5.2" where the program's opens) before it opens.
using WindowShape = std::function<void(window::WindowOptions&)>;
// Makes the window's frame, which closes the window once `done` holds.
using ScriptedFrameMaker = std::function<std::unique_ptr<window::AppFrame>(const std::atomic<bool>& done)>;

// The error text when no renderer could open the window; the script has returned either way.
[[nodiscard]] inline std::expected<void, std::string> run_beside_script(const WindowShape& shape,
                                                                        const ScriptedFrameMaker& make,
                                                                        const std::function<void()>& script) {
  std::atomic<bool> done = false;
  std::thread driver([&] {
    script();
    done = true;
    window::wake_ui();
  });
  window::MainWindowInputs in;
  in.version = "0.5.2";
  window::WindowOptions options = window::main_window_options(in);
  if (shape) shape(options);
  auto ran = renderer::run_with_fallback(
      {{renderer::kOpenGl, renderer::kAnyAdapter}, false, false, renderer::RendererReason::testing_override}, options,
      window::ShellSwitches{},
      [&](const window::CreationContext&, const std::string&,
          renderer::RendererCode) -> std::expected<std::unique_ptr<window::AppFrame>, std::string> { return make(done); });
  driver.join();
  return ran;
}

}  // namespace fixture
