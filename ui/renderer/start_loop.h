#pragma once
// Opening a window on the chosen renderers, one after the other, until one runs.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/renderer/renderer_choice.h"
#include "ui/window/window_shell.h"

namespace renderer {

// The application's creator, given the shell's context, this attempt's reason text and code.
using AppMaker = std::function<std::expected<std::unique_ptr<window::AppFrame>, std::string>(
    const window::CreationContext&, const std::string& reason, RendererCode code)>;

// Tries the choice's candidates in order. Success when a window ran and closed; otherwise the last
// start error's text. Once the application was made, a failure ends the loop at once. UI thread.
[[nodiscard]] std::expected<void, std::string> run_with_fallback(const RendererChoice& choice,
                                                                 const window::WindowOptions& options,
                                                                 const window::ShellSwitches& switches,
                                                                 const AppMaker& make_app);

// Logs what draws the window and tells the crash monitor; the first call fixes is_gpu_drawing.
void report_drawing(const std::string& description, RendererCode code, const std::string& reason);
// Whether the window draws with the SDL renderer (rather than OpenGL); nullopt before it draws.
[[nodiscard]] std::optional<bool> is_gpu_drawing();

// The test switches of the renderer from the environment (honoured only in the off-screen test
// mode, each on when exactly "1").
[[nodiscard]] window::ShellSwitches shell_switches_from_env();

}  // namespace renderer
