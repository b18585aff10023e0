#pragma once
// The windows whose controls keep a node table, for the test driver and assistive tools: each
// window's body (or the shell) holds a NodeWindow for the window's lifetime and marks its frames.
// The list, the tables, typed text, keys and screenshots may be used from any thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/widgets/node_table.h"
#include "ui/window/window_kind.h"

struct ImGuiContext;
struct SDL_Window;

namespace widgets {

class NodeWindow {
 public:
  NodeWindow(ImGuiContext* ui, SDL_Window* window, window::WindowKind kind = window::WindowKind::dialog);
  ~NodeWindow();
  NodeWindow(const NodeWindow&) = delete;
  NodeWindow& operator=(const NodeWindow&) = delete;

  // UI thread, round the window's UI update (inside its toolkit frame).
  void frame_begin();
  void frame_end();

 private:
  std::uint64_t key_ = 0;
  std::shared_ptr<NodeTable> table_;
};

// The node table of the window whose toolkit context is current; nullptr when it keeps none.
// UI thread, inside a frame.
[[nodiscard]] NodeTable* current_nodes();

struct NodeWindowEntry {
  std::uint64_t key = 0;  // never reused within the process
  std::string title;      // as of its last frame
  std::uint32_t sdl_id = 0;
  unsigned long x11_window = 0;  // 0 when not on X11
  std::uint64_t frames = 0;
  window::WindowKind kind = window::WindowKind::dialog;
  // As of its last frame: the inner rectangle on the screen in pixels, and whether it has the
  // keyboard focus (always, for a table drawn without a window).
  int x = 0, y = 0, width = 0, height = 0;
  bool active = false;
  bool focus_mark = false;  // a control's focus mark was painted in its last frame
};

[[nodiscard]] std::vector<NodeWindowEntry> node_windows();
[[nodiscard]] std::shared_ptr<NodeTable> node_table(std::uint64_t key);

// Input as if typed on the keyboard into the window: the text as one text event; a key by its SDL
// name ("Return", "Tab", "Escape", "A") with modifiers ("Ctrl+A", "Shift+Tab") pressed, held for a
// frame and released (send_key waits for that frame, at most 2 s). False when the window or the key
// is unknown. Not on the UI thread.
bool type_text(std::uint64_t key, const std::string& text);
bool send_key(std::uint64_t key, const std::string& chord);

// The window's contents as a PNG file, read from the X server.
bool save_screenshot(std::uint64_t key, const std::filesystem::path& png);

}  // namespace widgets
