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
#include "ui/window/internal/last_drawn_frame.h"
#include "ui/window/internal/minimise_refusal.h"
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

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER
constexpr unsigned kGlVersion = 0x1F02;   // GL_VERSION
constexpr unsigned kGlColorBufferBit = 0x00004000;

using GetString = const unsigned char* (*)(unsigned);
using GenTextures = void (*)(int, unsigned*);
using DeleteTextures = void (*)(int, const unsigned*);
using BindTexture = void (*)(unsigned, unsigned);
using TexParameteri = void (*)(unsigned, unsigned, int);
using TexImage2D = void (*)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
using PixelStorei = void (*)(unsigned, int);
using TexSubImage2D = void (*)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
constexpr unsigned kGlTexture2d = 0x0DE1, kGlTextureMinFilter = 0x2801, kGlTextureMagFilter = 0x2800,
                   kGlLinear = 0x2601, kGlRgba = 0x1908, kGlUnsignedByte = 0x1401, kGlUnpackRowLength = 0x0CF2,
                   kGlTextureWrapS = 0x2802, kGlTextureWrapT = 0x2803, kGlClampToEdge = 0x812F;
using ClearColor = void (*)(float, float, float, float);
using Clear = void (*)(unsigned);
using Viewport = void (*)(int, int, int, int);

std::atomic<bool> g_window_up{false};
std::atomic<Uint32> g_wake_event{0};
std::atomic<bool> g_simulated_loss{false};
bool g_close_requested = false;
class Surface;
// The window whose frame is being drawn on this thread.
thread_local Surface* t_drawing = nullptr;
// Each open window by its toolkit context.
thread_local std::map<ImGuiContext*, SDL_Window*> t_windows;
// Counts the windows' focus gains: which of them had the keyboard last.
std::uint64_t g_focus_serial = 0;
// When a window of the program last lost the keyboard focus.
std::optional<std::chrono::steady_clock::time_point> g_focus_lost_at;

// One of the program's windows has the keyboard focus, or had it a moment ago (the window manager
// hands it on as it iconifies a window, before the program hears of the iconify).
bool program_had_focus_just_now() {
  if (SDL_GetKeyboardFocus() != nullptr) return true;
  return g_focus_lost_at && std::chrono::steady_clock::now() - *g_focus_lost_at < std::chrono::milliseconds(500);
}

std::string gl_text(unsigned name) {
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!get) return {};
  const unsigned char* text = get(name);
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

std::string sdl_error(std::string_view what) { return fmt::format("{}: {}", what, SDL_GetError()); }

// One SDL window with its toolkit context and renderer.
class Surface {
 public:
  // The main window is the one whose buffer swap waits for the display; the loop draws every window
  // in turn, so a dialog that waited too would halve the frame rate again for each one open.
  explicit Surface(bool main) : main_(main) {}
  ~Surface() { close(); }

  std::expected<void, StartError> open(const WindowOptions& o, renderer::RendererCode code, const ShellSwitches& sw,
                                       SDL_Window* parent = nullptr) {
    gl_ = code == renderer::kOpenGl;
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    // A window of a fixed size tells the window manager so (minimum = maximum size), which then
    // offers neither resizing nor maximising; SDL keeps the two in step with each new size.
    if (main_ || o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.maximised) flags |= SDL_WINDOW_MAXIMIZED;
    // Another window's type and parent are set before the window manager first sees it mapped.
    if (!o.visible || !main_) flags |= SDL_WINDOW_HIDDEN;
    if (!main_ && o.kind == WindowKind::popup) flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
    if (!main_ && o.kind == WindowKind::tool) flags |= SDL_WINDOW_UTILITY;
    if (!main_ && o.always_on_top) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (!main_ && o.borderless) flags |= SDL_WINDOW_BORDERLESS;
    kind_ = main_ ? WindowKind::main : o.kind;
    flags |= styling_window_flags(kind_);
    // In the off-screen test mode no window of the program takes the focus or shows on the taskbar.
    const char* offscreen_env = std::getenv("VORQ_OFFSCREEN");
    const bool offscreen = offscreen_env && std::string_view(offscreen_env) == "1";
    if (!o.taskbar_button || offscreen) flags |= SDL_WINDOW_SKIP_TASKBAR;
    SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, o.takes_focus && !offscreen ? "0" : "1");
    if (gl_) {
      SDL_GL_ResetAttributes();
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
      SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      if (sw.test_no_opengl) {
        // A framebuffer no driver offers, so that this attempt fails as a broken driver would.
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 64);
        SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 64);
      }
      flags |= SDL_WINDOW_OPENGL;
    }
    const int x = o.position ? o.position->x : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
    const int y = o.position ? o.position->y : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
    window_ = SDL_CreateWindow(intl::without_isolates(o.title).c_str(), x, y, o.inner_size.width, o.inner_size.height, flags);
    if (!window_) return std::unexpected(StartError{!gl_, sdl_error("the window could not be made")});
    SDL_SetWindowMinimumSize(window_, o.min_inner_size.width, o.min_inner_size.height);
    internal::set_app_icon(window_);
    style_window(window_, kind_);
    if (!main_) set_window_kind(window_, o.kind, parent);
    if (!main_ && (o.kind == WindowKind::dialog || o.kind == WindowKind::modal_dialog)) {
      set_window_actions(window_, WindowActions{.resize = o.resizable, .minimise = o.minimise_button});
    }
    // A dialog the program opens by itself leaves the keyboard where it is (the window manager
    // shows it as one that wants attention). Menus and lists are windows the window manager
    // never focuses: show_without_focus below sees to them.
    if (!main_ && !o.takes_focus && (o.kind == WindowKind::dialog || o.kind == WindowKind::modal_dialog)) {
      set_shown_without_focus(window_);
      focus_held_ = true;
    }
    auto made = gl_ ? open_gl() : open_sdl_renderer(code, sw.adapters);
    if (made) internal::keep_drivers_mapped();
    if (made && !main_ && o.visible) {
      if (o.takes_focus) {
        SDL_ShowWindow(window_);
      } else {
        std::vector<SDL_Window*> ours;
        for (const auto& [context, w] : t_windows) ours.push_back(w);
        focus_taken_from_ = internal::show_without_focus(window_, parent, ours);
      }
    }
    return made;
  }

  void close() {
    // A window that is gone can't hold its GL context any more: the OpenGL driver's state breaks
    // (a later frame of another window crashed in it). The context is freed on a hidden stand-in.
    SDL_Window* stand_in = nullptr;
    if (gone_ && gl_context_) stand_in = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (ui_) {
      ImGui::SetCurrentContext(ui_);
      // The window's own GL context, so that its textures and no other window's are deleted.
      if (gl_) SDL_GL_MakeCurrent(stand_in ? stand_in : window_, gl_context_);
      // The glyph atlas drops its textures through the window being drawn: this one.
      Surface* const drawing = t_drawing;
      t_drawing = this;
      text::forget_window_glyphs(ui_);
      forget_caption_icons(ui_, true);
      t_drawing = drawing;
      if (gl_) {
        ImGui_ImplOpenGL3_Shutdown();
      } else {
        internal::sdl_renderer_draw_shutdown();
      }
      ImGui_ImplSDL2_Shutdown();
      theme::forget_toolkit_styles(ui_);
      theme::forget_visuals(ui_);
      paint::forget_image_loader(ui_);
      t_windows.erase(ui_);
      nodes_.reset();
      ImGui::DestroyContext(ui_);
      ui_ = nullptr;
    }
    if (renderer_) SDL_DestroyRenderer(renderer_), renderer_ = nullptr;
    if (gl_context_) {
      if (stand_in) SDL_GL_MakeCurrent(stand_in, gl_context_);
      SDL_GL_DeleteContext(gl_context_), gl_context_ = nullptr;
    }
    if (stand_in) SDL_DestroyWindow(stand_in);
    if (window_) {
      if (gone_) internal::let_sdl_destroy_gone_window(window_);
      // The focus it kept goes back to the window it came from while that is open; the focus of
      // a dialog closing goes to the dialog that had it before, which comes to the front: the
      // window manager gave it to the main window, and the dialog left open behind it took no
      // keys. Else to the main window.
      if ((focus_taken_from_ || heir_) && !gone_) {
        SDL_Window* const back = focus_taken_from_ ? SDL_GetWindowFromID(*focus_taken_from_) : nullptr;
        const std::array<SDL_Window*, 3> heirs{back, heir_, window_by_id(kMainWindowId)};
        SDL_Window* const took = internal::hand_focus_back(window_, heirs);
        if (took != nullptr && took == heir_ && took != back) SDL_RaiseWindow(took);
      }
      forget_window_actions(window_);
      forget_window_styling(window_), SDL_DestroyWindow(window_), window_ = nullptr;
    }
  }

  void begin_frame() {
    t_drawing = this;
    ++pass_;
    widgets::set_current_input(&input_);
    widgets::set_current_window_state(&state_, pass_);
    deliver_paste(input_);
    ImGui::SetCurrentContext(ui_);
    // Between frames: a font set asked for during a frame is built now, before any context
    // draws from the atlas again.
    fonts::apply_pending_fonts();
    const std::uint64_t generation = fonts::atlas_generation();
    if (font_generation_ != generation) drawn_.forget();
    if (gl_) {
      SDL_GL_MakeCurrent(window_, gl_context_);
      if (font_texture_ && font_generation_ != generation) ImGui_ImplOpenGL3_DestroyFontsTexture();
      // The first call makes the back end's objects, the font texture among them.
      ImGui_ImplOpenGL3_NewFrame();
      if (!font_texture_ || font_generation_ != generation) {
        if (font_texture_) ImGui_ImplOpenGL3_CreateFontsTexture();
        font_texture_ = ImGui::GetIO().Fonts->TexID;
      }
    } else {
      if (font_generation_ != generation) internal::sdl_renderer_draw_invalidate();
      internal::sdl_renderer_draw_new_frame();
      font_texture_ = ImGui::GetIO().Fonts->TexID;
    }
    font_generation_ = generation;
    // A zoom key pressed in any window restyles every window at its next frame.
    theme::follow_zoom(ui_);
    // The atlas is shared; its texture in this window is this window's own.
    ImGui::GetIO().Fonts->SetTexID(font_texture_);
    ImGui_ImplSDL2_NewFrame();
    // The back end reads the pointer from SDL's global position, which on X11 is a cache that raw
    // motion events refresh; while the window holds the pointer (a button held for a drag) none
    // may come and the position stays where the press was; and SDL's state is where the pointer
    // is after every event already fetched from the X server, queued or not. The position comes
    // instead from this window's own events as far as the frame has taken them, so that a press is
    // seen where it happened even when the pointer moved on before the frame began.
    ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsMousePosValid() && SDL_GetMouseFocus() == window_ && pointer_.seen) {
      io.MousePos = ImVec2(pointer_.x, pointer_.y);
    }
    // A button let go without its release here: the pointer is taken as away for this frame, so
    // that the release presses nothing under it.
    if (pointer_away_) {
      io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
      pointer_away_ = false;
    }
    // The buttons as this frame's events left them, not as the device is now: events still queued
    // belong to later frames.
    buttons_.before_new_frame(ImGui::GetIO());
    ImGui::NewFrame();
    widgets::tab_on_from_focus(ui_);
    buttons_.after_new_frame(ImGui::GetIO());
    nodes_->frame_begin();
    // The zoom keys work in every window, and before any control of the frame sees them.
    snap_zoom_keys(input_);
  }

  // True when the frame put something new on the screen; `show` false ends the toolkit's frame
  // without putting it on the screen.
  bool end_frame(bool show = true) {
    widgets::keep_focus_given(ui_);
    nodes_->frame_end();
    // A caption bar not drawn this frame leaves no regions behind; a theme that changed its
    // caption choice restyles the window.
    frame_regions_frame_end(window_);
    style_window(window_, kind_);
    text::upload_window_glyphs(ui_);
    ImGui::Render();
    const ImVec4 clear = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    int w = 0, h = 0;
    if (gl_) {
      SDL_GL_GetDrawableSize(window_, &w, &h);
    } else if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) {
      drawn_.forget();
    }
    // The window keeps showing the last frame drawn.
    if (!show || drawn_.same(*ImGui::GetDrawData(), clear, w, h)) return false;
    if (gl_) {
      viewport_(0, 0, w, h);
      clear_colour_(clear.x, clear.y, clear.z, 1.0f);
      clear_(kGlColorBufferBit);
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
      SDL_GL_SwapWindow(window_);
    } else {
      const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
      SDL_RenderSetScale(renderer_, scale.x, scale.y);
      SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(clear.x * 255), static_cast<Uint8>(clear.y * 255),
                             static_cast<Uint8>(clear.z * 255), 255);
      SDL_RenderClear(renderer_);
      internal::sdl_renderer_draw_render(ImGui::GetDrawData());
      SDL_RenderPresent(renderer_);
    }
    return true;
  }

  // Whether this frame can take the event; a button press that cannot waits for a later one. So
  // does a key that already went down or up in this frame: the toolkit reads its keys (Tab) as held
  // or not when the frame begins, and lost a press let go before a slow frame began, or pressed
  // again in the frame its release came in.
  [[nodiscard]] bool takes_now(const SDL_Event& e) const {
    if ((e.type == SDL_KEYDOWN && !e.key.repeat) || e.type == SDL_KEYUP) {
      return std::find(keys_changed_.begin(), keys_changed_.end(), e.key.keysym.scancode) == keys_changed_.end();
    }
    return (e.type != SDL_MOUSEBUTTONDOWN && e.type != SDL_MOUSEBUTTONUP) || buttons_.takes(e.button);
  }

  // A press of a button this window still holds: the release of the last press never came (it
  // went to another window, or was lost), and the button is let go before the press is taken.
  void press_coming(const SDL_Event& e) {
    if (e.type == SDL_MOUSEBUTTONDOWN && buttons_.press_coming(e.button)) lost_release();
  }
  // A button's release went to another window (one that opened under the pointer, a popup) or was
  // held back by a modal dialog: the button is up here too.
  void released_elsewhere(int button) {
    if (buttons_.let_go(button)) lost_release();
  }

  void process_event(const SDL_Event& e) {
    drawn_.forget();
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused_at_ = ++g_focus_serial;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
      g_focus_lost_at = std::chrono::steady_clock::now();
    // A click on a window shown without the focus: the person picked it.
    if (focus_held_ && e.type == SDL_MOUSEBUTTONDOWN) {
      release_focus_hold();
      SDL_SetWindowInputFocus(window_);
    }
    ImGui::SetCurrentContext(ui_);
    ImGui_ImplSDL2_ProcessEvent(&e);
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
      // The toolkit's backend reads the modifiers as the keyboard is now, which is ahead of this
      // event when events wait behind a paced button press (a Shift+click whose Shift was already
      // let go would reach the toolkit as a plain click): the event's own modifiers hold.
      ImGuiIO& io = ImGui::GetIO();
      const Uint16 mod = e.key.keysym.mod;
      io.KeyShift = (mod & KMOD_SHIFT) != 0;
      io.KeyCtrl = (mod & KMOD_CTRL) != 0;
      io.KeyAlt = (mod & KMOD_ALT) != 0;
      io.KeySuper = (mod & KMOD_GUI) != 0;
    }
    internal::add_event(input_, e);
    if ((e.type == SDL_KEYDOWN && !e.key.repeat) || e.type == SDL_KEYUP) keys_changed_.push_back(e.key.keysym.scancode);
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
      buttons_.taken(e.button);
      input_.pointer_down = buttons_.any_held();
    }
    follow_pointer(e);
  }

  // After a frame: its input is spent.
  void frame_done() {
    // Shown for a moment, the window manager has decided on its focus without it (it may hand
    // the focus on at any time after the mapping): from now on it may take it.
    if (focus_held_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0) {
      const auto now = std::chrono::steady_clock::now();
      if (!focus_free_at_) {
        focus_free_at_ = now + kFocusHeldFor;
        repaint_after(kFocusHeldFor);
      } else if (now >= *focus_free_at_) {
        release_focus_hold();
      }
    }
    input_.next_frame();
    buttons_.next_frame();
    keys_changed_.clear();
    widgets::set_current_input(nullptr);
    widgets::set_current_window_state(nullptr, 0);
  }

  // The device was reset: textures are gone.
  void device_reset() {
    drawn_.forget();
    if (gl_) return;
    ImGui::SetCurrentContext(ui_);
    internal::sdl_renderer_draw_invalidate();
    font_texture_ = nullptr;
    text::window_glyphs_lost(ui_);
    forget_caption_icons(ui_, false);
  }

  void* create_texture(int width, int height, const unsigned char* rgba) {
    drawn_.forget();
    if (!gl_) {
      SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
      if (!t) return nullptr;
      SDL_UpdateTexture(t, nullptr, rgba, 4 * width);
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      return t;
    }
    const auto gen = reinterpret_cast<GenTextures>(SDL_GL_GetProcAddress("glGenTextures"));
    const auto bind = reinterpret_cast<BindTexture>(SDL_GL_GetProcAddress("glBindTexture"));
    const auto param = reinterpret_cast<TexParameteri>(SDL_GL_GetProcAddress("glTexParameteri"));
    const auto image = reinterpret_cast<TexImage2D>(SDL_GL_GetProcAddress("glTexImage2D"));
    const auto store = reinterpret_cast<PixelStorei>(SDL_GL_GetProcAddress("glPixelStorei"));
    if (!gen || !bind || !param || !image || !store) return nullptr;
    unsigned id = 0;
    gen(1, &id);
    bind(kGlTexture2d, id);
    param(kGlTexture2d, kGlTextureMinFilter, kGlLinear);
    param(kGlTexture2d, kGlTextureMagFilter, kGlLinear);
    param(kGlTexture2d, kGlTextureWrapS, kGlClampToEdge);
    param(kGlTexture2d, kGlTextureWrapT, kGlClampToEdge);
    store(kGlUnpackRowLength, 0);
    image(kGlTexture2d, 0, static_cast<int>(kGlRgba), width, height, 0, kGlRgba, kGlUnsignedByte, rgba);
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
  }

  void update_texture(void* texture, int x, int y, int width, int height, const unsigned char* rgba) {
    drawn_.forget();
    if (!texture || width <= 0 || height <= 0) return;
    if (!gl_) {
      const SDL_Rect rect{x, y, width, height};
      SDL_UpdateTexture(static_cast<SDL_Texture*>(texture), &rect, rgba, 4 * width);
      return;
    }
    const auto bind = reinterpret_cast<BindTexture>(SDL_GL_GetProcAddress("glBindTexture"));
    const auto sub = reinterpret_cast<TexSubImage2D>(SDL_GL_GetProcAddress("glTexSubImage2D"));
    const auto store = reinterpret_cast<PixelStorei>(SDL_GL_GetProcAddress("glPixelStorei"));
    if (!bind || !sub || !store) return;
    bind(kGlTexture2d, static_cast<unsigned>(reinterpret_cast<std::intptr_t>(texture)));
    store(kGlUnpackRowLength, 0);
    sub(kGlTexture2d, 0, x, y, width, height, kGlRgba, kGlUnsignedByte, rgba);
  }

  void destroy_texture(void* texture) {
    drawn_.forget();
    if (!texture) return;
    if (!gl_) {
      SDL_DestroyTexture(static_cast<SDL_Texture*>(texture));
      return;
    }
    if (const auto del = reinterpret_cast<DeleteTextures>(SDL_GL_GetProcAddress("glDeleteTextures"))) {
      const auto id = static_cast<unsigned>(reinterpret_cast<std::intptr_t>(texture));
      del(1, &id);
    }
  }

  [[nodiscard]] SDL_Window* window() const { return window_; }
  [[nodiscard]] ImGuiContext* ui() const { return ui_; }
  [[nodiscard]] const std::string& description() const { return description_; }
  [[nodiscard]] Uint32 id() const { return window_ ? SDL_GetWindowID(window_) : 0; }
  // The X window behind it; 0 when it is none.
  [[nodiscard]] unsigned long x_id() const { return internal::x_window_id(window_); }
  // Destroyed by another client: closed without a word to the X server about it.
  void mark_gone() { gone_ = true; }

 private:
  std::expected<void, StartError> open_gl() {
    gl_context_ = SDL_GL_CreateContext(window_);
    if (!gl_context_) return std::unexpected(StartError{false, sdl_error("the OpenGL context could not be made")});
    SDL_GL_MakeCurrent(window_, gl_context_);
    SDL_GL_SetSwapInterval(main_ ? 1 : 0);
    clear_colour_ = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
    clear_ = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
    viewport_ = reinterpret_cast<Viewport>(SDL_GL_GetProcAddress("glViewport"));
    if (!clear_colour_ || !clear_ || !viewport_) {
      return std::unexpected(StartError{false, "the OpenGL functions could not be found"});
    }
    description_ = fmt::format("OpenGL on {} ({})", gl_text(kGlRenderer), gl_text(kGlVersion));
    make_context();
    ImGui_ImplSDL2_InitForOpenGL(window_, gl_context_);
    read_clipboard_off_thread();
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
      return std::unexpected(StartError{false, "the OpenGL drawing could not be set up"});
    }
    return {};
  }

  std::expected<void, StartError> open_sdl_renderer(renderer::RendererCode code, renderer::AdapterTestSwitches sw) {
    // Each driver is opened once to learn what it draws on; a window holds one renderer at a time,
    // so the last one opened is kept when it is the one chosen. The walk stops at the first driver
    // the code takes without looking further (starting a driver on a CPU rasteriser is slow).
    std::vector<renderer::Adapter> adapters;
    std::vector<int> indices;
    const auto settled = [&]() -> std::optional<std::size_t> {
      const renderer::Adapter& last = adapters.back();
      const bool hardware = last.can_present && (last.software ? sw.software_card : !sw.no_hardware);
      const bool software = last.can_present && last.software;
      if ((code == renderer::kAccelerated || code == renderer::kAnyAdapter) && hardware) return adapters.size() - 1;
      if (code == renderer::kSoftware && software) return adapters.size() - 1;
      return std::nullopt;
    };
    std::optional<std::size_t> kept;
    for (int i = 0; i < SDL_GetNumRenderDrivers() && !kept; ++i) {
      SDL_RendererInfo info{};
      if (SDL_GetRenderDriverInfo(i, &info) != 0) continue;
      renderer::Adapter a;
      a.driver_name = info.name;
      a.name = info.name;
      a.software = a.driver_name == "software";
      SDL_Renderer* probe = SDL_CreateRenderer(window_, i, a.software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED);
      if (!probe) {
        a.can_present = false;
      } else if (a.driver_name.starts_with("opengl")) {
        if (std::string gl = gl_text(kGlRenderer); !gl.empty()) {
          a.name = gl;
          a.driver_info = gl_text(kGlVersion);
          a.software = renderer::is_software_rasteriser(gl);
        }
      }
      adapters.push_back(std::move(a));
      indices.push_back(i);
      kept = settled();
      if (kept) {
        renderer_ = probe;
      } else if (probe) {
        SDL_DestroyRenderer(probe);
      }
    }
    std::size_t chosen = 0;
    if (kept) {
      chosen = *kept;
    } else {
      auto pick = renderer::choose_adapter(code, adapters, sw);
      if (!pick) return std::unexpected(StartError{true, pick.error()});
      chosen = *pick;
      const renderer::Adapter& a = adapters[chosen];
      renderer_ = SDL_CreateRenderer(window_, indices[chosen],
                                     a.driver_name == "software" ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED);
    }
    if (!renderer_) return std::unexpected(StartError{true, sdl_error("the SDL renderer could not be made")});
    description_ = renderer::describe_adapter(adapters[chosen]);
    make_context();
    ImGui_ImplSDL2_InitForSDLRenderer(window_);
    read_clipboard_off_thread();
    internal::sdl_renderer_draw_init(renderer_);
    return {};
  }

  // The toolkit's back end reads the clipboard through SDL, which blocks the frame; the toolkit
  // gets the latest text the clipboard reader brought instead. Copying stays SDL's.
  static void read_clipboard_off_thread() {
    ImGui::GetIO().GetClipboardTextFn = [](void*) { return last_clipboard_text(); };
  }

  void make_context() {
    ui_ = ImGui::CreateContext(fonts::shared_atlas());
    t_windows[ui_] = window_;
    nodes_ = std::make_unique<widgets::NodeWindow>(ui_, window_, kind_);
    ImGui::SetCurrentContext(ui_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // what the window keeps between frames is never saved
    io.LogFilename = nullptr;
    // Styled before its first frame, so that no window ever shows the toolkit's own look.
    theme::apply_theme(ui_);
  }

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
  void release_focus_hold() {
    let_window_take_focus(window_);
    focus_held_ = false;
  }
  void lost_release() {
    pointer_away_ = true;
    input_.pointer_down = buttons_.any_held();
    drawn_.forget();
  }
  bool pointer_away_ = false;  // a button was let go without its release: no pointer for a frame

 public:
  // The dialog that takes the keyboard when this one closes with it.
  void set_focus_heir(SDL_Window* heir) { heir_ = heir; }
  // When the window last took the keyboard (0: never), in the order of the program's windows.
  [[nodiscard]] std::uint64_t focused_at() const { return focused_at_; }

 private:
  SDL_Window* heir_ = nullptr;
  std::uint64_t focused_at_ = 0;
  WindowKind kind_ = WindowKind::main;
  bool gl_ = false;
  std::string description_;
  // The pointer's position as this window's events so far place it.
  struct Pointer {
    bool seen = false;
    float x = 0, y = 0;
  };
  void follow_pointer(const SDL_Event& e) {
    if (e.type == SDL_MOUSEMOTION && e.motion.which != SDL_TOUCH_MOUSEID) {
      pointer_ = {true, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
    } else if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.which != SDL_TOUCH_MOUSEID) {
      pointer_ = {true, static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
    }
  }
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

struct Child {
  std::uint64_t id = 0;
  std::uint64_t parent = 0;
  bool modal = false;
  WindowOptions options;
  std::unique_ptr<Surface> surface;
  std::unique_ptr<AppFrame> body;
  bool closing = false;
};

// The dialog windows of the running loop, and those asked for during the current frame.
struct Children {
  std::vector<Child> open;
  std::vector<Child> pending;
  std::uint64_t next_id = 1;
  renderer::RendererCode code = renderer::kOpenGl;
  ShellSwitches switches;
};
Children* g_children = nullptr;
Surface* g_main = nullptr;
// The frames asked for by repaint_after.
internal::RepaintTimes g_repaints;
// The main window's next tick, the earliest asked for by tick_after: its body's tick without a
// frame. One time, not a queue: a body asks again at each step for the step after, so wishes kept
// one by one would stay as many as were ever asked at once (a save's slices), each a wake.
std::optional<std::chrono::steady_clock::time_point> g_tick;

Surface* surface_of(std::uint64_t id) {
  if (id == kMainWindowId) return g_main;
  if (!g_children) return nullptr;
  for (Child& c : g_children->open) {
    if (c.id == id && !c.closing) return c.surface.get();
  }
  return nullptr;
}

// The options of a window asked for in this frame, which opens after it; commands given meanwhile
// change them.
WindowOptions* pending_options(std::uint64_t id) {
  if (!g_children) return nullptr;
  for (Child& c : g_children->pending) {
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
    if (ok_ && g_wake_event.load() == 0) g_wake_event = SDL_RegisterEvents(1);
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
  t_drawing = &surface;
  body.window_gone();
  t_drawing = nullptr;
  surface.mark_gone();
  return true;
}
void close_gone(Child& c) {
  (void)close_gone(*c.surface, *c.body);
  c.closing = true;
}

// The window manager iconified a dialog that offers no Minimise.
bool refuses_minimise(const Child& c, const SDL_Event& e) {
  const bool dialog = c.options.kind == WindowKind::dialog || c.options.kind == WindowKind::modal_dialog;
  return dialog && !c.options.minimise_button && e.type == SDL_WINDOWEVENT &&
         e.window.event == SDL_WINDOWEVENT_MINIMIZED && internal::iconified(c.surface->window());
}

// The dialog that takes the keyboard when `closing` closes: the open dialog that had it last, even
// when the main window had it since (the program brings it forward for a link handed over); null
// for none, and the window manager's choice stands.
SDL_Window* focus_heir(const Children& children, const Child& closing) {
  if (closing.options.kind != WindowKind::dialog && closing.options.kind != WindowKind::modal_dialog) return nullptr;
  const Child* heir = nullptr;
  for (const Child& c : children.open) {
    const bool dialog = c.options.kind == WindowKind::dialog || c.options.kind == WindowKind::modal_dialog;
    if (&c == &closing || c.closing || !c.surface || !dialog || c.surface->focused_at() == 0) continue;
    if (!heir || c.surface->focused_at() > heir->surface->focused_at()) heir = &c;
  }
  return heir ? heir->surface->window() : nullptr;
}

// True when a dialog window put something new on the screen.
bool draw_children(Children& children) {
  bool changed = false;
  // Close what was closed, open what was asked for, then draw every dialog window.
  for (auto it = children.open.begin(); it != children.open.end();) {
    if (!it->closing) {
      ++it;
      continue;
    }
    it->surface->set_focus_heir(focus_heir(children, *it));
    t_drawing = it->surface.get();
    ImGui::SetCurrentContext(it->surface->ui());
    it->body.reset();
    t_drawing = nullptr;
    it = children.open.erase(it);
  }
  for (Child& c : children.pending) {
    c.surface = std::make_unique<Surface>(false);
    c.parent = c.options.parent;
    c.modal = c.options.kind == WindowKind::modal_dialog && sdl_window_of(c.parent);
    if (!c.surface->open(c.options, children.code, children.switches, sdl_window_of(c.parent))) continue;
    children.open.push_back(std::move(c));
  }
  children.pending.clear();
  for (Child& c : children.open) {
    if (c.closing) continue;
    if (!internal::x_window_exists(c.surface->window())) {
      close_gone(c);
      continue;
    }
    t_drawing = c.surface.get();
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
  }
  t_drawing = nullptr;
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
  t_drawing = &main;
  // The creator needs one frame's fonts and style; it runs before the first frame.
  auto app = creator(context);
  if (!app) {
    t_drawing = nullptr;
    return std::unexpected(StartError{false, app.error()});
  }

  Children children;
  children.code = code;
  children.switches = switches;
  g_children = &children;
  g_main = &main;
  g_repaints.clear();
  g_tick.reset();
  g_close_requested = false;
  g_window_up = true;
  const bool no_first_frame = test_no_first_frame();
  bool main_gone = false;
  int busy_frames = 3;
  internal::IdleFrames idle_frames;
  // A button press that waits for the next frame (see ButtonPacing), with the events after it.
  std::optional<SDL_Event> waiting;
  while (!g_close_requested) {
    SDL_Event e;
    bool have = false;
    if (waiting) {
      e = *waiting;
      waiting.reset();
      have = true;
    } else if (busy_frames > 0) {
      have = SDL_PollEvent(&e) != 0;
    } else if (!g_repaints.next() && !g_tick) {
      have = SDL_WaitEvent(&e) != 0;
    } else {
      // A repaint already due still takes the events that wait: a window busy repainting (a slow
      // machine, a frame longer than the delay asked) must not stop reading its input.
      auto next = g_repaints.next().value_or(std::chrono::steady_clock::time_point::max());
      if (g_tick) next = std::min(next, *g_tick);
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
      have = left.count() > 0
                 ? SDL_WaitEventTimeout(&e, static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30))) != 0
                 : SDL_PollEvent(&e) != 0;
    }
    const auto now = std::chrono::steady_clock::now();
    const bool repaint_due = g_repaints.take_due(now);
    // A tick stays asked for until the body has had it: frames drawn meanwhile (input, a busy
    // spell) do not take it.
    const bool tick_due = g_tick && *g_tick <= now;
    bool ticked = false;
    // Woken only by a tick: the body decides whether anything it shows changed; an idle window
    // draws nothing.
    if (!have && !repaint_due && busy_frames == 0 && tick_due) {
      g_tick.reset();
      ImGui::SetCurrentContext(main.ui());
      t_drawing = &main;
      const bool draw = (*app)->tick();
      t_drawing = nullptr;
      if (!draw && !g_close_requested) continue;
      ticked = true;
    }
    // Woken early (a wait's timeout rounds to the millisecond): nothing is due yet.
    if (!have && !repaint_due && busy_frames == 0 && !ticked && !g_close_requested) continue;
    // Whether the loop took an event this pass: an event put back to wait is not taken.
    bool took = false;
    while (have) {
      const Uint32 target = event_window(e);
      internal::note_pointer_event(e);
      Child* child = nullptr;
      for (Child& c : children.open) {
        if (target != 0 && c.surface->id() == target) child = &c;
      }
      const std::uint64_t target_id = child ? child->id : kMainWindowId;
      Child* modal = target != 0 ? modal_over(children, target_id) : nullptr;
      if (const unsigned long gone = internal::destroyed_x_window(e); gone != 0) {
        // Not drawn again: the main window's run ends here, a dialog closes.
        if (gone == main.x_id()) {
          main_gone = g_close_requested = close_gone(main, **app, "the main window");
          break;
        }
        for (Child& c : children.open) {
          if (!c.closing && c.surface->x_id() == gone) close_gone(c);
        }
      } else if (modal && user_input(e)) {
        // A modal dialog holds its parent's input; a click there brings the dialog forward. A
        // release still ends the parent's press of that button.
        if (e.type == SDL_MOUSEBUTTONDOWN) SDL_RaiseWindow(modal->surface->window());
        if (e.type == SDL_MOUSEBUTTONUP) (child ? *child->surface : main).released_elsewhere(e.button.button);
      } else if (e.type == SDL_QUIT) {
        g_close_requested = true;
      } else if (e.type == SDL_RENDER_DEVICE_RESET) {
        main.device_reset();
        const bool simulated = g_simulated_loss.exchange(false);
        renderer::device_lost(simulated ? "Destroyed" : "Unknown",
                              simulated ? "the device was destroyed for a test" : "the SDL renderer's device was reset");
      } else if (close_asked(e) && target == main.id()) {
        ImGui::SetCurrentContext(main.ui());
        t_drawing = &main;
        if ((*app)->close_requested()) g_close_requested = true;
        t_drawing = nullptr;
      } else if (e.type != g_wake_event.load()) {
        Surface& taker = child ? *child->surface : main;
        taker.press_coming(e);
        if (!taker.takes_now(e)) {
          waiting = e;
          break;
        }
        if (e.type == SDL_MOUSEBUTTONUP) release_elsewhere(main, children, &taker, e.button.button);
        if (!child) {
          main.process_event(e);
        } else if (close_asked(e)) {
          ImGui::SetCurrentContext(child->surface->ui());
          t_drawing = child->surface.get();
          if (child->body->close_requested()) child->closing = true;
          t_drawing = nullptr;
        } else {
          if (refuses_minimise(*child, e))
            internal::refuse_minimise(child->surface->window(), main.window(), program_had_focus_just_now());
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
    // Destroyed since the events were read: drawing into it would crash the OpenGL driver.
    if (!main_gone && !internal::x_window_exists(main.window())) {
      main_gone = g_close_requested = close_gone(main, **app, "the main window");
    }
    if (main_gone) break;
    const bool asked = took || repaint_due || ticked || busy_frames > 0 || g_close_requested;
    if (busy_frames > 0) --busy_frames;
    ImGui::SetCurrentContext(main.ui());
    t_drawing = &main;
    (*app)->before_frame();
    main.begin_frame();
    renderer::frame_clock_pause();
    (*app)->logic_step();
    (*app)->ui_update();
    renderer::frame_clock_resume();
    const bool main_changed = main.end_frame();
    main.frame_done();
    renderer::first_frame_seen(true, no_first_frame);
    const bool children_changed = draw_children(children);
    idle_frames.frame(asked, main_changed || children_changed);
  }
  g_window_up = false;
  for (Child& c : children.open) {
    t_drawing = c.surface.get();
    ImGui::SetCurrentContext(c.surface->ui());
    c.body.reset();
  }
  children.open.clear();
  children.pending.clear();
  g_children = nullptr;
  g_main = nullptr;
  ImGui::SetCurrentContext(main.ui());
  t_drawing = &main;
  app->reset();
  t_drawing = nullptr;
  return {};
}

void wake_ui() {
  if (!g_window_up.load()) return;
  SDL_Event e{};
  e.type = g_wake_event.load();
  SDL_PushEvent(&e);
}

void request_close() { g_close_requested = true; }

namespace {

// Over its parent, and the keyboard stays where it is.
void show_inactive(std::uint64_t id, SDL_Window* w) {
  std::vector<SDL_Window*> ours;
  for (const auto& [context, window] : t_windows) ours.push_back(window);
  SDL_Window* parent = nullptr;
  if (g_children) {
    for (const Child& c : g_children->open) {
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
  if (g_main) surfaces.push_back(g_main);
  if (g_children) {
    for (Child& c : g_children->open) {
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
  if (!g_tick || at < *g_tick) g_tick = at;
}

void repaint_after(std::chrono::milliseconds delay) {
  g_repaints.ask(std::chrono::steady_clock::now(), std::max(delay, std::chrono::milliseconds(0)));
}

std::uint64_t open_window(const WindowOptions& options, std::unique_ptr<AppFrame> body) {
  if (!g_children || !body) return 0;
  Child c;
  c.id = g_children->next_id++;
  c.options = options;
  c.body = std::move(body);
  g_children->pending.push_back(std::move(c));
  return g_children->pending.back().id;
}

void close_window(std::uint64_t id) {
  if (!g_children) return;
  for (Child& c : g_children->open) {
    // Closed at the start of the next pass, which comes now: a pass that nothing else follows (a
    // tick's one frame) left the window on the screen, drawn empty, until the next event.
    if (c.id == id && !c.closing) {
      c.closing = true;
      repaint_after(std::chrono::milliseconds(0));
    }
  }
  std::erase_if(g_children->pending, [id](const Child& c) { return c.id == id; });
}

bool window_open(std::uint64_t id) {
  if (!g_children) return false;
  const auto has = [id](const std::vector<Child>& list) {
    return std::any_of(list.begin(), list.end(), [id](const Child& c) { return c.id == id && !c.closing; });
  };
  return has(g_children->open) || has(g_children->pending);
}

void* create_texture(int width, int height, const unsigned char* rgba) {
  return t_drawing ? t_drawing->create_texture(width, height, rgba) : nullptr;
}

SDL_Window* window_of(ImGuiContext* context) {
  const auto it = t_windows.find(context);
  return it == t_windows.end() ? nullptr : it->second;
}

void destroy_texture(void* texture) {
  if (t_drawing) t_drawing->destroy_texture(texture);
}

void update_texture(void* texture, int x, int y, int width, int height, const unsigned char* rgba) {
  if (t_drawing) t_drawing->update_texture(texture, x, y, width, height, rgba);
}

void simulate_device_loss() {
  if (!g_window_up.load()) return;
  renderer::watch_flags().loss_simulated = true;
  g_simulated_loss = true;
  SDL_Event e{};
  e.type = SDL_RENDER_DEVICE_RESET;
  SDL_PushEvent(&e);
}

}  // namespace window
