#pragma once
// What an action asks of the window it was given in: the App holds no window, so the main window
// hands run_action one of these. Without a window (the headless service, tests) `NoWindow` takes
// the requests and does nothing. UI thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace app {

class ActionWindow {
 public:
  virtual ~ActionWindow() = default;
  // The main window becomes invisible, or closes (the App has stopped its workers before).
  virtual void hide_main() = 0;
  virtual void close_main() = 0;
  // The window with this id stops being minimised and, outside the off-screen test mode, takes
  // the focus ("scheduler", "options", "grabber", "find").
  virtual void raise_window(std::string_view id) = 0;
  // The interface size of every window, moved onto the nearest of 100, 125, 150, 175 and 200 %.
  virtual void set_zoom_level(std::uint16_t percent) = 0;
  // The current theme's visuals and style applied to every window, and a new frame.
  virtual void apply_theme() = 0;
  // The named theme made current, then applied as apply_theme does.
  virtual void select_theme(std::string_view name) = 0;
  // Forgets what earlier starts recorded against a renderer the user chose again: for the SDL
  // renderer its failure and starting marks, for OpenGL its slowness mark.
  virtual void forget_renderer_marks(settings::Api renderer) = 0;
  virtual void copy_text(std::string_view text) = 0;
  // The system clipboard's text; none when it holds none (or in the off-screen test mode).
  [[nodiscard]] virtual std::optional<std::string> clipboard_text() = 0;
};

class NoWindow final : public ActionWindow {
 public:
  void hide_main() override {}
  void close_main() override {}
  void raise_window(std::string_view) override {}
  void set_zoom_level(std::uint16_t) override {}
  void apply_theme() override {}
  void select_theme(std::string_view) override {}
  void forget_renderer_marks(settings::Api) override {}
  void copy_text(std::string_view) override {}
  [[nodiscard]] std::optional<std::string> clipboard_text() override { return std::nullopt; }
};

}  // namespace app
