#include "ui/window/window_shell.h"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/debug_quoted.h"
#include "core/log.h"
#include "i18n/placeholders.h"
#include "ui/access/access_bridge.h"
#include "ui/fonts/font_install.h"
#include "ui/renderer/first_frame_watch.h"
#include "ui/paint/image_loader.h"
#include "ui/renderer/frame_clock.h"
#include "ui/text/glyph_atlas.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/toolkit_styles.h"
#include "ui/widgets/driver_socket.h"
#include "ui/widgets/focus.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/caption_bar.h"
#include "ui/window/clipboard_reader.h"
#include "ui/window/frame_regions.h"
#include "ui/window/internal/app_icon.h"
#include "ui/window/internal/button_pacing.h"
#include "ui/window/internal/keep_drivers_mapped.h"
#include "ui/window/internal/loop_state.h"
#include "ui/window/internal/surface.h"
#include "ui/window/internal/last_drawn_frame.h"
#include "ui/window/internal/minimise_refusal.h"
#include "ui/window/internal/opener_clicks.h"
#include "ui/window/internal/repaint_times.h"
#include "ui/window/internal/sdl_input.h"
#include "ui/window/internal/pointer_capture.h"
#include "ui/window/internal/event_frames.h"
#include "ui/window/internal/idle_frames.h"
#include "ui/window/internal/sdl_renderer_draw.h"
#include "ui/window/internal/show_without_focus.h"
#include "ui/window/internal/destroyed_windows.h"
#include "ui/window/internal/x_error_filter.h"
#include "ui/window/window_kind.h"
#include "ui/window/window_styling.h"
#include "ui/window/zoom.h"

namespace window {
namespace {

using internal::drawing_thread;
using internal::loop_state;
using internal::sdl_error;
using internal::Surface;

// One of the program's windows had the keyboard focus when `iconified` came: one has it now, the
// last focus change the program heard of gave it one (SDL tells of a loss a moment later than it
// happened), or it lost it just before (the window manager hands the focus on as it iconifies a
// window). The loss is timed on the events' own clock, so a loaded program that takes them late
// still pairs them.
bool program_had_focus_just_before(const SDL_Event& iconified) {
  if (SDL_GetKeyboardFocus() != nullptr) return true;
  const auto& loop = loop_state();
  if (loop.focus_last_gained) return true;
  return loop.focus_lost_at && iconified.window.timestamp - *loop.focus_lost_at < 500;
}

}  // namespace

namespace internal {

struct Child {
  std::uint64_t id = 0;
  std::uint64_t parent = 0;
  bool modal = false;
  WindowOptions options;
  std::unique_ptr<Surface> surface;
  std::unique_ptr<AppFrame> body;
  bool closing = false;
  bool minimised_with_main = false;
};

// The dialog windows of the running loop, and those asked for during the current frame.
struct Children {
  std::vector<Child> open;
  std::vector<Child> pending;
  std::uint64_t next_id = 1;
  renderer::RendererCode code = renderer::kOpenGl;
  ShellSwitches switches;
  internal::OpenerClicks opener_clicks;
};

}  // namespace internal

namespace {

using internal::Child;
using internal::Children;

logging::Logger focus_log() { return logging::get("zarodownload::focus"); }

// A window's keyboard focus gained or lost, as the program reads it, at debug level.
void log_focus_change(const SDL_Event& e, std::string_view title) {
  if (e.type != SDL_WINDOWEVENT) return;
  if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focus_log().debug("{} has the keyboard", debug_text::quoted(title));
  if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focus_log().debug("{} lost the keyboard", debug_text::quoted(title));
}

Surface* surface_of(std::uint64_t id) {
  if (id == kMainWindowId) return loop_state().main;
  if (!loop_state().children) return nullptr;
  for (Child& c : loop_state().children->open) {
    if (c.id == id && !c.closing) return c.surface.get();
  }
  return nullptr;
}

// The options of a window asked for in this frame, which opens after it; commands given meanwhile
// change them.
WindowOptions* pending_options(std::uint64_t id) {
  if (!loop_state().children) return nullptr;
  for (Child& c : loop_state().children->pending) {
    if (c.id == id) return &c.options;
  }
  return nullptr;
}

SDL_Window* sdl_window_of(std::uint64_t id) {
  Surface* s = surface_of(id);
  return s ? s->window() : nullptr;
}

// The open modal dialog that holds a window's input, if any (the newest one).
Child* modal_over(Children& children, std::uint64_t id) {
  for (auto it = children.open.rbegin(); it != children.open.rend(); ++it) {
    if (it->modal && !it->closing && it->parent == id) return &*it;
  }
  return nullptr;
}

// Key releases still pass, so that a modifier held when the dialog opened is not held for ever.
bool user_input(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN: case SDL_TEXTINPUT: case SDL_TEXTEDITING: case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: case SDL_MOUSEWHEEL:
    case SDL_DROPFILE: case SDL_DROPTEXT: case SDL_DROPBEGIN: case SDL_DROPCOMPLETE:
      return true;
    default: return false;
  }
}

// The window manager's close, or Alt+F4 where no window manager takes it first.
bool close_asked(const SDL_Event& e) {
  if (e.type == SDL_WINDOWEVENT) return e.window.event == SDL_WINDOWEVENT_CLOSE;
  return e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F4 && (e.key.keysym.mod & KMOD_ALT) != 0 &&
         (e.key.keysym.mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_GUI)) == 0;
}

bool test_no_first_frame() {
  const char* offscreen = std::getenv("VORQ_OFFSCREEN");
  const char* no_frame = std::getenv("VORQ_TEST_NO_FIRST_FRAME");
  return offscreen && std::string_view(offscreen) == "1" && no_frame && std::string_view(no_frame) == "1";
}

// SDL's video part for the life of one window run.
class VideoSession {
 public:
  explicit VideoSession(const std::string& app_id) {
    setenv("SDL_VIDEO_X11_WMCLASS", app_id.c_str(), 1);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_SetHint(SDL_HINT_APP_NAME, app_id.c_str());
    // Closing the last window is a close request like any other, which the App may cancel.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    internal::configure_pointer_capture();
    // Before SDL's video part too: SDL keeps the handler it finds and puts it back when it ends,
    // before it closes its displays, which report the last errors (a wake-up sent to a window
    // that is gone) to that handler.
    internal::install_x_error_filter();
    ok_ = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (ok_ && loop_state().wake_event.load() == 0) loop_state().wake_event = SDL_RegisterEvents(1);
    if (ok_) {
      internal::install_x_error_filter();
      internal::watch_destroyed_windows();
    }
  }
  ~VideoSession() {
    if (!ok_) return;
    internal::stop_watching_destroyed_windows();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  [[nodiscard]] bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// The window an event is for; 0 for events of no window.
Uint32 event_window(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN: case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    case SDL_DROPFILE: case SDL_DROPTEXT: case SDL_DROPBEGIN: case SDL_DROPCOMPLETE: return e.drop.windowID;
    default: return 0;
  }
}

// A window another program destroyed (xkill, a session manager): its body hears of it and the
// window closes without another word to the X server. True, for the caller's note.
bool close_gone(Surface& surface, AppFrame& body, std::string_view what = "a window") {
  logging::get("zarodownload::window").warn("{} was destroyed by another program: closed", what);
  ImGui::SetCurrentContext(surface.ui());
  drawing_thread().surface = &surface;
  body.window_gone();
  drawing_thread().surface = nullptr;
  surface.mark_gone();
  return true;
}
void close_gone(Child& c) {
  (void)close_gone(*c.surface, *c.body);
  c.closing = true;
}

// The window manager iconified a dialog that offers no Minimise, and not with the main window.
bool refuses_minimise(const Child& c, const SDL_Event& e, SDL_Window* main) {
  const bool dialog = c.options.kind == WindowKind::dialog || c.options.kind == WindowKind::modal_dialog;
  return dialog && !c.options.minimise_button && e.type == SDL_WINDOWEVENT &&
         e.window.event == SDL_WINDOWEVENT_MINIMIZED && internal::iconified(c.surface->window()) &&
         !(c.minimised_with_main && internal::iconified(main));
}

// The main window's dialogs that offer no Minimise of their own go to the taskbar with it and come
// back with it: they are dialogs of the window group, which the window manager leaves on the
// screen when the main window alone is iconified.
void follow_main_window(Children& children, const SDL_Event& e, SDL_Window* main) {
  if (e.type != SDL_WINDOWEVENT) return;
  const bool minimised = e.window.event == SDL_WINDOWEVENT_MINIMIZED && internal::iconified(main);
  const bool back = e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN;
  if (!minimised && !back) return;
  for (Child& c : children.open) {
    const bool dialog = c.options.kind == WindowKind::dialog || c.options.kind == WindowKind::modal_dialog;
    if (c.closing || !c.surface || !dialog || c.options.minimise_button || c.parent != kMainWindowId) continue;
    if (minimised) {
      c.minimised_with_main = true;
      SDL_MinimizeWindow(c.surface->window());
    } else if (c.minimised_with_main) {
      c.minimised_with_main = false;
      if (internal::iconified(c.surface->window())) SDL_RestoreWindow(c.surface->window());
    }
  }
}

// The dialog that takes the keyboard when `closing` closes: the open dialog that had it last, even
// when the main window had it since (the program brings it forward for a link handed over), but
// not one the person left for the main window (a click or a key there since): the keyboard then
// goes back to the main window, where the closing one was opened from, and not to the progress
// window open beside it. Null for none, and the window manager's choice stands.
SDL_Window* focus_heir(const Children& children, const Child& closing, const Surface& main) {
  if (closing.options.kind != WindowKind::dialog && closing.options.kind != WindowKind::modal_dialog) return nullptr;
  const Child* heir = nullptr;
  for (const Child& c : children.open) {
    const bool dialog = c.options.kind == WindowKind::dialog || c.options.kind == WindowKind::modal_dialog;
    if (&c == &closing || c.closing || !c.surface || !dialog || c.surface->focused_at() == 0) continue;
    if (c.surface->focused_at() <= main.used_at()) continue;
    if (!heir || c.surface->focused_at() > heir->surface->focused_at()) heir = &c;
  }
  return heir ? heir->surface->window() : nullptr;
}

// The left press a window's last frame took, for the runs of clicks that opened a window.
void note_press(Children& children, std::uint64_t id, Surface& surface) {
  if (const auto p = surface.take_press()) {
    children.opener_clicks.pressed({.window = id, .control = p->control, .time = p->time, .clicks = p->clicks});
    focus_log().debug("press {} of a run of clicks on window {} (control {:x}, at {} ms){}", p->clicks, id, p->control,
                      p->time, children.opener_clicks.opener() == id ? ", in the run that opened a window" : "");
  }
}

// A window opened by a click, pressed again in its run of clicks: it takes the keyboard back once
// it is on the screen, and again whenever the opener gets it until the run is over (a window
// manager on a busy machine handles a press of the run after the window took the keyboard).
void give_back_focus(Children& children) {
  const std::uint32_t now = SDL_GetTicks();
  const auto due = children.opener_clicks.due(now);
  if (!due) return;
  Surface* const s = surface_of(*due);
  if (s && children.opener_clicks.was_given()) {
    const Surface* const opener = surface_of(children.opener_clicks.opener());
    if (opener && internal::holds_input_focus(opener->window())) {
      focus_log().debug("window {} takes the keyboard back from its opener", *due);
      (void)internal::take_focus_when_shown(s->window());
    }
    repaint_after(std::chrono::milliseconds(20));
    return;
  }
  if (s && internal::take_focus_when_shown(s->window())) {
    focus_log().debug("window {} takes the keyboard in its run of clicks", *due);
    children.opener_clicks.given(now);
  } else {
    children.opener_clicks.not_shown_yet(now);
  }
  repaint_after(std::chrono::milliseconds(20));
}

// True when a dialog window put something new on the screen.
bool draw_children(Children& children, const Surface& main) {
  bool changed = false;
  // Close what was closed, open what was asked for, then draw every dialog window.
  for (auto it = children.open.begin(); it != children.open.end();) {
    if (!it->closing) {
      ++it;
      continue;
    }
    it->surface->set_focus_heir(focus_heir(children, *it, main));
    children.opener_clicks.closed(it->id);
    drawing_thread().surface = it->surface.get();
    ImGui::SetCurrentContext(it->surface->ui());
    it->body.reset();
    drawing_thread().surface = nullptr;
    it = children.open.erase(it);
  }
  for (Child& c : children.pending) {
    c.surface = std::make_unique<Surface>(false);
    c.parent = c.options.parent;
    c.modal = c.options.kind == WindowKind::modal_dialog && sdl_window_of(c.parent);
    if (const auto opened = c.surface->open(c.options, children.code, children.switches, sdl_window_of(c.parent));
        !opened) {
      logging::get("zarodownload::window").warn("window {} could not be made: {}", debug_text::quoted(c.options.title),
                                                opened.error().text);
      continue;
    }
    if (c.options.takes_focus && (c.options.kind == WindowKind::dialog || c.options.kind == WindowKind::modal_dialog ||
                                  c.options.kind == WindowKind::tool)) {
      const Surface* const parent = surface_of(c.parent);
      const bool clicked = parent && parent->clicked_in_last_frame() && !loop_state().outside_work;
      children.opener_clicks.opened(c.id, c.parent, clicked, SDL_GetTicks());
      focus_log().debug("window {} opened; by a click: {}; the keyboard follows the run of clicks: {}",
                        debug_text::quoted(c.options.title), clicked, children.opener_clicks.follows(c.id));
    }
    children.open.push_back(std::move(c));
  }
  children.pending.clear();
  loop_state().outside_work = false;
  for (Child& c : children.open) {
    if (c.closing) continue;
    // Destroyed since the events were read, or just before its context was bound to it.
    const bool bound = internal::x_window_exists(c.surface->window()) && c.surface->make_current();
    if (!bound) {
      if (!internal::x_window_exists(c.surface->window())) close_gone(c);
      continue;
    }
    drawing_thread().surface = c.surface.get();
    ImGui::SetCurrentContext(c.surface->ui());
    c.body->before_frame();
    c.surface->begin_frame();
    renderer::frame_clock_pause();
    c.body->logic_step();
    c.body->ui_update();
    renderer::frame_clock_resume();
    // Closed by its own frame: that frame is not shown.
    changed = c.surface->end_frame(!c.closing) || changed;
    c.surface->frame_done();
    note_press(children, c.id, *c.surface);
  }
  drawing_thread().surface = nullptr;
  return changed;
}

// A button's release taken by `taker`: every other window that holds the button lets it go.
void release_elsewhere(Surface& main, Children& children, const Surface* taker, int button) {
  if (&main != taker) main.released_elsewhere(button);
  for (Child& c : children.open) {
    if (c.surface.get() != taker && !c.closing) c.surface->released_elsewhere(button);
  }
}

}  // namespace

std::expected<void, StartError> run_window(const WindowOptions& options, renderer::RendererCode code,
                                           const ShellSwitches& switches, const AppCreator& creator) {
  VideoSession video(options.app_id);
  if (!video.ok()) return std::unexpected(StartError{code != renderer::kOpenGl, sdl_error("no display")});
  Surface main(true);
  if (auto opened = main.open(options, code, switches); !opened) return std::unexpected(opened.error());

  // Test mode: the driver's socket in the data folder while the window runs.
  const auto driver_socket = widgets::start_driver_socket();
  // Screen readers see the windows from the first one on, until the windows are gone.
  a11y::start_accessibility();
  struct AccessStop {
    ~AccessStop() { a11y::stop_accessibility(); }
  } access_stop;
  CreationContext context{main.ui(), main.window(), code, main.description()};
  ImGui::SetCurrentContext(main.ui());
  drawing_thread().surface = &main;
  // The creator needs one frame's fonts and style; it runs before the first frame.
  auto app = creator(context);
  if (!app) {
    drawing_thread().surface = nullptr;
    return std::unexpected(StartError{false, app.error()});
  }

  Children children;
  children.code = code;
  children.switches = switches;
  loop_state().children = &children;
  loop_state().main = &main;
  loop_state().repaints.clear();
  loop_state().tick.reset();
  loop_state().close_requested = false;
  loop_state().window_up = true;
  const bool no_first_frame = test_no_first_frame();
  bool main_gone = false;
  int busy_frames = 3;
  internal::IdleFrames idle_frames;
  // A button press that waits for the next frame (see ButtonPacing), with the events after it.
  std::optional<SDL_Event> waiting;
  while (!loop_state().close_requested) {
    SDL_Event e;
    bool have = false;
    if (waiting) {
      e = *waiting;
      waiting.reset();
      have = true;
    } else if (busy_frames > 0) {
      have = SDL_PollEvent(&e) != 0;
    } else if (!loop_state().repaints.next() && !loop_state().tick) {
      have = SDL_WaitEvent(&e) != 0;
    } else {
      // A repaint already due still takes the events that wait: a window busy repainting (a slow
      // machine, a frame longer than the delay asked) must not stop reading its input.
      auto next = loop_state().repaints.next().value_or(std::chrono::steady_clock::time_point::max());
      if (loop_state().tick) next = std::min(next, *loop_state().tick);
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
      have = left.count() > 0
                 ? SDL_WaitEventTimeout(&e, static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30))) != 0
                 : SDL_PollEvent(&e) != 0;
    }
    const auto now = std::chrono::steady_clock::now();
    const bool repaint_due = loop_state().repaints.take_due(now);
    // A tick stays asked for until the body has had it: frames drawn meanwhile (input, a busy
    // spell) do not take it.
    const bool tick_due = loop_state().tick && *loop_state().tick <= now;
    bool ticked = false;
    // Woken only by a tick: the body decides whether anything it shows changed; an idle window
    // draws nothing.
    if (!have && !repaint_due && busy_frames == 0 && tick_due) {
      loop_state().tick.reset();
      ImGui::SetCurrentContext(main.ui());
      drawing_thread().surface = &main;
      const bool draw = (*app)->tick();
      drawing_thread().surface = nullptr;
      if (!draw && !loop_state().close_requested) continue;
      ticked = true;
    }
    // Woken early (a wait's timeout rounds to the millisecond): nothing is due yet.
    if (!have && !repaint_due && busy_frames == 0 && !ticked && !loop_state().close_requested) continue;
    // Whether the loop took an event this pass: an event put back to wait is not taken.
    bool took = false;
    while (have) {
      const Uint32 target = event_window(e);
      internal::note_pointer_event(e);
      Child* child = nullptr;
      for (Child& c : children.open) {
        if (target != 0 && c.surface->id() == target) child = &c;
      }
      log_focus_change(e, child ? child->options.title : options.title);
      const std::uint64_t target_id = child ? child->id : kMainWindowId;
      Child* modal = target != 0 ? modal_over(children, target_id) : nullptr;
      if (const unsigned long gone = internal::destroyed_x_window(e); gone != 0) {
        // Not drawn again: the main window's run ends here, a dialog closes.
        if (gone == main.x_id()) {
          main_gone = loop_state().close_requested = close_gone(main, **app, "the main window");
          break;
        }
        for (Child& c : children.open) {
          if (!c.closing && c.surface->x_id() == gone) close_gone(c);
        }
      } else if (const unsigned long grabbed = internal::keyboard_grabbed_x_window(e); grabbed != 0) {
        // A window manager's Alt+Tab: the Alt key the window saw go down is no lone tap of Alt,
        // however soon its release (SDL's, as the grab ends) comes before the window loses the focus.
        if (grabbed == main.x_id()) main.keyboard_taken();
        for (Child& c : children.open) {
          if (c.surface->x_id() == grabbed) c.surface->keyboard_taken();
        }
      } else if (modal && user_input(e)) {
        // A modal dialog holds its parent's input; a click there brings the dialog forward. A
        // release still ends the parent's press of that button.
        if (e.type == SDL_MOUSEBUTTONDOWN) SDL_RaiseWindow(modal->surface->window());
        if (e.type == SDL_MOUSEBUTTONUP) (child ? *child->surface : main).released_elsewhere(e.button.button);
      } else if (e.type == SDL_QUIT) {
        loop_state().close_requested = true;
      } else if (e.type == SDL_RENDER_DEVICE_RESET) {
        main.device_reset();
        const bool simulated = loop_state().simulated_loss.exchange(false);
        renderer::device_lost(simulated ? "Destroyed" : "Unknown",
                              simulated ? "the device was destroyed for a test" : "the SDL renderer's device was reset");
      } else if (close_asked(e) && target == main.id()) {
        ImGui::SetCurrentContext(main.ui());
        drawing_thread().surface = &main;
        if ((*app)->close_requested()) loop_state().close_requested = true;
        drawing_thread().surface = nullptr;
      } else if (e.type != loop_state().wake_event.load()) {
        Surface& taker = child ? *child->surface : main;
        taker.press_coming(e);
        if (!taker.takes_now(e)) {
          waiting = e;
          break;
        }
        if (e.type == SDL_MOUSEBUTTONUP) release_elsewhere(main, children, &taker, e.button.button);
        if (!child) {
          follow_main_window(children, e, main.window());
          main.process_event(e);
        } else if (close_asked(e)) {
          ImGui::SetCurrentContext(child->surface->ui());
          drawing_thread().surface = child->surface.get();
          if (child->body->close_requested()) child->closing = true;
          drawing_thread().surface = nullptr;
        } else {
          if (refuses_minimise(*child, e, main.window()))
            internal::refuse_minimise(child->surface->window(), main.window(), program_had_focus_just_before(e));
          child->surface->process_event(e);
        }
      }
      took = true;
      busy_frames = std::max(busy_frames, internal::frames_for_event(e));
      // The pointer's motion after a press waits for the next frame: the press is seen where it
      // happened.
      SDL_Event next;
      if (e.type == SDL_MOUSEBUTTONDOWN && SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
          next.type == SDL_MOUSEMOTION) {
        break;
      }
      have = SDL_PollEvent(&e) != 0;
    }
    // Destroyed since the events were read, or just before its context was bound to it: drawing
    // into it would crash the OpenGL driver.
    const bool main_bound = !main_gone && internal::x_window_exists(main.window()) && main.make_current();
    if (!main_gone && !main_bound && !internal::x_window_exists(main.window())) {
      main_gone = loop_state().close_requested = close_gone(main, **app, "the main window");
    }
    if (main_gone) break;
    const bool asked = took || repaint_due || ticked || busy_frames > 0 || loop_state().close_requested;
    if (busy_frames > 0) --busy_frames;
    bool main_changed = false;
    if (main_bound) {
      ImGui::SetCurrentContext(main.ui());
      drawing_thread().surface = &main;
      (*app)->before_frame();
      main.begin_frame();
      renderer::frame_clock_pause();
      (*app)->logic_step();
      (*app)->ui_update();
      renderer::frame_clock_resume();
      main_changed = main.end_frame();
      main.frame_done();
      note_press(children, kMainWindowId, main);
      renderer::first_frame_seen(true, no_first_frame);
    }
    const bool children_changed = draw_children(children, main);
    give_back_focus(children);
    idle_frames.frame(asked, main_changed || children_changed);
  }
  loop_state().window_up = false;
  for (Child& c : children.open) {
    drawing_thread().surface = c.surface.get();
    ImGui::SetCurrentContext(c.surface->ui());
    c.body.reset();
  }
  children.open.clear();
  children.pending.clear();
  loop_state().children = nullptr;
  loop_state().main = nullptr;
  ImGui::SetCurrentContext(main.ui());
  drawing_thread().surface = &main;
  app->reset();
  drawing_thread().surface = nullptr;
  return {};
}

void wake_ui() {
  if (!loop_state().window_up.load()) return;
  SDL_Event e{};
  e.type = loop_state().wake_event.load();
  SDL_PushEvent(&e);
}

void request_close() { loop_state().close_requested = true; }

void note_outside_work() { loop_state().outside_work = true; }

namespace {

// Over its parent, and the keyboard stays where it is.
void show_inactive(std::uint64_t id, SDL_Window* w) {
  std::vector<SDL_Window*> ours;
  for (const auto& [context, window] : drawing_thread().windows) ours.push_back(window);
  SDL_Window* parent = nullptr;
  if (loop_state().children) {
    for (const Child& c : loop_state().children->open) {
      if (c.id == id) parent = sdl_window_of(c.parent);
    }
  }
  (void)internal::show_without_focus(w, parent, ours);
}

}  // namespace

void command_window(std::uint64_t id, WindowCommand command) {
  SDL_Window* w = sdl_window_of(id);
  if (WindowOptions* o = pending_options(id); o && (command == WindowCommand::show || command == WindowCommand::hide)) {
    o->visible = command == WindowCommand::show;
  }
  if (!w) return;
  switch (command) {
    case WindowCommand::show: SDL_ShowWindow(w); break;
    case WindowCommand::hide: SDL_HideWindow(w); break;
    case WindowCommand::minimise: SDL_MinimizeWindow(w); break;
    case WindowCommand::maximise: SDL_MaximizeWindow(w); break;
    case WindowCommand::restore: SDL_RestoreWindow(w); break;
    case WindowCommand::raise: SDL_RaiseWindow(w); break;
    case WindowCommand::focus: SDL_SetWindowInputFocus(w); break;
    case WindowCommand::show_inactive: show_inactive(id, w); break;
  }
}

bool stack_above(std::uint64_t id, std::span<const std::uint64_t> others) {
  SDL_Window* const w = sdl_window_of(id);
  if (w == nullptr || (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) == 0) return false;
  std::vector<SDL_Window*> under;
  for (const std::uint64_t other : others)
    if (SDL_Window* o = sdl_window_of(other)) under.push_back(o);
  return internal::stack_above(w, under);
}

void set_window_title(std::uint64_t id, const std::string& title) {
  // The window manager and screen readers show the title as plain characters: the direction
  // isolates that keep it readable where the program draws it would show there as boxes or words.
  if (SDL_Window* w = sdl_window_of(id)) SDL_SetWindowTitle(w, intl::without_isolates(title).c_str());
  if (WindowOptions* o = pending_options(id)) o->title = title;
}

std::optional<Rect> outer_rect(std::uint64_t id) {
  SDL_Window* w = sdl_window_of(id);
  if (!w) return std::nullopt;
  int x = 0, y = 0, width = 0, height = 0, top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowPosition(w, &x, &y);
  SDL_GetWindowSize(w, &width, &height);
  // No frame (no window manager, a popup): the outer rectangle is the inner one.
  if (SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  return Rect{x - left, y - top, width + left + right, height + top + bottom};
}

void set_outer_rect(std::uint64_t id, const Rect& rect) {
  if (WindowOptions* o = pending_options(id)) {
    // Its frame is not known yet: the rectangle is taken as the inner one.
    o->position = Point{rect.x, rect.y};
    o->inner_size = {std::max(1, rect.width), std::max(1, rect.height)};
  }
  SDL_Window* w = sdl_window_of(id);
  if (!w) return;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  SDL_SetWindowPosition(w, rect.x + left, rect.y + top);
  SDL_SetWindowSize(w, std::max(1, rect.width - left - right), std::max(1, rect.height - top - bottom));
}

SDL_Window* window_by_id(std::uint64_t id) { return sdl_window_of(id); }

void for_each_open_window(const std::function<void(ImGuiContext*, SDL_Window*)>& fn) {
  ImGuiContext* const before = ImGui::GetCurrentContext();
  std::vector<Surface*> surfaces;
  if (loop_state().main) surfaces.push_back(loop_state().main);
  if (loop_state().children) {
    for (Child& c : loop_state().children->open) {
      if (!c.closing) surfaces.push_back(c.surface.get());
    }
  }
  for (Surface* s : surfaces) {
    ImGui::SetCurrentContext(s->ui());
    fn(s->ui(), s->window());
  }
  ImGui::SetCurrentContext(before);
}

void tick_after(std::chrono::milliseconds delay) {
  const auto at = std::chrono::steady_clock::now() + std::max(delay, std::chrono::milliseconds(0));
  if (!loop_state().tick || at < *loop_state().tick) loop_state().tick = at;
}

void repaint_after(std::chrono::milliseconds delay) {
  loop_state().repaints.ask(std::chrono::steady_clock::now(), std::max(delay, std::chrono::milliseconds(0)));
}

std::uint64_t open_window(const WindowOptions& options, std::unique_ptr<AppFrame> body) {
  if (!loop_state().children || !body) return 0;
  Child c;
  c.id = loop_state().children->next_id++;
  c.options = options;
  c.body = std::move(body);
  loop_state().children->pending.push_back(std::move(c));
  return loop_state().children->pending.back().id;
}

void close_window(std::uint64_t id) {
  if (!loop_state().children) return;
  for (Child& c : loop_state().children->open) {
    // Closed at the start of the next pass, which comes now: a pass that nothing else follows (a
    // tick's one frame) left the window on the screen, drawn empty, until the next event.
    if (c.id == id && !c.closing) {
      c.closing = true;
      repaint_after(std::chrono::milliseconds(0));
    }
  }
  std::erase_if(loop_state().children->pending, [id](const Child& c) { return c.id == id; });
}

bool window_open(std::uint64_t id) {
  if (!loop_state().children) return false;
  const auto has = [id](const std::vector<Child>& list) {
    return std::any_of(list.begin(), list.end(), [id](const Child& c) { return c.id == id && !c.closing; });
  };
  return has(loop_state().children->open) || has(loop_state().children->pending);
}

void* create_texture(int width, int height, const unsigned char* rgba) {
  return drawing_thread().surface ? drawing_thread().surface->create_texture(width, height, rgba) : nullptr;
}

SDL_Window* window_of(ImGuiContext* context) {
  const auto it = drawing_thread().windows.find(context);
  return it == drawing_thread().windows.end() ? nullptr : it->second;
}

bool drawn_window_has_keyboard() {
  SDL_Window* w = window_of(ImGui::GetCurrentContext());
  return w == nullptr || (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void destroy_texture(void* texture) {
  if (drawing_thread().surface) drawing_thread().surface->destroy_texture(texture);
}

void update_texture(void* texture, int x, int y, int width, int height, const unsigned char* rgba) {
  if (drawing_thread().surface) drawing_thread().surface->update_texture(texture, x, y, width, height, rgba);
}

void simulate_device_loss() {
  if (!loop_state().window_up.load()) return;
  renderer::watch_flags().loss_simulated = true;
  loop_state().simulated_loss = true;
  SDL_Event e{};
  e.type = SDL_RENDER_DEVICE_RESET;
  SDL_PushEvent(&e);
}

}  // namespace window
