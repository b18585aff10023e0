#pragma once
// The window shell: one SDL window with its own toolkit context, drawn with OpenGL or the SDL
// renderer, and its event loop. The application it runs is an AppFrame made by a creator once the
// window and its renderer exist. No toolkit or SDL headers here: those types stay opaque.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "ui/renderer/adapter_choice.h"
#include "ui/renderer/renderer_choice.h"
#include "ui/window/window_options.h"

struct ImGuiContext;
struct SDL_Window;

namespace window {

// What the window runs. logic_step and ui_update come on the UI thread, every frame, in this order,
// inside a toolkit frame of the window's context.
class AppFrame {
 public:
  virtual ~AppFrame() = default;
  // Before each frame of its window, outside the toolkit frame, with the window's context current:
  // the place to install fonts or restyle, which a frame must not do. The first call comes before
  // the window's first frame.
  virtual void before_frame() {}
  // The window manager's close or Alt+F4 on this window: true lets the window close, false keeps
  // it open (the owner may ask the user first and close it later). Not asked when the program is
  // told to end (SIGTERM) or when the owner closes the window itself.
  virtual bool close_requested() { return true; }
  // Another client of the display destroyed this window (xkill, a session manager, `xdotool
  // windowclose`): a close that cannot be refused. The window is not drawn again; the body is
  // dropped after this call (for the main window: the run ends and the application is dropped).
  virtual void window_gone() {}
  virtual void logic_step() = 0;
  virtual void ui_update() = 0;
  // The main window's tick asked with tick_after, when nothing else woke the window: outside any
  // toolkit frame, with the window's context current. True asks for a frame now (what the window
  // shows changed); false lets the window sleep on.
  virtual bool tick() { return true; }
};

// What a creator gets from the shell.
struct CreationContext {
  ImGuiContext* ui = nullptr;
  SDL_Window* window = nullptr;
  renderer::RendererCode code = renderer::kOpenGl;
  std::string description;  // the renderer and its driver, for the log and crash notes
};

using AppCreator = std::function<std::expected<std::unique_ptr<AppFrame>, std::string>(const CreationContext&)>;

struct StartError {
  bool no_adapter = false;  // no acceptable adapter, or the window's surface could not be made
  std::string text;
};

struct ShellSwitches {
  bool test_no_opengl = false;  // the OpenGL attempt asks for a framebuffer no driver offers
  renderer::AdapterTestSwitches adapters;
};

// Opens the window with the renderer of `code`, calls `creator` once it stands and runs the event
// loop until the window closes; the application is dropped before the window. An error before the
// creator ran means this renderer did not start; the creator's own error is passed on as other.
// UI thread (the thread that runs every window).
[[nodiscard]] std::expected<void, StartError> run_window(const WindowOptions& options, renderer::RendererCode code,
                                                         const ShellSwitches& switches, const AppCreator& creator);

// Dialog windows: each an SDL window of its own with its own toolkit context (given the current
// theme, and drawing from the program's one font atlas), drawn with the main window's renderer
// after the main window in every frame. The window opens after the current
// frame; its body's logic step and UI update run inside its own context. Closing it (by the user
// or by close_window) drops the body. UI thread; 0 when the window can't be opened.
std::uint64_t open_window(const WindowOptions& options, std::unique_ptr<AppFrame> body);
void close_window(std::uint64_t id);
[[nodiscard]] bool window_open(std::uint64_t id);

// Window commands on an open window, by id (kMainWindowId for the main window); nothing for an id
// that is not open. A window opened in this frame takes its title, rectangle and shown state when
// it opens. UI thread.
// show_inactive shows a dialog window over its parent without taking the keyboard focus.
enum class WindowCommand : std::uint8_t { show, hide, minimise, maximise, restore, raise, focus, show_inactive };
void command_window(std::uint64_t id, WindowCommand command);
void set_window_title(std::uint64_t id, const std::string& title);
// Stacks an open window just above the highest of `others` (open windows of the program), without
// the keyboard: a window the program opened by itself that must not stay hidden behind them. True
// once it stands above them; false while it is not made, not listed by the window manager yet, or
// was just asked to move: ask again in a later frame.
[[nodiscard]] bool stack_above(std::uint64_t id, std::span<const std::uint64_t> others);
// The outer rectangle: the window manager's frame included, in screen pixels.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};
[[nodiscard]] std::optional<Rect> outer_rect(std::uint64_t id);
void set_outer_rect(std::uint64_t id, const Rect& rect);

// Runs `fn` on every open window, the main window first, each with its toolkit context current
// (a theme or font change reaches every window this way); the caller's context is current again
// afterwards. UI thread.
void for_each_open_window(const std::function<void(ImGuiContext*, SDL_Window*)>& fn);

// Asks for a frame of every window after `delay` (an animation, a caret, a timer shown). Between
// events the loop sleeps until the earliest frame asked for; with none asked it sleeps until an
// event. A request for the same delay as one still waiting takes its place (a control asks again in
// each frame it draws). A window whose frame shows what it already shows is not drawn again. UI
// thread.
void repaint_after(std::chrono::milliseconds delay);

// Asks for a call of the main window body's tick after `delay`: work that must run on time (the App's
// step every few seconds) without drawing an unchanged window. UI thread.
void tick_after(std::chrono::milliseconds delay);

// Asks the running window for a frame soon. Any thread; nothing before the window exists.
void wake_ui();
// Asks the running window to close after this frame. UI thread.
void request_close();
// The main window's body took a request from outside the window (another program's hand-off or
// command) in this step: a window opened before the next frame ends was asked for by it, so a
// click read in the same frame did not open it, and the keyboard does not follow that click's
// run (see OpenerClicks). UI thread.
void note_outside_work();
// Test hook: the SDL renderer's device is reported lost as if the program had destroyed it.
void simulate_device_loss();

// The SDL window of an open window by id (kMainWindowId for the main window); nullptr for none.
[[nodiscard]] SDL_Window* window_by_id(std::uint64_t id);
// The open window whose toolkit context this is; nullptr for none. UI thread.
[[nodiscard]] SDL_Window* window_of(ImGuiContext* context);
// Whether the window being drawn (the current toolkit context's) has the keyboard focus; true for
// a context drawn without a window. Only that window shows a text caret. UI thread, inside a frame.
[[nodiscard]] bool drawn_window_has_keyboard();

// Textures for pictures the window paints (text lines, icons), from straight-alpha RGBA rows. They
// belong to the window being drawn: UI thread, inside its frame. nullptr when none can be made.
[[nodiscard]] void* create_texture(int width, int height, const unsigned char* rgba);
void destroy_texture(void* texture);
// Replaces the width x height block at (x, y) of a texture made by create_texture.
void update_texture(void* texture, int x, int y, int width, int height, const unsigned char* rgba);

}  // namespace window
