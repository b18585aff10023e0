/*
 * Carries out the window commands by passing them on to the shell, the theme and the clipboard.
 * The two pointers it holds are borrowed, and each is checked for null before use. In the
 * off-screen test mode no window is given the focus and the system clipboard is not read.
 */
#include "windows/main/main_action_window.h"

#include <SDL.h>
#include <imgui.h>

#include <chrono>

#include "ui/dialog/dialog_runner.h"
#include "ui/renderer/markers.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/theme_selection.h"
#include "ui/theme/theme_start_guard.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"
#include "windows/main/copy_text.h"
#include "windows/main/main_start.h"

namespace mainwin {

void MainActionWindow::hide_main() {
  window::command_window(window::kMainWindowId, window::WindowCommand::hide);
}

void MainActionWindow::close_main() { window::request_close(); }

void MainActionWindow::raise_window(std::string_view id) {
  const std::uint64_t target = dialog::dialog_window(id);
  if (target == 0) return;
  // Restoring is asked for before the focus, so that a minimised window is brought back first.
  window::command_window(target, window::WindowCommand::restore);
  if (!offscreen_test_mode()) window::command_window(target, window::WindowCommand::focus);
}

void MainActionWindow::set_zoom_level(std::uint16_t percent) { window::set_zoom_level(percent); }

void MainActionWindow::apply_theme() {
  // Each window has a toolkit context with a style of its own, so a new theme has to be written
  // into every one.
  window::for_each_open_window([](ImGuiContext* context, SDL_Window*) {
    theme::apply_visuals(context);
    theme::sync_ctx_style(context);
  });
  if (ui_ != nullptr) theme::sync_ctx_style(ui_);
  window::repaint_after(std::chrono::milliseconds(0));
}

void MainActionWindow::select_theme(std::string_view name) {
  theme::forget_failed_theme();
  (void)theme::select_theme(name);
  // Runs whatever the selection returned, so the windows match the theme now current.
  apply_theme();
}

void MainActionWindow::forget_renderer_marks(settings::Api renderer) {
  if (renderer == settings::Api::direct3d) renderer::clear_direct3d_failure();
  if (renderer == settings::Api::opengl) renderer::clear_opengl_slow();
}

void MainActionWindow::copy_text(std::string_view text) { copy_to_clipboard(text); }

std::optional<std::string> MainActionWindow::clipboard_text() {
  if (offscreen_test_mode()) return std::nullopt;
  // The watch is told of the result even when there was no text.
  auto text = system_clipboard_text();
  // The command offers the text itself: the watch must not offer it a second time.
  if (watch_ != nullptr) watch_->note(text);
  return text;
}

// One request to the clipboard's owner: the toolkit's "has text" would ask for the text as well.
std::optional<std::string> system_clipboard_text() {
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return std::nullopt;
  // Copied before the release, because the buffer belongs to SDL and must go back through
  // `SDL_free`.
  std::string copy(text);
  SDL_free(text);
  // SDL also answers a failed read with an empty string, so both cases count as no text.
  if (copy.empty()) return std::nullopt;
  return copy;
}

}  // namespace mainwin
