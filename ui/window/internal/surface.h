#pragma once
// One SDL window of the program with its toolkit context and renderer: opened, fed its events,
// drawn a frame at a time, closed. The window loop of window_shell.cpp owns every one.

#include <SDL2/SDL.h>
#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/renderer/adapter_choice.h"
#include "ui/renderer/renderer_choice.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/internal/button_pacing.h"
#include "ui/window/internal/destroyed_windows.h"
#include "ui/window/internal/last_drawn_frame.h"
#include "ui/window/window_kind.h"
#include "ui/window/window_shell.h"

namespace window::internal {

// The OpenGL calls a window makes itself, looked up through SDL.
using ClearColor = void (*)(float, float, float, float);
using Clear = void (*)(unsigned);
using Viewport = void (*)(int, int, int, int);

// "what: SDL's last error".
[[nodiscard]] std::string sdl_error(std::string_view what);

// One SDL window with its toolkit context and renderer.
class Surface {
 public:
  // The main window is the one whose buffer swap waits for the display; the loop draws every window
  // in turn, so a dialog that waited too would halve the frame rate again for each one open.
  explicit Surface(bool main) : main_(main) {}
  ~Surface() { close(); }

  std::expected<void, StartError> open(const WindowOptions& o, renderer::RendererCode code, const ShellSwitches& sw,
                                       SDL_Window* parent = nullptr);

  void close();

  // Makes the window's OpenGL context current on it, before anything of its frame reaches OpenGL
  // (the body's before_frame uploads images); the other renderers have nothing to bind. False when
  // the driver could not bind it, as for a window another program destroyed just before: the
  // driver reads the window's size as it binds, and for a window that is gone sizes its buffers
  // by whatever that size's memory held. Nothing may be drawn then, and no context is left
  // current: when a bind fails SDL still takes the pair bound before as current, and skips a bind
  // of the pair it takes as current, so the main window's next frame was drawn into this
  // context's buffers and its buffer swap crashed in the software rasteriser, writing past them.
  [[nodiscard]] bool make_current();

  // After make_current.
  void begin_frame();

  // True when the frame put something new on the screen; `show` false ends the toolkit's frame
  // without putting it on the screen.
  bool end_frame(bool show = true);

  // Whether this frame can take the event; a button press that cannot waits for a later one. So
  // does a key that already went down or up in this frame: the toolkit reads its keys (Tab) as held
  // or not when the frame begins, and lost a press let go before a slow frame began, or pressed
  // again in the frame its release came in. A key pressed in the frame of a button's press or
  // release waits as well: the toolkit lets go of what a press on the window made active only as
  // the next frame begins, after it read the keys, so a Tab pressed as the button came up was
  // dropped.
  [[nodiscard]] bool takes_now(const SDL_Event& e) const;

  // A press of a button this window still holds: the release of the last press never came (it
  // went to another window, or was lost), and the button is let go before the press is taken.
  void press_coming(const SDL_Event& e);
  // A button's release went to another window (one that opened under the pointer, a popup) or was
  // held back by a modal dialog: the button is up here too.
  void released_elsewhere(int button);

  void process_event(const SDL_Event& e);
  // Another program's grab took the keyboard (a window manager's Alt+Tab): the keys held here were
  // let go as it left, as when the window loses the focus.
  void keyboard_taken() { input_.focus_lost = true; }

  // After a frame: its input is spent.
  void frame_done();

  // The device was reset: textures are gone.
  void device_reset();

  void* create_texture(int width, int height, const unsigned char* rgba);

  void update_texture(void* texture, int x, int y, int width, int height, const unsigned char* rgba);

  void destroy_texture(void* texture);

  [[nodiscard]] SDL_Window* window() const { return window_; }
  [[nodiscard]] ImGuiContext* ui() const { return ui_; }
  [[nodiscard]] const std::string& description() const { return description_; }
  [[nodiscard]] Uint32 id() const { return window_ ? SDL_GetWindowID(window_) : 0; }
  // The X window behind it; 0 when it is none.
  [[nodiscard]] unsigned long x_id() const { return internal::x_window_id(window_); }
  // Destroyed by another client: closed without a word to the X server about it.
  void mark_gone() { gone_ = true; }

 private:
  std::expected<void, StartError> open_gl();

  std::expected<void, StartError> open_sdl_renderer(renderer::RendererCode code, renderer::AdapterTestSwitches sw);

  // The toolkit's back end reads the clipboard through SDL, which blocks the frame; the toolkit
  // gets the latest text the clipboard reader brought instead. Copying stays SDL's.
  static void read_clipboard_off_thread();

  void make_context();

  SDL_Window* window_ = nullptr;
  // The SDL id of the window the focus was taken from when this window kept it on showing.
  std::optional<std::uint32_t> focus_taken_from_;
  SDL_GLContext gl_context_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  ImGuiContext* ui_ = nullptr;
  std::unique_ptr<widgets::NodeWindow> nodes_;  // what the controls drew, for the test driver
  bool main_ = false;
  bool gone_ = false;
  bool focus_held_ = false;  // shown without the focus, and not yet let take it
  std::optional<std::chrono::steady_clock::time_point> focus_free_at_;
  static constexpr std::chrono::milliseconds kFocusHeldFor{1000};
  void release_focus_hold();
  void lost_release();
  bool pointer_away_ = false;  // a button was let go without its release: no pointer for a frame

 public:
  // The dialog that takes the keyboard when this one closes with it.
  void set_focus_heir(SDL_Window* heir) { heir_ = heir; }
  // When the window last took the keyboard (0: never), in the order of the program's windows.
  [[nodiscard]] std::uint64_t focused_at() const { return focused_at_; }
  // The order, as above, of the person's last press or key in the window (0: none): a window
  // that took the keyboard at or before it was left by the person for this one.
  [[nodiscard]] std::uint64_t used_at() const { return used_at_; }
  // The left press the last frame took, once: the control it made active (the toolkit's id, 0
  // for none), SDL's time of the press and its count of clicks.
  struct TakenPress {
    std::uint32_t control = 0, time = 0;
    int clicks = 1;
  };
  [[nodiscard]] std::optional<TakenPress> take_press() { return std::exchange(frame_press_, std::nullopt); }
  // The last frame took a press or release of the left button.
  [[nodiscard]] bool clicked_in_last_frame() const { return clicked_in_last_frame_; }

 private:
  SDL_Window* heir_ = nullptr;
  std::uint64_t focused_at_ = 0, used_at_ = 0;
  std::optional<TakenPress> press_, frame_press_;  // taken by this frame's events; by the last frame
  bool clicked_ = false, clicked_in_last_frame_ = false;  // a left press or release: this frame's, the last
  bool button_changed_ = false;  // this frame took a press or release of any pointer button
  WindowKind kind_ = WindowKind::main;
  bool gl_ = false;
  std::string description_;
  // The pointer's position as this window's events so far place it.
  struct Pointer {
    bool seen = false;
    float x = 0, y = 0;
  };
  void follow_pointer(const SDL_Event& e);
  Pointer pointer_;
  widgets::FrameInput input_;
  internal::ButtonPacing buttons_;
  std::vector<SDL_Scancode> keys_changed_;  // the keys that went down or up in this frame
  widgets::UiState state_;
  std::uint64_t pass_ = 0;
  // The window's texture of the shared atlas and the atlas build it was made from.
  ImTextureID font_texture_ = nullptr;
  std::uint64_t font_generation_ = 0;
  internal::LastDrawnFrame drawn_;
  ClearColor clear_colour_ = nullptr;
  Clear clear_ = nullptr;
  Viewport viewport_ = nullptr;
};

}  // namespace window::internal
