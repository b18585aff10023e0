#pragma once
// The benches' main window: 1100 x 700 points at the screen's corner, drawn by the software
// renderer, running the frame `make` builds until it closes the window.

#include <cstdio>
#include <expected>
#include <memory>
#include <string>

#include "ui/renderer/renderer_choice.h"
#include "ui/renderer/start_loop.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"

namespace bench {

// 0 once the window closed; 1, with the reason on standard error, when none opened.
template <class Make>
int run_bench_window(Make&& make) {
  window::MainWindowInputs in;
  in.version = "bench";
  in.on_monitor = [](window::Point) { return true; };
  window::WindowOptions options = window::main_window_options(in);
  options.position = window::Point{0, 0};
  options.inner_size = window::Size{1100, 700};
  const auto ran = renderer::run_with_fallback(
      {{renderer::kSoftware}, false, false, renderer::RendererReason::testing_override}, options, window::ShellSwitches{},
      [&](const window::CreationContext& context, const std::string&, renderer::RendererCode)
          -> std::expected<std::unique_ptr<window::AppFrame>, std::string> { return make(context); });
  if (!ran) {
    std::fprintf(stderr, "no window: %s\n", ran.error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace bench
