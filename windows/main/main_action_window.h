#pragma once
// The main window as the window commands act in: hiding and closing it, raising a dialog, the
// zoom, the theme and the clipboard. UI thread, inside a frame.
#include "app/actions/action_window.h"
#include "app/clipboard/clipboard_watch.h"

struct ImGuiContext;

namespace mainwin {

// The system clipboard's text through the toolkit; none when it holds none. UI thread.
[[nodiscard]] std::optional<std::string> system_clipboard_text();

class MainActionWindow final : public app::ActionWindow {
 public:
  // `watch`: the window's clipboard watch, told of every text a command reads (may be null).
  MainActionWindow(ImGuiContext* ui, app::ClipboardWatch* watch) : ui_(ui), watch_(watch) {}
  void hide_main() override;
  void close_main() override;
  void raise_window(std::string_view id) override;
  void set_zoom_level(std::uint16_t percent) override;
  void apply_theme() override;
  void select_theme(std::string_view name) override;
  void forget_renderer_marks(settings::Api renderer) override;
  void copy_text(std::string_view text) override;
  [[nodiscard]] std::optional<std::string> clipboard_text() override;

 private:
  ImGuiContext* ui_ = nullptr;
  app::ClipboardWatch* watch_ = nullptr;
};

}  // namespace mainwin
